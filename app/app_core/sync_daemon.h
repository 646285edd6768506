#pragma once
// The application's side of background synchronisation: the marker that lets only one background sync
// run at a time (with its heartbeat and pid file), and the host scheduler's method channel
// "sync_daemon", which has no native side on this platform.

#include <channels/messenger.h>

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace qv {

struct LogEntry {
    QDateTime timestamp;
    QString level;
    QString message;
    std::optional<qint64> sessionId;

    static LogEntry fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct LogSession {
    qint64 id = 0;
    QString name;
    QDateTime startTime;
    std::optional<QDateTime> endTime;
    std::optional<qint64> durationMs;

    static LogSession fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct LogData {
    QList<LogEntry> logs;
    QList<LogSession> sessions;

    static LogData fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

struct SyncDaemonOptions {
    QString temporaryDirectory; // empty: the platform's temporary directory
    std::chrono::milliseconds markDelay{1000};
    std::chrono::milliseconds heartbeatInterval{1000};
    // How long a background instance is given to stop after the termination signal before it is killed.
    std::chrono::milliseconds stopTimeout{5000};
};

class SyncDaemon : public QObject {
public:
    static constexpr const char* channelName = "sync_daemon";
    // A heartbeat younger than this means a background sync is alive.
    static constexpr std::chrono::minutes staleAfter{5};

    explicit SyncDaemon(qv::channels::BinaryMessenger* messenger, SyncDaemonOptions options = {},
                        QObject* parent = nullptr);
    ~SyncDaemon() override;

    const QString& markerPath() const { return m_markerPath; }
    const QString& pidPath() const { return m_pidPath; }

    // True when another background sync is alive (nothing marked); false when this instance has marked
    // the sync and started its heartbeat.
    QCoro::Task<bool> markBackgroundSync();
    // Stops the marked background instance (only when it is verifiably ours and alive) and removes the
    // marker.
    QCoro::Task<bool> unmarkBackgroundSync();

    // Whether something answers the channel (a scheduler of the platform); false without one, as here.
    QCoro::Task<bool> hasNativeSide();
    QCoro::Task<QString> startBackgroundSync(int intervalMinutes);
    QCoro::Task<QString> stopBackgroundSync();
    QCoro::Task<LogData> getLogs();
    QCoro::Task<bool> clearLogs();

    bool isHeartbeatRunning() const { return m_heartbeatRunning.load(); }

    // The time a marker holds, or none when its text is not a time.
    static std::optional<QDateTime> parseHeartbeat(const QString& text);

private:
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments = {});
    void startHeartbeat(int runId);
    void stopHeartbeat();
    QCoro::Task<QString> readMarker() const;
    QCoro::Task<bool> heartbeatIsFresh() const;

    qv::channels::BinaryMessenger* m_messenger;
    SyncDaemonOptions m_options;
    QString m_markerPath;
    QString m_pidPath;

    std::thread m_heartbeat;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    std::atomic<bool> m_heartbeatRunning{false};
};

// "HH:mm:ss" of a duration, each part at least two digits.
QString formatDuration(qint64 milliseconds);

} // namespace qv
