#include "wallets/bitcoin/dogecoin/dogecoin_wallet.h"

namespace qv {

DogeCoinWallet::DogeCoinWallet(LegacyCoinWalletParams params)
    : LegacyCoinWallet(std::move(params), &bookOf<DogeCoinWalletAddresses>) {}

QCoro::Task<std::shared_ptr<DogeCoinWallet>> DogeCoinWallet::create(
    std::shared_ptr<DerivationInfo> derivationInfo, std::shared_ptr<EncryptionFileUtils> encryptionFileUtils,
    QString mnemonic, QString passphrase, QString password,
    std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo, std::shared_ptr<WalletInfo> walletInfo) {
    co_return std::make_shared<DogeCoinWallet>(
        paramsOf(std::move(encryptionFileUtils), mnemonic, passphrase, password, std::move(unspentCoinsInfo),
                 std::move(walletInfo), std::move(derivationInfo), btc::dogecoinMainnet()));
}

QCoro::Task<std::shared_ptr<DogeCoinWallet>>
DogeCoinWallet::open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name, QString password,
                     std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                     std::shared_ptr<WalletInfo> walletInfo) {
    const btc::Network* network = &btc::dogecoinMainnet();
    const WalletType type = WalletType::dogecoin;
    OpenedFiles opened = co_await readFiles(encryptionFileUtils, name, type, password, network);
    co_return std::make_shared<DogeCoinWallet>(paramsOfFiles(
        std::move(encryptionFileUtils), opened, password, std::move(unspentCoinsInfo), walletInfo, *network));
}

qint64 DogeCoinWallet::feeAmountWithFeeRate(int rate, int inputsCount, int outputsCount,
                                            std::optional<qint64> size) const {
    if (size)
        return qint64(rate) * *size;
    return qint64(rate) * (180 * qint64(inputsCount) + 34 * qint64(outputsCount) + 10);
}

} // namespace qv
