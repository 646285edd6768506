#pragma once
// What the secrets module registers: the wallet-password service over the registered secure store.

#include "core_services/service_registry.h"

namespace qv {

// A new KeyService per lookup. Needs the SecureStorage registered before it is looked up.
void registerSecretsServices(ServiceRegistry& registry);

} // namespace qv
