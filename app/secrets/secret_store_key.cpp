#include "secrets/secret_store_key.h"

#include "secrets/secure_storage_key.h"

namespace qv {

QString generateStoreKeyFor(SecretStoreKey key, const QString& walletName) {
    switch (key) {
    case SecretStoreKey::moneroWalletPassword:
        return SecureStorageKey::moneroWalletPasswordPrefix + walletName.toUpper();
    case SecretStoreKey::pinCodePassword:
        return SecureStorageKey::pinCodePassword;
    case SecretStoreKey::backupCodePassword:
        return SecureStorageKey::backupCodePassword;
    case SecretStoreKey::duressPinCodePassword:
        return SecureStorageKey::duressPinCodePassword;
    }
    return QString();
}

} // namespace qv
