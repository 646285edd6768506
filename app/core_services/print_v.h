#pragma once
// The verbose log: one line on the console per diagnostic event, tagged with the caller's position.

#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace qv {

enum class LogLevel { info, error };

// The position of the code that logged.
struct CustomTrace {
    std::optional<QString> fileName;     // the source path inside app/, e.g. core/wallet_base.cpp
    std::optional<QString> functionName; // the class of a method, or a free function's own name
    std::optional<int> lineNumber;
    std::optional<int> columnNumber;

    static CustomTrace fromLocation(const std::source_location& location);
};

// Whatever is logged is turned into text once, at the call.
struct LogValue {
    QString text;
    LogValue(const QString& s) : text(s) {}
    LogValue(const char* s) : text(QString::fromUtf8(s)) {}
    LogValue(const std::string& s) : text(QString::fromStdString(s)) {}
    LogValue(const std::exception& e) : text(QString::fromUtf8(e.what())) {}
    template <class T>
    requires std::integral<T> || std::floating_point<T> LogValue(T v) : text(QString::number(v)) {}
};

// "[INFO] core/a.cpp#12:5 load: x"; an absent part of the position reads null.
QString formatLogLine(const QString& text, LogLevel level, const CustomTrace& trace);

// Writes the line to standard output and, when `file` is given, appends it to that file (creating
// the file and its folders). Throws QovaException only when the file cannot be written; the console
// line has been written by then. Safe from any thread. Never pass a secret.
void printV(LogValue value, const QString& file = {}, LogLevel level = LogLevel::info,
            std::source_location location = std::source_location::current());

// For callers that take the log as a callback.
using PrintVFunction = std::function<void(LogValue, const QString&, LogLevel, std::source_location)>;

} // namespace qv
