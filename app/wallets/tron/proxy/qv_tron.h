#pragma once
// The Tron proxy over the Tron engine: the wallet service, credentials, the optimistic history entry,
// the address and the TRC-20 tokens.

#include "proxies/tron/tron.h"

namespace qv {

class QVTron final : public Tron {
public:
    std::unique_ptr<WalletService> createTronWalletService(bool walletPasswordDirectInput) override;
    std::shared_ptr<WalletCredentials> createTronNewWalletCredentials(std::optional<QString> mnemonic,
                                                                      QString name,
                                                                      std::optional<QString> passphrase,
                                                                      QString password) override;
    std::shared_ptr<WalletCredentials>
    createTronRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                               std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials> createTronRestoreWalletFromPrivateKey(QString name, QString password,
                                                                             QString privateKey) override;
    std::shared_ptr<TransactionCredentials>
    createTronTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) override;
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money amount, QDateTime date,
                                                        TransactionDirection direction, Money fee, QString id,
                                                        bool isPending) override;
    QString getAddress(WalletBase& wallet) override;
    QList<std::shared_ptr<TronToken>> getDefaultTronTokens() override;
    QStringList getDefaultTokenContractAddresses() override;
    QStringList getDefaultTokenSymbols() override;
    QCoro::Task<std::shared_ptr<TronToken>> getTronToken(WalletBase& wallet,
                                                         QString contractAddress) override;
    QCoro::Task<void> addTronToken(WalletBase& wallet, CryptoCurrency::Ptr currency,
                                   QString contractAddress) override;
    QCoro::Task<void> deleteTronToken(WalletBase& wallet, CryptoCurrency::Ptr token) override;
    bool isTokenAlreadyAdded(WalletBase& wallet, const QString& contractAddress) override;
    QList<CryptoCurrency::Ptr> walletTokens(WalletBase& wallet) override;
    void updateTronGridUsageState(WalletBase& wallet, bool enabled) override;
    std::optional<Money> nativeTxEstimatedFee(WalletBase& wallet) override;
    std::optional<Money> trc20EstimatedFee(WalletBase& wallet) override;
    QString getTronBase58AddressFromHex(const QString& address) override;
    CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet, const TransactionInfo& transaction) override;
};

} // namespace qv
