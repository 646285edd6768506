#include "wallets/bitcoin/bitcoin_cash/bitcoin_cash_wallet.h"

#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/cashaddr.h"

namespace qv {

BitcoinCashWallet::BitcoinCashWallet(LegacyCoinWalletParams params)
    : LegacyCoinWallet(std::move(params), &bookOf<BitcoinCashWalletAddresses>) {}

QCoro::Task<std::shared_ptr<BitcoinCashWallet>>
BitcoinCashWallet::create(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString mnemonic,
                          QString passphrase, QString password,
                          std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                          std::shared_ptr<WalletInfo> walletInfo) {
    auto derivation = walletInfo->getDerivationInfo();
    co_return std::make_shared<BitcoinCashWallet>(
        paramsOf(std::move(encryptionFileUtils), mnemonic, passphrase, password, std::move(unspentCoinsInfo),
                 std::move(walletInfo), std::move(derivation), btc::bitcoinCashMainnet()));
}

QString BitcoinCashWallet::toCashAddress(const QString& address) {
    const std::string text = address.toStdString();
    try {
        btc::cashaddr::decode(text, btc::bitcoinCashMainnet().cashAddrPrefix);
        return address;
    } catch (const std::exception&) {
        // Not a cash address: read as a legacy one below, which throws for anything else.
    }
    // The legacy form shares Bitcoin's base58 version bytes.
    const btc::ScriptDestination destination = btc::decodeAddress(text, btc::bitcoinMainnet());
    return QString::fromStdString(btc::encodeAddress(destination, btc::bitcoinCashMainnet()));
}

QCoro::Task<std::shared_ptr<BitcoinCashWallet>>
BitcoinCashWallet::open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name,
                        QString password, std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
                        std::shared_ptr<WalletInfo> walletInfo) {
    const btc::Network* network = &btc::bitcoinCashMainnet();
    const WalletType type = WalletType::bitcoinCash;
    OpenedFiles opened = co_await readFiles(encryptionFileUtils, name, type, password, network);
    auto p = paramsOfFiles(std::move(encryptionFileUtils), opened, password, std::move(unspentCoinsInfo),
                           walletInfo, *network);
    // Every stored record anew, in CashAddr form, its counts and balance cleared.
    std::vector<AddressRecordPtr> addresses;
    for (const auto& stored : p.initialAddresses) {
        BitcoinAddressRecord::Options options;
        options.isHidden = stored->isHidden;
        options.isHiddenChecked = stored->isHiddenChecked;
        options.name = stored->name;
        addresses.push_back(std::make_shared<BitcoinAddressRecord>(
            toCashAddress(stored->address), stored->index, network, BitcoinAddressType::p2pkh, options));
    }
    p.initialAddresses = std::move(addresses);
    co_return std::make_shared<BitcoinCashWallet>(std::move(p));
}

int BitcoinCashWallet::priorityFeeRate(const TransactionPriority& priority) const {
    if (&priority == &BitcoinCashTransactionPriority::slow())
        return 1;
    if (&priority == &BitcoinCashTransactionPriority::medium())
        return 5;
    if (&priority == &BitcoinCashTransactionPriority::fast())
        return 10;
    return 0;
}

qint64 BitcoinCashWallet::calculateEstimatedFeeWithFeeRate(int rate, qint64 amount) const {
    qint64 sum = 0;
    qint64 counted = 0;
    for (const auto& coin : unspentCoins()) {
        if (coin->isSending()) {
            sum += coin->value();
            ++counted;
        }
        if (sum >= amount)
            break;
    }
    if (sum < amount)
        return 0;
    return qint64(rate) * (68 * counted + 78);
}

} // namespace qv
