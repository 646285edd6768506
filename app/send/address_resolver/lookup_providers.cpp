#include "send/address_resolver/lookup_providers.h"

#include "send/address_resolver/naming_lookup_providers.h"
#include "send/address_resolver/social_lookup_providers.h"

namespace qv {

AddressResolverService::Providers buildLookupProviders(const LookupEndpoints& endpoints,
                                                       const TxtProver& bip353Prover) {
    AddressResolverService::Providers out;
    out.push_back(std::make_unique<LNUrlPayAddressProvider>());
    out.push_back(std::make_unique<TwitterAddressProvider>(endpoints));
    out.push_back(std::make_unique<MastodonAddressProvider>());
    out.push_back(std::make_unique<YatAddressProvider>(endpoints));
    out.push_back(std::make_unique<UnstoppableAddressProvider>(endpoints));
    out.push_back(std::make_unique<OpenaliasAddressProvider>(endpoints));
    out.push_back(std::make_unique<EnsAddressProvider>(endpoints));
    out.push_back(std::make_unique<ZcashNameAddressProvider>(endpoints));
    out.push_back(std::make_unique<ZcashMeAddressProvider>(endpoints));
    out.push_back(std::make_unique<WellKnownAddressProvider>());
    out.push_back(std::make_unique<ZanoAliasAddressProvider>(endpoints));
    out.push_back(std::make_unique<Bip353AddressProvider>(endpoints, bip353Prover));
    out.push_back(std::make_unique<FioAddressProvider>(endpoints));
    out.push_back(std::make_unique<ThorchainAddressProvider>(endpoints));
    out.push_back(std::make_unique<NostrAddressProvider>(endpoints));
    return out;
}

} // namespace qv
