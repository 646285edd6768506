#include "dashboard/order_details_view_model.h"

#include "core_services/print_v.h"

#include <QLocale>

namespace qv {

OrderDetailsViewModel::OrderDetailsViewModel(Order opened, std::shared_ptr<qvbox::Box> ordersBox,
                                             std::shared_ptr<WalletBase> wallet,
                                             std::shared_ptr<OrderProviderAdapters> adapters, Options options)
    : order(std::make_shared<const Order>(std::move(opened))), m_box(std::move(ordersBox)),
      m_options(std::move(options)) {
    const Order& o = *order.get();
    if (adapters) {
        if (o.sourceNumber() == OrderSourceDescription::buy().raw) {
            if (o.buyProvider() == &BuyProviderDescription::wyre())
                m_adapter = adapters->wyre(wallet);
        } else if (o.sourceNumber() == OrderSourceDescription::order().raw &&
                   o.orderProvider() == &OrderProviderDescription::qovaPay()) {
            m_adapter = adapters->qovaPay(wallet);
            m_giftCard = m_adapter != nullptr;
        }
    }
    updateItems();
    // The timer first: a first refresh that finds the session rejected cancels it.
    m_timer = std::make_unique<DetailRefreshTimer>(m_options.scheduler, [this] { (void)updateOrder(); });
    (void)updateOrder();
}

OrderDetailsViewModel::~OrderDetailsViewModel() {
    *m_alive = false;
    cancel();
}

void OrderDetailsViewModel::cancel() {
    if (m_timer)
        m_timer->cancel();
}

QCoro::Task<void> OrderDetailsViewModel::updateOrder() {
    if (!m_adapter || isQovaPaySessionExpired.get())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<OrderProviderAdapter> adapter = m_adapter;
    const Order opened = *order.get();
    try {
        FoundOrder found = co_await adapter->findOrderById(opened.id);
        if (!*alive)
            co_return;
        if (m_giftCard)
            m_cards = std::move(found.cards);
        std::optional<std::pair<qvbox::Key, Order>> stored;
        for (const auto& [key, value] : StoreBox(m_box).keyedValues()) {
            const auto record = value.as<Order>();
            if (record && record->id == opened.id) {
                stored.emplace(key, *record);
                break;
            }
        }
        Order current;
        if (!stored) {
            // The service answers its own time of the lookup; the order was made when it was opened.
            current = std::move(found.order);
            current.createdAt = opened.createdAt;
            m_box->add(qvbox::Value::object(current));
        } else {
            current = stored->second;
            current.stateRaw = found.order.stateRaw;
            m_box->put(stored->first, qvbox::Value::object(current));
        }
        reactive::runInAction([&] { order.set(std::make_shared<const Order>(std::move(current))); });
        updateItems();
    } catch (const QovaPayUnauthorizedException&) {
        if (!*alive)
            co_return;
        cancel();
        reactive::runInAction([this] { isQovaPaySessionExpired.set(true); });
    } catch (const std::exception& e) {
        printV(QStringLiteral("Order ") + opened.id + QStringLiteral(" refresh failed: ") +
               QString::fromUtf8(e.what()));
    }
}

void OrderDetailsViewModel::updateItems() {
    const Order& o = *order.get();
    DetailRows rows;
    rows.push_back(std::make_shared<DetailsListStatusItem>(QStringLiteral("Status"), o.state().title()));
    if (m_giftCard) {
        auto card = std::make_shared<QovaPayDetailsListCardItem>();
        card->id = o.id;
        card->createdAtText = QLocale(m_options.languageCode)
                                  .toString(o.createdAt.toLocalTime(), QStringLiteral("MMMM d, yyyy, HH:mm"));
        card->fromCurrency = o.sourceCurrency.value_or(QString());
        card->toCurrency = o.destinationCurrency.value_or(QString());
        card->amountText = o.receiveAmount.value_or(QString());
        card->quantityText = o.quantity.value_or(QString());
        card->cards = m_cards;
        card->onTap = copyWithNotice(o.id);
        rows.push_back(card);
    }
    rows.push_back(std::make_shared<StandartListItem>(QStringLiteral("Order provider"),
                                                      m_adapter ? m_adapter->title() : QString()));
    if (m_adapter && !m_adapter->trackUrl().isEmpty()) {
        const QString link = m_adapter->trackUrl() + encodedPart(o.transferId);
        const UrlOpener opener = m_options.openUrl;
        rows.push_back(std::make_shared<TrackTradeListItem>(QStringLiteral("Track"), link,
                                                            [opener, link] { openHttpsLink(opener, link); }));
    }
    reactive::runInAction([&] { items.set(std::move(rows)); });
}

QString OrderDetailsViewModel::toString() const {
    QStringList rows;
    for (const DetailRow& r : items.get())
        rows << r->title + QLatin1Char('=') + r->value;
    return QStringLiteral("order: ") + order.get()->id + QStringLiteral(",\nitems: ") + rows.join(u';') +
           QStringLiteral(",\nisQovaPaySessionExpired: ") +
           (isQovaPaySessionExpired.get() ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace qv
