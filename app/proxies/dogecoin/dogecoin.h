#pragma once

#include "proxies/proxy_types.h"

namespace qv {

// Dogecoin wallets' create and restore credentials; everything else about them goes through the
// Bitcoin proxy.
class DogeCoin {
public:
    virtual ~DogeCoin() = default;

    virtual std::unique_ptr<WalletService>
    createDogeCoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                bool walletPasswordDirectInput) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createDogeCoinNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                       std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createDogeCoinRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                                   std::optional<QString> passphrase, QString password) = 0;
};

} // namespace qv
