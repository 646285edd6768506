#pragma once
// The order look-ups of the buy side: the former on-ramp's, for the wallet the order details were
// opened with, and the gift-card service's through the maker its module hands in (none without one).

#include "buy/order/order_provider.h"
#include "buy/ramp_endpoints.h"

#include <functional>

namespace qv {

class RampOrderProviderAdapters : public OrderProviderAdapters {
public:
    // Makes the gift-card adapter for a wallet; the gift-card module sits above this one.
    using QovaPayAdapterMaker = std::function<std::shared_ptr<OrderProviderAdapter>(std::shared_ptr<WalletBase>)>;

    // `endpoints` is read at each call, so a replaced record applies to the next details page.
    explicit RampOrderProviderAdapters(std::function<RampEndpoints()> endpoints = [] { return RampEndpoints::current(); },
                                       QovaPayAdapterMaker qovaPay = {})
        : m_endpoints(std::move(endpoints)), m_qovaPay(std::move(qovaPay)) {}

    std::shared_ptr<OrderProviderAdapter> wyre(std::shared_ptr<WalletBase> wallet) override;
    std::shared_ptr<OrderProviderAdapter> qovaPay(std::shared_ptr<WalletBase> wallet) override;

private:
    std::function<RampEndpoints()> m_endpoints;
    QovaPayAdapterMaker m_qovaPay;
};

} // namespace qv
