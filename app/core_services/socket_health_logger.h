#pragma once
// The in-memory record of the Electrum engine's socket health checks, shown on the developer pages.

#include "core/wallet_type.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace qv {

struct SocketHealthLogEntry {
    // Local time of the record, microseconds since the Unix epoch.
    std::int64_t timestamp = 0;
    WalletType walletType = WalletType::none;
    QString walletName;
    std::optional<bool> isHealthy;
    std::optional<QString> error;
    QString syncStatus;
    bool wasReconnected = false;
    // The caller's snake-case name of the step, e.g. "socket_health_check_start".
    QString trigger;

    // "[2024-05-01T12:00:00.123456] trigger | bitcoin | name | HEALTHY | NO_RECONNECT | Sync: Synced"
    QString toLogString() const;
};

class SocketHealthLogger {
public:
    static constexpr int maxEntries = 200;
    static constexpr int keptAfterTrim = 100;

    static SocketHealthLogger& instance();

    void logHealthCheck(const QString& syncStatus, const QString& trigger, const QString& walletName,
                        WalletType walletType, bool wasReconnected,
                        std::optional<bool> isHealthy = std::nullopt,
                        std::optional<QString> error = std::nullopt);
    // Never throws. Past 200 entries only the newest 100 are kept.
    void addLog(const SocketHealthLogEntry& entry);
    void clearLogs();
    // The entries of this thread's log, oldest first.
    const QList<SocketHealthLogEntry>& logs() const;

private:
    SocketHealthLogger() = default;
};

// The developer network-requests page lists these; nothing records any yet.
struct MemoryProxyLoggerEntry {};

class MemoryProxyLogger {
public:
    static QList<MemoryProxyLoggerEntry>& logs();
};

} // namespace qv
