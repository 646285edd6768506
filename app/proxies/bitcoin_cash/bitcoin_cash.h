#pragma once

#include "proxies/proxy_types.h"

namespace qv {

// Bitcoin Cash wallets' create and restore credentials; everything else about them goes through the
// Bitcoin proxy.
class BitcoinCash {
public:
    virtual ~BitcoinCash() = default;

    virtual std::unique_ptr<WalletService>
    createBitcoinCashWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                   bool walletPasswordDirectInput) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createBitcoinCashNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                          std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials> createBitcoinCashRestoreWalletFromSeedCredentials(
        QString mnemonic, QString name, std::optional<QString> passphrase, QString password) = 0;
};

} // namespace qv
