#include "core_services/print_v.h"

#include "core/qova_exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string_view>
#include <vector>

namespace qv {
namespace {

// From a compiler signature such as "void qv::WalletBase::save(int)" take the class of a method
// (WalletBase) or the name of a free function; namespaces are lower case, classes upper case.
std::optional<QString> callerName(std::string_view signature) {
    // The qualified name ends at the first '(' outside template brackets.
    int depth = 0;
    std::size_t end = std::string_view::npos;
    std::size_t start = 0;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (depth == 0 && c == ' ')
            start = i + 1; // drops the return type
        else if (depth == 0 && c == '(') {
            end = i;
            break;
        }
    }
    if (end == std::string_view::npos || end <= start)
        return std::nullopt;
    const std::string_view qualified = signature.substr(start, end - start);

    // Split at "::" outside template brackets, dropping each part's template arguments.
    std::vector<std::string> parts;
    std::string current;
    depth = 0;
    for (std::size_t i = 0; i < qualified.size(); ++i) {
        const char c = qualified[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            if (depth > 0)
                --depth;
        } else if (depth == 0 && c == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
            parts.push_back(current);
            current.clear();
            ++i;
        } else if (depth == 0) {
            current.push_back(c);
        }
    }
    parts.push_back(current);
    if (parts.back().empty())
        return std::nullopt;
    if (parts.size() >= 2) {
        const std::string& owner = parts[parts.size() - 2];
        if (!owner.empty() && owner[0] >= 'A' && owner[0] <= 'Z')
            return QString::fromStdString(owner);
    }
    return QString::fromStdString(parts.back());
}

QString orNull(const std::optional<QString>& s) {
    return s ? *s : QStringLiteral("null");
}
QString orNull(const std::optional<int>& n) {
    return n ? QString::number(*n) : QStringLiteral("null");
}

} // namespace

CustomTrace CustomTrace::fromLocation(const std::source_location& location) {
    CustomTrace trace;
    if (location.file_name() != nullptr && *location.file_name() != '\0')
        trace.fileName = QString::fromUtf8(location.file_name());
    if (location.function_name() != nullptr)
        trace.functionName = callerName(location.function_name());
    if (location.line() != 0)
        trace.lineNumber = int(location.line());
    if (location.column() != 0)
        trace.columnNumber = int(location.column());
    return trace;
}

QString formatLogLine(const QString& text, LogLevel level, const CustomTrace& trace) {
    const QString tag = level == LogLevel::error ? QStringLiteral("ERROR") : QStringLiteral("INFO");
    return QStringLiteral("[%1] %2#%3:%4 %5: %6")
        .arg(tag, orNull(trace.fileName), orNull(trace.lineNumber), orNull(trace.columnNumber),
             orNull(trace.functionName), text);
}

void printV(LogValue value, const QString& file, LogLevel level, std::source_location location) {
    const QByteArray line =
        (formatLogLine(value.text, level, CustomTrace::fromLocation(location)) + '\n').toUtf8();
    // One write per line, so lines from several threads never interleave.
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);

    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath()))
        throw QovaException(QStringLiteral("Cannot create the log directory ") + info.absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write(line) != line.size() || !out.flush())
        throw QovaException(QStringLiteral("Cannot append to the log file ") + file + QStringLiteral(": ") +
                            out.errorString());
}

} // namespace qv
