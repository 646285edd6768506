#pragma once
// The former on-ramp's client, kept only to look up orders that were placed with it: it offers no pair
// to buy or sell, no quote and no launch.

#include "buy/order.h"
#include "buy/ramp_provider.h"
#include "exchange/provider_conventions.h"

#include <QCoroTask>

namespace qv {

class WyreBuyProvider : public RampProvider {
public:
    explicit WyreBuyProvider(BuyProviderContext context);

    QString title() const override { return QStringLiteral("Wyre"); }
    // No list shows this provider.
    QString lightIcon() const override { return QString(); }
    QString darkIcon() const override { return QString(); }

    // The order as the service holds it now, for the wallet the provider was made with; BuyException
    // (empty title) for an order or transfer the service does not know, or an answer it cannot read.
    QCoro::Task<Order> findOrderById(QString id);

private:
    ProviderHttp m_http;
};

} // namespace qv
