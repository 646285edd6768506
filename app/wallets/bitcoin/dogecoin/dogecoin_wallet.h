#pragma once
// The Dogecoin wallet: the shared engine on the Dogecoin network with a dust limit of one coin and
// the fees of legacy transaction sizes.

#include "wallets/bitcoin/spend/legacy_coin_wallet.h"

namespace qv {

class DogeCoinWalletAddresses : public ElectrumWalletAddresses {
public:
    using ElectrumWalletAddresses::ElectrumWalletAddresses;
};

class DogeCoinWallet : public LegacyCoinWallet {
    Q_OBJECT
public:
    explicit DogeCoinWallet(LegacyCoinWalletParams params);

    static QCoro::Task<std::shared_ptr<DogeCoinWallet>>
    create(std::shared_ptr<DerivationInfo> derivationInfo,
           std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString mnemonic, QString passphrase,
           QString password, std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
           std::shared_ptr<WalletInfo> walletInfo);
    static QCoro::Task<std::shared_ptr<DogeCoinWallet>>
    open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name, QString password,
         std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo, std::shared_ptr<WalletInfo> walletInfo);

    BigInt networkDustAmount() const override { return BigInt(100000000); }
    // rate × size, else rate × (180 per input + 34 per output + 10).
    qint64 feeAmountWithFeeRate(int rate, int inputsCount, int outputsCount,
                                std::optional<qint64> size = std::nullopt) const override;
};

} // namespace qv
