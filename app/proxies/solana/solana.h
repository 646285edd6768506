#pragma once

#include "core/qova_exception.h"
#include "core/spl_token.h"
#include "proxies/proxy_types.h"
#include "proxies/solana/jupiter_swap_execution.h"

namespace qv {

// The Solana engine's refusals of an NFT transfer, by what went wrong.
class SolanaNftTransferException : public QovaException {
public:
    enum class Kind {
        notAnNft,
        noAssociatedTokenAccount,
        splTokenTransactionRent,
        createAssociatedTokenAccount
    };
    SolanaNftTransferException(Kind kind, QString message)
        : QovaException(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// A Jupiter swap that the service submitted and that failed on its way: its message, and the signature of
// the transaction that went out.
class JupiterSwapFailedException : public QovaException {
public:
    JupiterSwapFailedException(QString message, QString signature)
        : QovaException(std::move(message)), m_signature(std::move(signature)) {}
    const QString& signature() const { return m_signature; }

private:
    QString m_signature;
};

// The Solana wallet's proxy. Operations take Solana wallets only (ProxyTypeError otherwise) except
// discoverAndAddWalletTokens, which ignores any other wallet.
class Solana {
public:
    // A token's price in US dollars; none when it is unknown.
    using TokenUsdPrice = std::function<QCoro::Task<std::optional<double>>(CryptoCurrency::Ptr token)>;

    virtual ~Solana() = default;

    virtual std::unique_ptr<WalletService> createSolanaWalletService(bool walletPasswordDirectInput) = 0;
    virtual QString getPublicKey(WalletBase& wallet) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createSolanaNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                     std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createSolanaRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                                 std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createSolanaRestoreWalletFromPrivateKey(QString name, QString password, QString privateKey) = 0;
    virtual std::shared_ptr<TransactionCredentials>
    createSolanaTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency) = 0;
    // The entry the send flow adds to the history right after a send.
    virtual std::shared_ptr<TransactionInfo> getTransactionInfo(Money amount, QDateTime date,
                                                                TransactionDirection direction, Money fee,
                                                                QString sender, QString id, bool isPending,
                                                                QString recipient) = 0;
    // The wallet's own estimate of a transfer's fee; none before its first refresh.
    virtual std::optional<Money> estimatedFee(WalletBase& wallet) = 0;
    virtual QCoro::Task<void> updateTokenBalances(WalletBase& wallet, QStringList tokenMints) = 0;
    virtual QCoro::Task<void> pollForTransaction(WalletBase& wallet, QString signature) = 0;
    // A transfer of one NFT (a token whose supply is exactly one) that closes the sender's token account
    // when it empties; SolanaNftTransferException for the engine's refusals.
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    sendNFT(WalletBase& wallet, QString recipientAddress, QString mintAddress, QString nftName) = 0;
    virtual QCoro::Task<std::optional<SolanaNFTMetadata>> getNFTOnChainMetadata(WalletBase& wallet,
                                                                                QString mintAddress) = 0;
    virtual QList<std::shared_ptr<SPLToken>> getDefaultSPLTokens() = 0;
    virtual QStringList getDefaultTokenContractAddresses() = 0;
    virtual QStringList getDefaultTokenSymbols() = 0;
    virtual QCoro::Task<std::shared_ptr<SPLToken>> getSPLToken(WalletBase& wallet, QString mintAddress) = 0;
    virtual QCoro::Task<void> addSPLToken(WalletBase& wallet, CryptoCurrency::Ptr currency,
                                          QString mintAddress) = 0;
    virtual QCoro::Task<void> deleteSPLToken(WalletBase& wallet, CryptoCurrency::Ptr token) = 0;
    virtual bool isTokenAlreadyAdded(WalletBase& wallet, const QString& mintAddress) = 0;
    // The mints of every token account the wallet holds; fails with the node's error.
    virtual QCoro::Task<QStringList> heldTokenMints(WalletBase& wallet) = 0;
    // Whether the swap aggregator's token list marks the mint as verified; none when it cannot be asked.
    virtual QCoro::Task<std::optional<bool>> isTokenVerifiedOnJupiter(WalletBase& wallet, QString mintAddress) = 0;
    virtual CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet,
                                                   const TransactionInfo& transaction) = 0;
    virtual QString getTokenAddress(const CryptoCurrency& currency) = 0;
    virtual std::optional<QList<int>> getValidationLength(const CryptoCurrency& currency) = 0;
    virtual QList<CryptoCurrency::Ptr> walletTokens(WalletBase& wallet) = 0;
    // Discovered tokens are added marked as potential scams unless they pass the rules and are worth at
    // least 0.1 USD, and only those are enabled.
    virtual QCoro::Task<void> discoverAndAddWalletTokens(WalletBase& wallet, TokenUsdPrice usdPrice) = 0;
    // Signs the swap transaction (Base64) that the service prepared for `requestId`, once the wallet's node
    // agrees that it costs the wallet at most `amount` of its asset and `fee` in SOL (0.0005 SOL when not
    // above 0); the pending transaction's commit has `execution` submit it and answers its signature.
    // Nothing is sent before the commit.
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    signAndPrepareJupiterSwapTransaction(WalletBase& wallet, QString transaction, QString requestId,
                                         Money amount, Money fee,
                                         std::shared_ptr<JupiterSwapExecution> execution) = 0;
};

} // namespace qv
