#pragma once
// The Bitcoin Cash wallets' proxy: their service and create and restore credentials. Everything else
// about them goes through the Bitcoin proxy.

#include "proxies/bitcoin_cash/bitcoin_cash.h"

namespace qv {

class QVBitcoinCash : public BitcoinCash {
public:
    std::unique_ptr<WalletService>
    createBitcoinCashWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                   bool walletPasswordDirectInput) override;
    std::shared_ptr<WalletCredentials>
    createBitcoinCashNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                          std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials> createBitcoinCashRestoreWalletFromSeedCredentials(
        QString mnemonic, QString name, std::optional<QString> passphrase, QString password) override;
};

} // namespace qv
