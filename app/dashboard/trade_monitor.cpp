#include "dashboard/trade_monitor.h"

#include "core/qova_exception.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"

#include <QSet>

#include <vector>

namespace qv {

TradeMonitor::TradeMonitor(std::shared_ptr<AppStore> appStore,
                           std::shared_ptr<qvprefs::Preferences> preferences,
                           std::shared_ptr<TradesStore> tradesStore,
                           std::shared_ptr<ExchangeProviderClients> providers, Options options)
    : m_appStore(std::move(appStore)), m_preferences(std::move(preferences)),
      m_tradesStore(std::move(tradesStore)), m_providers(std::move(providers)),
      m_options(std::move(options)) {}

TradeMonitor::~TradeMonitor() {
    *m_alive = false;
}

QString TradeMonitor::updatedAtKey(const QString& tradeId) {
    return QStringLiteral("trade_") + tradeId + QStringLiteral("_updated_at");
}

bool TradeMonitor::isFinalState(const QString& stateRaw) {
    static const QSet<QString> finalStates = {QStringLiteral("completed"), QStringLiteral("success"),
                                              QStringLiteral("confirmed"), QStringLiteral("settled"),
                                              QStringLiteral("finished"),  QStringLiteral("expired"),
                                              QStringLiteral("failed"),    QStringLiteral("NOT_FOUND")};
    return finalStates.contains(stateRaw);
}

QDateTime TradeMonitor::now() const {
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

bool TradeMonitor::isTradeMonitoringPermitted() const {
    const SettingsStore& settings = *m_appStore->settingsStore;
    if (settings.disableAutomaticExchangeStatusUpdates.get()) {
        printV(QStringLiteral("Automatic exchange status updates are disabled"));
        return false;
    }
    if (settings.exchangeStatus.get() == &ExchangeApiMode::disabled()) {
        printV(QStringLiteral("Exchange API mode is disabled"));
        return false;
    }
    return true;
}

void TradeMonitor::monitorActiveTrades(const QString& walletId) {
    if (!isTradeMonitoringPermitted())
        return;
    std::vector<QString> toCancel;
    const auto trades = reactive::untracked([&] { return m_tradesStore->trades.values(); });
    for (const auto& item : trades) {
        const Trade& trade = item->trade;
        std::shared_ptr<ExchangeProvider> client;
        try {
            client = m_providers ? m_providers->clientFor(trade.provider()) : nullptr;
        } catch (...) {
            // One damaged record must not keep the other trades from being watched.
            printV(QStringLiteral("Skipping trade ") + trade.id + QStringLiteral(": ") +
                   describeError(std::current_exception()));
            toCancel.push_back(trade.id);
            continue;
        }
        if (shouldSkipTrade(trade, walletId, client.get())) {
            toCancel.push_back(trade.id);
            continue;
        }
        if (!m_timers.count(trade.id))
            startTradeMonitoring(trade, std::move(client));
    }
    for (const QString& id : toCancel)
        cancelSingleTradeTimer(id);
}

bool TradeMonitor::shouldSkipTrade(const Trade& trade, const QString& walletId,
                                   const ExchangeProvider* client) const {
    if (trade.walletId != walletId)
        return true;
    if (!trade.createdAt || !trade.createdAt->isValid()) {
        printV(QStringLiteral("Skipping trade ") + trade.id + QStringLiteral(" because it has no createdAt"));
        return true;
    }
    if (trade.createdAt->secsTo(now()) / 3600 > maxTradeAgeHours) {
        printV(QStringLiteral("Skipping trade %1 because it's older than %2 hours")
                   .arg(trade.id)
                   .arg(maxTradeAgeHours));
        return true;
    }
    if (isFinalState(trade.state().raw()))
        return true;
    if (!client) {
        printV(QStringLiteral("Skipping trade ") + trade.id +
               QStringLiteral(" because the provider is not supported"));
        return true;
    }
    if (m_appStore->settingsStore->exchangeStatus.get() == &ExchangeApiMode::torOnly() &&
        !client->supportsOnionAddress()) {
        printV(QStringLiteral("Skipping ") + client->description().toString() +
               QStringLiteral(", no TOR support"));
        return true;
    }
    return false;
}

void TradeMonitor::startTradeMonitoring(const Trade& trade, std::shared_ptr<ExchangeProvider> client) {
    reactive::Scheduler* scheduler = m_options.scheduler ? m_options.scheduler : reactive::defaultScheduler();
    auto tick = [this, alive = m_alive, trade, client] {
        if (*alive) [[maybe_unused]]
            auto check = checkTradeStatus(trade, client);
    };
    auto timer = std::make_unique<PeriodicTimer>(*scheduler, refreshPeriod, tick);
    m_timers[trade.id] = std::move(timer);
    tick();
}

QCoro::Task<void> TradeMonitor::checkTradeStatus(Trade trade, std::shared_ptr<ExchangeProvider> client) {
    const auto alive = m_alive;
    const QString key = updatedAtKey(trade.id);
    // A time that does not parse counts as never refreshed.
    if (const auto stamp = m_preferences->getString(key)) {
        const QDateTime last = QDateTime::fromString(*stamp, Qt::ISODateWithMs);
        if (last.isValid()) {
            const qint64 minutes = last.secsTo(now()) / 60;
            if (minutes < refreshPeriod.count()) {
                printV(QStringLiteral(
                           "Skipping trade %1 status update check because it was updated less than %2 "
                           "minutes ago (%3 minutes ago)")
                           .arg(trade.id)
                           .arg(refreshPeriod.count())
                           .arg(minutes));
                co_return;
            }
        }
    }
    try {
        const Trade fresh = co_await client->findTradeById(trade.id);
        if (!*alive)
            co_return;
        // The stored copy may be newer than the one this timer started with; a trade the user has
        // removed meanwhile stays removed.
        std::optional<Trade> found = Trade::findById(trade.id);
        if (!found) {
            cancelSingleTradeTimer(trade.id);
            co_return;
        }
        Trade& stored = *found;
        stored.mergeFindTradeByIdResult(fresh);
        stored.save();
        printV(QStringLiteral("Trade ") + trade.id + QStringLiteral(" updated: ") +
               stored.state().toString());
        const QString at = now().toString(Qt::ISODateWithMs);
        m_preferences->setString(key, at);
        printV(QStringLiteral("Trade ") + trade.id + QStringLiteral(" updated at: ") + at);
        if (isFinalState(fresh.state().raw())) {
            printV(QStringLiteral("Trade ") + trade.id + QStringLiteral(" is in final state"));
            cancelSingleTradeTimer(trade.id);
        }
    } catch (...) {
        printV(QStringLiteral("Error fetching status for ") + trade.id + QStringLiteral(": ") +
               describeError(std::current_exception()));
    }
}

void TradeMonitor::cancelSingleTradeTimer(const QString& tradeId) {
    const auto found = m_timers.find(tradeId);
    if (found == m_timers.end())
        return;
    found->second->cancel();
    m_timers.erase(found);
    printV(QStringLiteral("Trade timer for ") + tradeId + QStringLiteral(" cancelled"));
}

void TradeMonitor::stopTradeMonitoring() {
    printV(QStringLiteral("Stopping trade monitoring"));
    std::vector<QString> ids;
    for (const auto& [id, _] : m_timers)
        ids.push_back(id);
    for (const QString& id : ids)
        cancelSingleTradeTimer(id);
}

void TradeMonitor::resumeTradeMonitoring() {
    const auto wallet = reactive::untracked([&] { return m_appStore->wallet.get(); });
    if (wallet)
        monitorActiveTrades(wallet->walletInfo()->id);
}

} // namespace qv
