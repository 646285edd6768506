#pragma once
// Keeps the stored swaps of the current wallet up to date while the application runs: every trade
// that is young, not finished and served by a client is asked for its status every five minutes,
// and the answer is merged into the stored trade and saved (which reloads the trade list).

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "dashboard/history_stores.h"
#include "exchange/exchange_provider.h"

#include <prefs/preferences.h>
#include <qvreactive/scheduler.h>

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace qv {

struct TradeMonitorOptions {
    // Where the 5-minute timers run; none: the thread's default scheduler.
    reactive::Scheduler* scheduler = nullptr;
    // The local time now; none: the system clock.
    std::function<QDateTime()> now;
};

class TradeMonitor {
public:
    using Options = TradeMonitorOptions;

    TradeMonitor(std::shared_ptr<AppStore> appStore, std::shared_ptr<qvprefs::Preferences> preferences,
                 std::shared_ptr<TradesStore> tradesStore, std::shared_ptr<ExchangeProviderClients> providers,
                 Options options = {});
    ~TradeMonitor();
    TradeMonitor(const TradeMonitor&) = delete;
    TradeMonitor& operator=(const TradeMonitor&) = delete;

    static constexpr std::chrono::minutes refreshPeriod{5};
    static constexpr int maxTradeAgeHours = 24;
    // The refresh time of a trade, as local ISO-8601 text without zone.
    static QString updatedAtKey(const QString& tradeId);
    static bool isFinalState(const QString& stateRaw);

    // Starts timers for the wallet's trades worth watching and cancels those of the others; does
    // nothing at all while automatic status updates or the exchange API are off.
    void monitorActiveTrades(const QString& walletId);
    void stopTradeMonitoring();
    // Monitors the current wallet's trades again, when one is current.
    void resumeTradeMonitoring();

    bool isMonitoring(const QString& tradeId) const { return m_timers.count(tradeId) != 0; }
    std::size_t timerCount() const { return m_timers.size(); }

private:
    bool isTradeMonitoringPermitted() const;
    bool shouldSkipTrade(const Trade& trade, const QString& walletId, const ExchangeProvider* client) const;
    void startTradeMonitoring(const Trade& trade, std::shared_ptr<ExchangeProvider> client);
    QCoro::Task<void> checkTradeStatus(Trade trade, std::shared_ptr<ExchangeProvider> client);
    void cancelSingleTradeTimer(const QString& tradeId);
    QDateTime now() const;

    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<qvprefs::Preferences> m_preferences;
    std::shared_ptr<TradesStore> m_tradesStore;
    std::shared_ptr<ExchangeProviderClients> m_providers;
    Options m_options;
    std::map<QString, std::unique_ptr<PeriodicTimer>> m_timers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
