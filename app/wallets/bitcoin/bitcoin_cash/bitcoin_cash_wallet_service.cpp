#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet_service.h"

namespace qv {

BitcoinCashWalletService::EngineOfSeed BitcoinCashWalletService::engineOfSeed() const {
    return [](std::shared_ptr<EncryptionFileUtils> files, QString mnemonic, QString passphrase,
              QString password, std::shared_ptr<UnspentCoinsStore> coins,
              std::shared_ptr<WalletInfo> info) -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
        co_return co_await BitcoinCashWallet::create(files, mnemonic, passphrase, password, coins, info);
    };
}

void BitcoinCashWalletService::throwBadSeed() const {
    throw BitcoinCashMnemonicIsIncorrectException();
}

QString BitcoinCashWalletService::hardwareRestoreText() const {
    return QStringLiteral("Restoring a Bitcoin Cash wallet from a hardware wallet is not yet supported!");
}

} // namespace qv
