#include "core_services/socket_health_logger.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace qv {
namespace {

SocketHealthLogEntry entryAt(const QDateTime& local, std::int64_t extraMicros) {
    SocketHealthLogEntry entry;
    entry.timestamp = local.toMSecsSinceEpoch() * 1000 + extraMicros;
    entry.walletType = WalletType::litecoin;
    entry.walletName = QStringLiteral("Savings");
    entry.syncStatus = QStringLiteral("Synchronized");
    entry.trigger = QStringLiteral("socket_health_check_start");
    return entry;
}

TEST(SocketHealthLogEntry, LogLine) {
    const QDateTime local(QDate(2024, 5, 1), QTime(12, 30, 15, 123), Qt::LocalTime);
    SocketHealthLogEntry unknown = entryAt(local, 456);
    EXPECT_EQ(unknown.toLogString(),
              QStringLiteral(
                  "[2024-05-01T12:30:15.123456] socket_health_check_start | litecoin | Savings | UNKNOWN | "
                  "NO_RECONNECT | Sync: Synchronized"));

    SocketHealthLogEntry failed = entryAt(local, 7);
    failed.isHealthy = false;
    failed.wasReconnected = true;
    failed.error = QStringLiteral("timeout");
    failed.walletType = WalletType::bitcoinCash;
    EXPECT_EQ(
        failed.toLogString(),
        QStringLiteral("[2024-05-01T12:30:15.123007] socket_health_check_start | bitcoinCash | Savings | "
                       "UNHEALTHY | RECONNECTED | Error: timeout | Sync: Synchronized"));

    SocketHealthLogEntry healthy = entryAt(local, 0);
    healthy.isHealthy = true;
    EXPECT_TRUE(healthy.toLogString().contains(QLatin1String("| HEALTHY | NO_RECONNECT | Sync:")));
}

TEST(SocketHealthLogger, KeepsTheNewestHundredPastTwoHundred) {
    SocketHealthLogger& logger = SocketHealthLogger::instance();
    logger.clearLogs();
    for (int i = 0; i < 200; ++i)
        logger.logHealthCheck(QStringLiteral("Synced"), QStringLiteral("step_%1").arg(i), QStringLiteral("w"),
                              WalletType::bitcoin, false);
    ASSERT_EQ(logger.logs().size(), 200);
    logger.logHealthCheck(QStringLiteral("Synced"), QStringLiteral("step_200"), QStringLiteral("w"),
                          WalletType::bitcoin, true, true, QStringLiteral("none"));
    ASSERT_EQ(logger.logs().size(), 100);
    EXPECT_EQ(logger.logs().front().trigger, QStringLiteral("step_101"));
    EXPECT_EQ(logger.logs().back().trigger, QStringLiteral("step_200"));
    EXPECT_EQ(logger.logs().back().isHealthy, true);
    EXPECT_EQ(logger.logs().back().error, QStringLiteral("none"));

    const auto now = QDateTime::currentMSecsSinceEpoch() * 1000;
    EXPECT_NEAR(double(logger.logs().back().timestamp), double(now), 5e6);

    logger.clearLogs();
    EXPECT_TRUE(logger.logs().isEmpty());
}

} // namespace
} // namespace qv
