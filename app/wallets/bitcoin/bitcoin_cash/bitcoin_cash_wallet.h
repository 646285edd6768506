#pragma once
// The Bitcoin Cash wallet: the shared engine on the Bitcoin Cash network with CashAddr P2PKH
// addresses, fork-id signatures, its own fixed fee rates, and wallet files of the legacy address
// form read back as CashAddr.

#include "wallets/bitcoin/spend/legacy_coin_wallet.h"

namespace qv {

class BitcoinCashWalletAddresses : public ElectrumWalletAddresses {
public:
    using ElectrumWalletAddresses::ElectrumWalletAddresses;
};

class BitcoinCashWallet : public LegacyCoinWallet {
    Q_OBJECT
public:
    explicit BitcoinCashWallet(LegacyCoinWalletParams params);

    static QCoro::Task<std::shared_ptr<BitcoinCashWallet>>
    create(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString mnemonic, QString passphrase,
           QString password, std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo,
           std::shared_ptr<WalletInfo> walletInfo);
    // Address records of the legacy form come back in CashAddr form, with their counts cleared.
    static QCoro::Task<std::shared_ptr<BitcoinCashWallet>>
    open(std::shared_ptr<EncryptionFileUtils> encryptionFileUtils, QString name, QString password,
         std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo, std::shared_ptr<WalletInfo> walletInfo);

    // Slow 1, Medium 5, Fast 10 satoshi per byte; 0 for a priority of another coin.
    int priorityFeeRate(const TransactionPriority& priority) const override;
    // The sending coins in list order until they cover the amount: rate × (68 per input + 78); 0 when
    // they never do.
    qint64 calculateEstimatedFeeWithFeeRate(int rate, qint64 amount) const override;

    // A stored address in CashAddr form: kept when it is one, else converted from the legacy form.
    static QString toCashAddress(const QString& address);
};

} // namespace qv
