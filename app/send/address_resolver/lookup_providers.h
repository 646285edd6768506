#pragma once
// The look-ups in their order of precedence (where two naming systems accept the same text, the
// earlier one is asked first).

#include "send/address_resolver/address_resolver_service.h"
#include "send/address_resolver/dns_lookup_providers.h"

namespace qv {

AddressResolverService::Providers buildLookupProviders(const LookupEndpoints& endpoints,
                                                       const TxtProver& bip353Prover = {});

} // namespace qv
