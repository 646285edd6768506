#include "exchange/exchange_provider.h"

namespace qv {

std::shared_ptr<ExchangeProvider>
ExchangeProviderFactory::clientFor(const ExchangeProviderDescription& provider) {
    if (&provider == &ExchangeProviderDescription::xmrto() ||
        &provider == &ExchangeProviderDescription::morphToken() ||
        &provider == &ExchangeProviderDescription::all())
        return nullptr;
    const auto found = m_clients.find(provider.raw());
    return found == m_clients.end() ? nullptr : found->second();
}

void ExchangeProviderFactory::registerClient(const ExchangeProviderDescription& provider, Make make) {
    m_clients[provider.raw()] = std::move(make);
}

} // namespace qv
