#include "exchange/exchange_provider_logger.h"

#include <mutex>

namespace qv {

namespace {

std::mutex g_mutex;
QList<ExchangeProviderLogEntry>& entries() {
    static QList<ExchangeProviderLogEntry> list;
    return list;
}

} // namespace

void ExchangeProviderLogger::logSuccess(const QString& function, const ExchangeProviderDescription& provider,
                                        QVariantMap requestData, QVariantMap responseData) {
    ExchangeProviderLogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.provider = &provider;
    entry.function = function;
    entry.requestData = std::move(requestData);
    entry.responseData = std::move(responseData);
    entry.isSuccess = true;
    addLog(std::move(entry));
}

void ExchangeProviderLogger::logError(const QString& error, const QString& function,
                                      const ExchangeProviderDescription* provider, QVariantMap requestData,
                                      std::optional<QString> stackTrace) {
    ExchangeProviderLogEntry entry;
    entry.timestamp = QDateTime::currentDateTime();
    entry.provider = provider;
    entry.function = function;
    entry.error = error;
    entry.stackTrace = std::move(stackTrace);
    entry.requestData = std::move(requestData);
    entry.isSuccess = false;
    addLog(std::move(entry));
}

void ExchangeProviderLogger::addLog(ExchangeProviderLogEntry entry) {
    std::lock_guard lock(g_mutex);
    QList<ExchangeProviderLogEntry>& list = entries();
    list.prepend(std::move(entry));
    if (list.size() > kMaxEntries)
        list.resize(kKeptEntries);
}

QList<ExchangeProviderLogEntry> ExchangeProviderLogger::logs() {
    std::lock_guard lock(g_mutex);
    return entries();
}

void ExchangeProviderLogger::clearLogs() {
    std::lock_guard lock(g_mutex);
    entries().clear();
}

QByteArray ExchangeProviderLogger::getLogsAsJson() {
    QByteArray out("[");
    bool first = true;
    for (const ExchangeProviderLogEntry& entry : logs()) {
        if (!first)
            out += ',';
        first = false;
        out += entry.toJson();
    }
    return out + ']';
}

QString ExchangeProviderLogger::getLogsAsText() {
    const QList<ExchangeProviderLogEntry> all = logs();
    if (all.isEmpty())
        return QStringLiteral("No exchange provider logs available");
    qsizetype successes = 0;
    for (const ExchangeProviderLogEntry& entry : all)
        successes += entry.isSuccess ? 1 : 0;
    QString out;
    out += QStringLiteral("Exchange Provider Logs\n");
    out += QStringLiteral("Generated: ") + ExchangeProviderLogEntry::isoText(QDateTime::currentDateTime()) +
           QLatin1Char('\n');
    out += QStringLiteral("Total logs: ") + QString::number(all.size()) + QLatin1Char('\n');
    out += QStringLiteral("Success logs: ") + QString::number(successes) + QLatin1Char('\n');
    out += QStringLiteral("Error logs: ") + QString::number(all.size() - successes) + QLatin1Char('\n');
    out += QLatin1Char('\n');
    for (const ExchangeProviderLogEntry& entry : all)
        out += entry.toLogString() + QLatin1Char('\n');
    return out;
}

} // namespace qv
