#pragma once
// The background-sync log page's state: the log document of the "sync_daemon" channel, read and
// cleared through a SyncDaemon of its own.

#include "app_core/sync_daemon.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace qv {

class BackgroundSyncLogsViewModel {
public:
    // Without a daemon (no messenger to reach the channel) every read fails as a missing plug-in.
    explicit BackgroundSyncLogsViewModel(std::unique_ptr<SyncDaemon> syncDaemon);

    reactive::Observable<std::optional<LogData>> logData;
    reactive::Observable<bool> isLoading;
    reactive::Observable<std::optional<QString>> error;
    reactive::Computed<QList<LogEntry>> logs;
    reactive::Computed<QList<LogSession>> sessions;

    // The previous document stays when the read fails.
    QCoro::Task<> loadLogs();
    QCoro::Task<> clearLogs();

    // The lines of the "Copy All" text: time, " [", level, "] ", message; none without a document.
    std::optional<QString> copyAllText() const;

private:
    std::unique_ptr<SyncDaemon> m_syncDaemon;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "red", "orange", "blue", "green" or "purple" for the known levels in any case, else "grey".
QString logLevelColourName(const QString& level);
// "yyyy-MM-dd HH:mm:ss.zzz", local.
QString logTimeText(const QDateTime& time);
// The session's lines in document order.
QList<LogEntry> sessionLines(const QList<LogEntry>& logs, qint64 sessionId);

} // namespace qv
