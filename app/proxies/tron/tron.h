#pragma once

#include "core/tron_token.h"
#include "proxies/proxy_types.h"

namespace qv {

// The Tron wallet's proxy. Operations that take a wallet take Tron wallets only (ProxyTypeError
// otherwise).
class Tron {
public:
    virtual ~Tron() = default;

    virtual std::unique_ptr<WalletService> createTronWalletService(bool walletPasswordDirectInput) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createTronNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                   std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createTronRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                               std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createTronRestoreWalletFromPrivateKey(QString name, QString password, QString privateKey) = 0;
    virtual std::shared_ptr<TransactionCredentials>
    createTronTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) = 0;
    // The entry the send flow adds to the history right after a send: always outgoing and pending.
    virtual std::shared_ptr<TransactionInfo> getTransactionInfo(Money amount, QDateTime date,
                                                                TransactionDirection direction, Money fee,
                                                                QString id, bool isPending) = 0;
    virtual QString getAddress(WalletBase& wallet) = 0;
    virtual QList<std::shared_ptr<TronToken>> getDefaultTronTokens() = 0;
    virtual QStringList getDefaultTokenContractAddresses() = 0;
    virtual QStringList getDefaultTokenSymbols() = 0;
    virtual QCoro::Task<std::shared_ptr<TronToken>> getTronToken(WalletBase& wallet,
                                                                 QString contractAddress) = 0;
    virtual QCoro::Task<void> addTronToken(WalletBase& wallet, CryptoCurrency::Ptr currency,
                                           QString contractAddress) = 0;
    virtual QCoro::Task<void> deleteTronToken(WalletBase& wallet, CryptoCurrency::Ptr token) = 0;
    // Exact comparison: the same address in another letter case is not added.
    virtual bool isTokenAlreadyAdded(WalletBase& wallet, const QString& contractAddress) = 0;
    // The wallet's TRC-20 tokens, enabled or not.
    virtual QList<CryptoCurrency::Ptr> walletTokens(WalletBase& wallet) = 0;
    // The TronGrid history switched on or off for the wallet: on, its history is read at once and its
    // refresh timer restarted; off changes nothing until the next read finds the setting off.
    virtual void updateTronGridUsageState(WalletBase& wallet, bool enabled) = 0;
    // The wallet's fee estimates of a TRX transfer and of a TRC-20 transfer, in TRX; none until its first
    // connection made them.
    virtual std::optional<Money> nativeTxEstimatedFee(WalletBase& wallet) = 0;
    virtual std::optional<Money> trc20EstimatedFee(WalletBase& wallet) = 0;
    // The Base58Check form of a Tron address given in hex (with its leading 41) or already in Base58; a
    // text that is no Tron address fails.
    virtual QString getTronBase58AddressFromHex(const QString& address) = 0;
    // TRX for a TRX transaction, else the wallet's token whose symbol matches case-insensitively.
    // When none matches, the transaction's own currency: the history and balance views expect a
    // currency and have no path for a failure.
    virtual CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet,
                                                   const TransactionInfo& transaction) = 0;
};

} // namespace qv
