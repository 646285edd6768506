#pragma once
// The details of one exchange trade: its rows, the provider's tracking link and, while the page is
// open, the trade's status asked of its provider every 20 seconds and saved.

#include "dashboard/detail_links.h"
#include "dashboard/detail_refresh_timer.h"
#include "dashboard/detail_rows.h"
#include "exchange/exchange_provider.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

namespace qv {

struct TradeDetailsOptions {
    UrlOpener openUrl;
    // The timer's scheduler; none: the thread's default one.
    reactive::Scheduler* scheduler = nullptr;
    // Stores the refreshed trade; by default in the trades table.
    std::function<void(Trade&)> save;
    // The language of the card's date.
    QString languageCode = QStringLiteral("en");
};

class TradeDetailsViewModel {
public:
    using Options = TradeDetailsOptions;

    // A provider that no longer has a client shows a notice and is never asked; otherwise a refresh
    // starts at once and then every 20 seconds.
    TradeDetailsViewModel(Trade trade, std::shared_ptr<ExchangeProviderClients> clients,
                          Options options = {});
    ~TradeDetailsViewModel();
    TradeDetailsViewModel(const TradeDetailsViewModel&) = delete;
    TradeDetailsViewModel& operator=(const TradeDetailsViewModel&) = delete;

    reactive::Observable<std::shared_ptr<const Trade>> trade;
    reactive::Observable<DetailRows> items;
    const std::shared_ptr<ExchangeProvider>& tradeProvider() const { return m_client; }

    // Asks the provider once; a failure is logged and leaves trade and rows as they were.
    QCoro::Task<void> updateTrade();
    static std::optional<QString> getTrackUrl(const ExchangeProviderDescription& provider,
                                              const Trade& trade);
    bool timerActive() const { return m_timer && m_timer->isActive(); }
    // Stops the refreshes; one under way still completes and saves.
    void cancel();

    QString toString() const;

private:
    void updateItems();

    Options m_options;
    std::shared_ptr<ExchangeProvider> m_client;
    std::unique_ptr<DetailRefreshTimer> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Providers that no longer have a client at all.
bool isRetiredExchangeProvider(const ExchangeProviderDescription& provider);

} // namespace qv
