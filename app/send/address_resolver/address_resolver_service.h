#pragma once
// Turns a typed name into an address for one currency: asks the look-ups in their fixed order,
// skipping those switched off, not applicable or without the currency; the first record wins. It never
// fails: errors are logged and answer "no name".

#include "send/address_resolver/address_lookup_provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class AddressResolverService {
public:
    using Providers = std::vector<std::unique_ptr<AddressLookupProvider>>;
    // Builds the providers in precedence order; called on every resolution (providers hold no state).
    using ProviderFactory = std::function<Providers()>;

    AddressResolverService(const SettingsStore& settings, ProviderFactory buildProviders);

    // One record, or none when no provider found an address. The caller trims the text.
    QCoro::Task<std::vector<ParsedAddress>> resolve(CryptoCurrency::Ptr currency, QString text,
                                                    const WalletBase* wallet);

private:
    QCoro::Task<std::vector<ParsedAddress>> resolveWithProviders(CryptoCurrency::Ptr currency, QString text,
                                                                 const WalletBase* wallet);

    const SettingsStore& m_settings;
    ProviderFactory m_buildProviders;
};

} // namespace qv
