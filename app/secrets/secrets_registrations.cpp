#include "secrets/secrets_registrations.h"

#include "secrets/key_service.h"
#include "secrets/secure_storage.h"

namespace qv {

void registerSecretsServices(ServiceRegistry& registry) {
    registry.registerFactory<KeyService>([&registry] {
        std::shared_ptr<SecureStorage> secure = registry.get<SecureStorage>();
        return std::shared_ptr<KeyService>(new KeyService(*secure), [secure](KeyService* k) { delete k; });
    });
}

} // namespace qv
