#pragma once
// The process-wide, in-memory log of calls to the swap services, newest first. It is never written to
// disk; the developer page reads and copies it. Keys and tokens are never handed to it.

#include "exchange/exchange_provider_log_entry.h"

#include <QList>

#include <optional>

namespace qv {

class ExchangeProviderLogger {
public:
    // Past this many entries the oldest are dropped down to kKeptEntries.
    static constexpr int kMaxEntries = 200;
    static constexpr int kKeptEntries = 100;

    static void logSuccess(const QString& function, const ExchangeProviderDescription& provider,
                           QVariantMap requestData, QVariantMap responseData);
    static void logError(const QString& error, const QString& function,
                         const ExchangeProviderDescription* provider, QVariantMap requestData,
                         std::optional<QString> stackTrace = std::nullopt);
    static void addLog(ExchangeProviderLogEntry entry);

    // A copy, newest first.
    static QList<ExchangeProviderLogEntry> logs();
    static void clearLogs();
    // The JSON array of every entry's JSON object, newest first.
    static QByteArray getLogsAsJson();
    // A heading with the counts, then every entry's text form.
    static QString getLogsAsText();
};

} // namespace qv
