#pragma once
// The Solana proxy over the Solana engine: the wallet service, credentials, the optimistic history entry,
// the address, the SPL tokens and their discovery, NFT transfers and metadata, and the signing and
// submission of Jupiter swaps.

#include "proxies/solana/solana.h"

namespace qv {

class QVSolana final : public Solana {
public:
    std::unique_ptr<WalletService> createSolanaWalletService(bool walletPasswordDirectInput) override;
    QString getPublicKey(WalletBase& wallet) override;
    std::shared_ptr<WalletCredentials> createSolanaNewWalletCredentials(std::optional<QString> mnemonic,
                                                                        QString name,
                                                                        std::optional<QString> passphrase,
                                                                        QString password) override;
    std::shared_ptr<WalletCredentials> createSolanaRestoreWalletFromSeedCredentials(
        QString mnemonic, QString name, std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials> createSolanaRestoreWalletFromPrivateKey(QString name, QString password,
                                                                               QString privateKey) override;
    std::shared_ptr<TransactionCredentials>
    createSolanaTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) override;
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money amount, QDateTime date,
                                                        TransactionDirection direction, Money fee,
                                                        QString sender, QString id, bool isPending,
                                                        QString recipient) override;
    std::optional<Money> estimatedFee(WalletBase& wallet) override;
    QCoro::Task<void> updateTokenBalances(WalletBase& wallet, QStringList tokenMints) override;
    QCoro::Task<void> pollForTransaction(WalletBase& wallet, QString signature) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>> sendNFT(WalletBase& wallet, QString recipientAddress,
                                                             QString mintAddress, QString nftName) override;
    QCoro::Task<std::optional<SolanaNFTMetadata>> getNFTOnChainMetadata(WalletBase& wallet,
                                                                        QString mintAddress) override;
    QList<std::shared_ptr<SPLToken>> getDefaultSPLTokens() override;
    QStringList getDefaultTokenContractAddresses() override;
    QStringList getDefaultTokenSymbols() override;
    QCoro::Task<std::shared_ptr<SPLToken>> getSPLToken(WalletBase& wallet, QString mintAddress) override;
    QCoro::Task<void> addSPLToken(WalletBase& wallet, CryptoCurrency::Ptr currency,
                                  QString mintAddress) override;
    QCoro::Task<void> deleteSPLToken(WalletBase& wallet, CryptoCurrency::Ptr token) override;
    bool isTokenAlreadyAdded(WalletBase& wallet, const QString& mintAddress) override;
    QCoro::Task<QStringList> heldTokenMints(WalletBase& wallet) override;
    QCoro::Task<std::optional<bool>> isTokenVerifiedOnJupiter(WalletBase& wallet,
                                                              QString mintAddress) override;
    QList<CryptoCurrency::Ptr> walletTokens(WalletBase& wallet) override;
    CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet, const TransactionInfo& transaction) override;
    QString getTokenAddress(const CryptoCurrency& currency) override;
    std::optional<QList<int>> getValidationLength(const CryptoCurrency& currency) override;
    QCoro::Task<void> discoverAndAddWalletTokens(WalletBase& wallet, TokenUsdPrice usdPrice) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    signAndPrepareJupiterSwapTransaction(WalletBase& wallet, QString transaction, QString requestId,
                                         Money amount, Money fee,
                                         std::shared_ptr<JupiterSwapExecution> execution) override;

    // The user's text for a failed swap answer, by its code and then by its error text.
    static QString _getJupiterErrorMessage(std::optional<qint64> code, const QString& error);
};

} // namespace qv
