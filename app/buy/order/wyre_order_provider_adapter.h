#pragma once
// Refreshes an old on-ramp order through the former on-ramp's order lookup; the tracking row opens the
// service's tracking page followed by the order's transfer id.

#include "buy/order/order_provider.h"
#include "buy/wyre/wyre_buy_provider.h"

#include <memory>

namespace qv {

class WyreOrderProviderAdapter : public OrderProvider {
public:
    explicit WyreOrderProviderAdapter(std::shared_ptr<WyreBuyProvider> provider);

    QString title() const override { return QStringLiteral("Wyre"); }
    // The tracking-page endpoint followed by "/track/".
    QString trackUrl() const override;
    // The order as the service holds it now, without cards.
    QCoro::Task<FoundOrder> findOrderById(QString id) override;

private:
    std::shared_ptr<WyreBuyProvider> m_provider;
};

} // namespace qv
