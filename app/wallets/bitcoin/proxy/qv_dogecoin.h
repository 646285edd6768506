#pragma once
// The Dogecoin wallets' proxy: their service and create and restore credentials. Everything else about
// them goes through the Bitcoin proxy.

#include "proxies/dogecoin/dogecoin.h"

namespace qv {

class QVDogeCoin : public DogeCoin {
public:
    std::unique_ptr<WalletService> createDogeCoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                                               bool walletPasswordDirectInput) override;
    std::shared_ptr<WalletCredentials> createDogeCoinNewWalletCredentials(std::optional<QString> mnemonic,
                                                                          QString name,
                                                                          std::optional<QString> passphrase,
                                                                          QString password) override;
    std::shared_ptr<WalletCredentials> createDogeCoinRestoreWalletFromSeedCredentials(
        QString mnemonic, QString name, std::optional<QString> passphrase, QString password) override;
};

} // namespace qv
