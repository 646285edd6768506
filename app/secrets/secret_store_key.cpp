#include "secrets/secret_store_key.h"

namespace qv {

QString generateStoreKeyFor(SecretStoreKey key, const QString& walletName) {
    switch (key) {
    case SecretStoreKey::moneroWalletPassword:
        return QStringLiteral("MONERO_WALLET_PASSWORD_") + walletName.toUpper();
    case SecretStoreKey::pinCodePassword:
        return QStringLiteral("PIN_CODE_PASSWORD");
    case SecretStoreKey::backupCodePassword:
        return QStringLiteral("BACKUP_CODE_PASSWORD");
    case SecretStoreKey::duressPinCodePassword:
        return QStringLiteral("DURESS_PIN_CODE_PASSWORD");
    }
    return QString();
}

} // namespace qv
