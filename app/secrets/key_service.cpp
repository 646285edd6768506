#include "secrets/key_service.h"

#include "secrets/encrypt.h"
#include "secrets/secret_store_key.h"

namespace qv {

QCoro::Task<QString> KeyService::getWalletPassword(QString walletName) {
    const std::optional<QString> encoded =
        co_await m_secureStorage.read(generateStoreKeyFor(SecretStoreKey::moneroWalletPassword, walletName));
    if (!encoded)
        throw WalletPasswordNotFoundException(
            QStringLiteral("No password is stored for the wallet \"%1\"").arg(walletName));
    co_return decodeWalletPassword(*encoded);
}

QCoro::Task<> KeyService::saveWalletPassword(QString password, QString walletName) {
    co_await m_secureStorage.write(generateStoreKeyFor(SecretStoreKey::moneroWalletPassword, walletName),
                                   encodeWalletPassword(password));
}

QCoro::Task<> KeyService::deleteWalletPassword(QString walletName) {
    co_await m_secureStorage.remove(generateStoreKeyFor(SecretStoreKey::moneroWalletPassword, walletName));
}

} // namespace qv
