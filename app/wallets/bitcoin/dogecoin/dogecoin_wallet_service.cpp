#include "wallets/bitcoin/dogecoin/dogecoin_wallet_service.h"

#include "core/bad_mnemonic_exception.h"

namespace qv {

DogeCoinWalletService::EngineOfSeed DogeCoinWalletService::engineOfSeed() const {
    return [](std::shared_ptr<EncryptionFileUtils> files, QString mnemonic, QString passphrase,
              QString password, std::shared_ptr<UnspentCoinsStore> coins,
              std::shared_ptr<WalletInfo> info) -> QCoro::Task<std::shared_ptr<ElectrumWalletBase>> {
        // Dogecoin takes its derivation record from the service.
        const auto derivation = info->getDerivationInfo();
        co_return co_await DogeCoinWallet::create(derivation, files, mnemonic, passphrase, password, coins,
                                                  info);
    };
}

void DogeCoinWalletService::throwBadSeed() const {
    throw BadMnemonicException(QStringLiteral("Invalid mnemonic"));
}

QString DogeCoinWalletService::hardwareRestoreText() const {
    return QStringLiteral("Restoring a Dogecoin wallet from a hardware wallet is not yet supported!");
}

} // namespace qv
