#pragma once
// The details of one stored order (a gift card, or an old on-ramp purchase): its rows and, while the
// page is open, the order asked of its provider every 20 seconds and kept in the box "Orders". A
// gift-card session that the service rejects stops the refreshes for good and raises a flag.

#include "buy/order_provider_adapter.h"
#include "core_services/store_box.h"
#include "dashboard/detail_links.h"
#include "dashboard/detail_refresh_timer.h"
#include "dashboard/detail_rows.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

namespace qv {

struct OrderDetailsOptions {
    UrlOpener openUrl;
    reactive::Scheduler* scheduler = nullptr; // none: the thread's default one
    QString languageCode = QStringLiteral("en");
};

class OrderDetailsViewModel {
public:
    using Options = OrderDetailsOptions;

    // Chooses the adapter by the order's source, builds the rows, refreshes at once and then every 20
    // seconds (the timer runs also without an adapter; its refreshes then do nothing).
    OrderDetailsViewModel(Order order, std::shared_ptr<qvbox::Box> ordersBox,
                          std::shared_ptr<WalletBase> wallet, std::shared_ptr<OrderProviderAdapters> adapters,
                          Options options = {});
    ~OrderDetailsViewModel();
    OrderDetailsViewModel(const OrderDetailsViewModel&) = delete;
    OrderDetailsViewModel& operator=(const OrderDetailsViewModel&) = delete;

    reactive::Observable<std::shared_ptr<const Order>> order;
    reactive::Observable<DetailRows> items;
    reactive::Observable<bool> isQovaPaySessionExpired{false};
    const std::shared_ptr<OrderProviderAdapter>& orderProvider() const { return m_adapter; }
    const std::vector<OrderCard>& cards() const { return m_cards; }

    QCoro::Task<void> updateOrder();
    bool timerActive() const { return m_timer && m_timer->isActive(); }
    void cancel();

    QString toString() const;

private:
    void updateItems();

    std::shared_ptr<qvbox::Box> m_box;
    Options m_options;
    std::shared_ptr<OrderProviderAdapter> m_adapter;
    bool m_giftCard = false;
    std::vector<OrderCard> m_cards;
    std::unique_ptr<DetailRefreshTimer> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
