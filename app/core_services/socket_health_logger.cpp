#include "core_services/socket_health_logger.h"

#include "core/enum_text.h"
#include "core_services/print_v.h"

#include <QDateTime>

#include <chrono>

namespace qv {

namespace {

// Each thread (the program, a background worker) keeps its own log.
thread_local QList<SocketHealthLogEntry> t_logs;

QString isoLocalMicros(std::int64_t micros) {
    const std::int64_t millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const int rest = int(micros - millis * 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
}

} // namespace

QString SocketHealthLogEntry::toLogString() const {
    const QString health = !isHealthy   ? QStringLiteral("UNKNOWN")
                           : *isHealthy ? QStringLiteral("HEALTHY")
                                        : QStringLiteral("UNHEALTHY");
    const QString reconnect = wasReconnected ? QStringLiteral("RECONNECTED") : QStringLiteral("NO_RECONNECT");
    const QString errorPart = error ? QStringLiteral(" | Error: ") + *error : QString();
    return QStringLiteral("[") + isoLocalMicros(timestamp) + QStringLiteral("] ") + trigger +
           QStringLiteral(" | ") + enumName(walletType) + QStringLiteral(" | ") + walletName +
           QStringLiteral(" | ") + health + QStringLiteral(" | ") + reconnect + errorPart +
           QStringLiteral(" | Sync: ") + syncStatus;
}

SocketHealthLogger& SocketHealthLogger::instance() {
    static SocketHealthLogger logger;
    return logger;
}

void SocketHealthLogger::logHealthCheck(const QString& syncStatus, const QString& trigger,
                                        const QString& walletName, WalletType walletType, bool wasReconnected,
                                        std::optional<bool> isHealthy, std::optional<QString> error) {
    SocketHealthLogEntry entry;
    entry.timestamp = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    entry.walletType = walletType;
    entry.walletName = walletName;
    entry.isHealthy = isHealthy;
    entry.error = std::move(error);
    entry.syncStatus = syncStatus;
    entry.wasReconnected = wasReconnected;
    entry.trigger = trigger;
    addLog(entry);
}

void SocketHealthLogger::addLog(const SocketHealthLogEntry& entry) {
    try {
        printV(QStringLiteral("Adding log entry: ") + entry.toLogString());
        t_logs.append(entry);
        if (t_logs.size() > maxEntries)
            t_logs.remove(0, t_logs.size() - keptAfterTrim);
    } catch (const std::exception& error) {
        printV(QStringLiteral("Failed to add log: ") + QString::fromUtf8(error.what()));
    }
}

void SocketHealthLogger::clearLogs() {
    t_logs.clear();
    printV(QStringLiteral("Cleared all logs"));
}

const QList<SocketHealthLogEntry>& SocketHealthLogger::logs() const {
    return t_logs;
}

QList<MemoryProxyLoggerEntry>& MemoryProxyLogger::logs() {
    static QList<MemoryProxyLoggerEntry> entries;
    return entries;
}

} // namespace qv
