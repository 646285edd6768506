#include "wallets/bitcoin/proxy/qv_dogecoin.h"

#include "wallets/bitcoin/dogecoin/dogecoin_wallet_service.h"
#include "wallets/bitcoin/proxy/seed_credentials.h"

namespace qv {

std::unique_ptr<WalletService>
QVDogeCoin::createDogeCoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                        bool walletPasswordDirectInput) {
    return std::make_unique<DogeCoinWalletService>(std::move(unspentCoinsInfo), walletPasswordDirectInput);
}

std::shared_ptr<WalletCredentials>
QVDogeCoin::createDogeCoinNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                               std::optional<QString> passphrase, QString password) {
    return seedCredentials<DogeCoinNewWalletCredentials>(std::move(name), std::move(mnemonic),
                                                         std::move(password), std::move(passphrase));
}

std::shared_ptr<WalletCredentials> QVDogeCoin::createDogeCoinRestoreWalletFromSeedCredentials(
    QString mnemonic, QString name, std::optional<QString> passphrase, QString password) {
    return seedCredentials<DogeCoinRestoreWalletFromSeedCredentials>(
        std::move(name), std::move(mnemonic), std::move(password), std::move(passphrase));
}

} // namespace qv
