#include "dev/socket_health_logs_view_model.h"

#include "core/sync_status.h"
#include "core/wallet_info.h"
#include "exchange/exchange_provider_log_entry.h"

namespace qv {

SocketHealthLogsViewModel::SocketHealthLogsViewModel()
    : logs(reactive::Name("SocketHealthLogsViewModelBase.logs"), Entries{}),
      totalLogs(reactive::Name("SocketHealthLogsViewModelBase.totalLogs"),
                [this] { return int(logs.get().size()); }),
      unhealthyLogs(reactive::Name("SocketHealthLogsViewModelBase.unhealthyLogs"),
                    [this] {
                        int count = 0;
                        for (const SocketHealthLogEntry& entry : logs.get())
                            count += entry.isHealthy == false ? 1 : 0;
                        return count;
                    }),
      healthyLogs(reactive::Name("SocketHealthLogsViewModelBase.healthyLogs"),
                  [this] { return totalLogs.get() - unhealthyLogs.get(); }) {}

void SocketHealthLogsViewModel::loadLogs() {
    reactive::runInAction(reactive::Name("SocketHealthLogsViewModelBase.loadLogs"),
                          [this] { logs.set(SocketHealthLogger::instance().logs()); });
}

void SocketHealthLogsViewModel::clearLogs() {
    reactive::runInAction(reactive::Name("SocketHealthLogsViewModelBase.clearLogs"), [this] {
        SocketHealthLogger::instance().clearLogs();
        logs.set(Entries{});
    });
}

QString SocketHealthLogsViewModel::getLogsAsText(const QDateTime& now) const {
    const Entries& entries = logs.get();
    if (entries.isEmpty())
        return QStringLiteral("No logs available");
    QString text = QStringLiteral("Socket Health Logs\n");
    text += QStringLiteral("Generated: ") + ExchangeProviderLogEntry::isoText(now) + QLatin1Char('\n');
    text += QStringLiteral("Total logs: %1\n").arg(totalLogs.get());
    text += QStringLiteral("Unhealthy logs: %1\n").arg(unhealthyLogs.get());
    text += QStringLiteral("Healthy logs: %1\n\n").arg(healthyLogs.get());
    for (const SocketHealthLogEntry& entry : entries)
        text += entry.toLogString() + QLatin1Char('\n');
    return text;
}

QCoro::Task<std::optional<bool>>
SocketHealthLogsViewModel::enhancedHealthCheck(std::shared_ptr<WalletBase> wallet) {
    if (!wallet || !isElectrumWalletType(wallet->type()))
        co_return std::nullopt;
    QCoro::Task<bool> checking = wallet->checkSocketHealth();
    const bool healthy = co_await std::move(checking);
    const SyncStatusPtr status = wallet->syncStatus.get();
    const QString name = wallet->walletInfo() ? wallet->walletInfo()->name : QString();
    SocketHealthLogger::instance().logHealthCheck(status ? status->toString() : QString(),
                                                  QStringLiteral("manual_enhanced_health_check"), name,
                                                  wallet->type(), true, healthy);
    loadLogs();
    co_return healthy;
}

} // namespace qv
