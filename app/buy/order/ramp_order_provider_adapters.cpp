#include "buy/order/ramp_order_provider_adapters.h"

#include "buy/order/wyre_order_provider_adapter.h"

namespace qv {

std::shared_ptr<OrderProviderAdapter> RampOrderProviderAdapters::wyre(std::shared_ptr<WalletBase> wallet) {
    BuyProviderContext context;
    context.wallet = std::move(wallet);
    context.endpoints = m_endpoints();
    return std::make_shared<WyreOrderProviderAdapter>(std::make_shared<WyreBuyProvider>(std::move(context)));
}

std::shared_ptr<OrderProviderAdapter> RampOrderProviderAdapters::qovaPay(std::shared_ptr<WalletBase> wallet) {
    return m_qovaPay ? m_qovaPay(std::move(wallet)) : nullptr;
}

} // namespace qv
