#pragma once
// The order look-ups of the buy side: the former on-ramp's, for the wallet the order details were
// opened with. The gift-card service's adapter comes with that service; until then it has none.

#include "buy/order/order_provider.h"
#include "buy/ramp_endpoints.h"

#include <functional>

namespace qv {

class RampOrderProviderAdapters : public OrderProviderAdapters {
public:
    // `endpoints` is read at each call, so a replaced record applies to the next details page.
    explicit RampOrderProviderAdapters(std::function<RampEndpoints()> endpoints = [] { return RampEndpoints::current(); })
        : m_endpoints(std::move(endpoints)) {}

    std::shared_ptr<OrderProviderAdapter> wyre(std::shared_ptr<WalletBase> wallet) override;
    std::shared_ptr<OrderProviderAdapter> qovaPay(std::shared_ptr<WalletBase> wallet) override;

private:
    std::function<RampEndpoints()> m_endpoints;
};

} // namespace qv
