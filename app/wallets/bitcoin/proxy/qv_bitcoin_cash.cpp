#include "wallets/bitcoin/proxy/qv_bitcoin_cash.h"

#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet_service.h"
#include "wallets/bitcoin/proxy/seed_credentials.h"

namespace qv {

std::unique_ptr<WalletService>
QVBitcoinCash::createBitcoinCashWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                              bool walletPasswordDirectInput) {
    return std::make_unique<BitcoinCashWalletService>(std::move(unspentCoinsInfo), walletPasswordDirectInput);
}

std::shared_ptr<WalletCredentials>
QVBitcoinCash::createBitcoinCashNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                                     std::optional<QString> passphrase, QString password) {
    return seedCredentials<BitcoinCashNewWalletCredentials>(std::move(name), std::move(mnemonic),
                                                            std::move(password), std::move(passphrase));
}

std::shared_ptr<WalletCredentials> QVBitcoinCash::createBitcoinCashRestoreWalletFromSeedCredentials(
    QString mnemonic, QString name, std::optional<QString> passphrase, QString password) {
    return seedCredentials<BitcoinCashRestoreWalletFromSeedCredentials>(
        std::move(name), std::move(mnemonic), std::move(password), std::move(passphrase));
}

} // namespace qv
