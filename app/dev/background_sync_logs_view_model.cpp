#include "dev/background_sync_logs_view_model.h"

#include "core/qova_exception.h"

#include <channels/method_channel.h>

namespace qv {

BackgroundSyncLogsViewModel::BackgroundSyncLogsViewModel(std::unique_ptr<SyncDaemon> syncDaemon)
    : logData(reactive::Name("BackgroundSyncLogsViewModelBase.logData"), std::nullopt),
      isLoading(reactive::Name("BackgroundSyncLogsViewModelBase.isLoading"), false),
      error(reactive::Name("BackgroundSyncLogsViewModelBase.error"), std::nullopt),
      logs(reactive::Name("BackgroundSyncLogsViewModelBase.logs"),
           [this] { return logData.get() ? logData.get()->logs : QList<LogEntry>(); }),
      sessions(reactive::Name("BackgroundSyncLogsViewModelBase.sessions"),
               [this] { return logData.get() ? logData.get()->sessions : QList<LogSession>(); }),
      m_syncDaemon(std::move(syncDaemon)) {}

QCoro::Task<> BackgroundSyncLogsViewModel::loadLogs() {
    const std::weak_ptr<bool> alive = m_alive;
    const reactive::AsyncAction action(reactive::Name("BackgroundSyncLogsViewModelBase.loadLogs"));
    isLoading.set(true);
    error.set(std::nullopt);
    std::optional<LogData> read;
    std::optional<QString> failure;
    try {
        if (!m_syncDaemon)
            throw channels::MissingPluginException(QStringLiteral("No messenger for ") +
                                                   QLatin1String(SyncDaemon::channelName));
        QCoro::Task<LogData> reading = m_syncDaemon->getLogs();
        read = co_await std::move(reading);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (alive.expired())
        co_return;
    if (read)
        logData.set(std::move(read));
    else
        error.set(failure);
    isLoading.set(false);
}

QCoro::Task<> BackgroundSyncLogsViewModel::clearLogs() {
    const std::weak_ptr<bool> alive = m_alive;
    if (m_syncDaemon) {
        QCoro::Task<bool> clearing = m_syncDaemon->clearLogs();
        co_await std::move(clearing);
    }
    if (alive.expired())
        co_return;
    co_await loadLogs();
}

std::optional<QString> BackgroundSyncLogsViewModel::copyAllText() const {
    const std::optional<LogData>& data = logData.get();
    if (!data)
        return std::nullopt;
    QString text;
    for (const LogEntry& entry : data->logs)
        text += logTimeText(entry.timestamp) + QStringLiteral(" [") + entry.level + QStringLiteral("] ") +
                entry.message + QLatin1Char('\n');
    return text;
}

QString logLevelColourName(const QString& level) {
    const QString lower = level.toLower();
    if (lower == QLatin1String("error"))
        return QStringLiteral("red");
    if (lower == QLatin1String("warning"))
        return QStringLiteral("orange");
    if (lower == QLatin1String("info"))
        return QStringLiteral("blue");
    if (lower == QLatin1String("debug"))
        return QStringLiteral("green");
    if (lower == QLatin1String("trace"))
        return QStringLiteral("purple");
    return QStringLiteral("grey");
}

QString logTimeText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QList<LogEntry> sessionLines(const QList<LogEntry>& logs, qint64 sessionId) {
    QList<LogEntry> lines;
    for (const LogEntry& entry : logs) {
        if (entry.sessionId == sessionId)
            lines.append(entry);
    }
    return lines;
}

} // namespace qv
