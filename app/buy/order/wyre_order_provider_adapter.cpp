#include "buy/order/wyre_order_provider_adapter.h"

namespace qv {

WyreOrderProviderAdapter::WyreOrderProviderAdapter(std::shared_ptr<WyreBuyProvider> provider)
    : m_provider(std::move(provider)) {}

QString WyreOrderProviderAdapter::trackUrl() const {
    return m_provider->context().endpoints.wyreTrackHost + QStringLiteral("/track/");
}

QCoro::Task<FoundOrder> WyreOrderProviderAdapter::findOrderById(QString id) {
    // Held for the whole lookup, whoever drops the adapter meanwhile.
    const std::shared_ptr<WyreBuyProvider> provider = m_provider;
    Order order = co_await provider->findOrderById(std::move(id));
    co_return FoundOrder{std::move(order), {}};
}

} // namespace qv
