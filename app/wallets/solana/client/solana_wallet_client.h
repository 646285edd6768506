#pragma once
// The Solana engine's one way to the chain: JSON-RPC to the wallet's node (through SolanaRPCHTTPService, so
// the application's proxy and Tor routing hold) for balances, token accounts, fees, blockhashes, rent and
// broadcasts, and the caches that the history and token code share.

#include "core/money.h"
#include "core/node.h"
#include "core/spl_token.h"
#include "wallets/solana/chain/solana_accounts.h"
#include "wallets/solana/chain/solana_message.h"
#include "wallets/solana/client/solana_rpc_provider.h"
#include "wallets/solana/client/solana_transaction_parser.h"
#include "wallets/solana/pending_solana_transaction.h"
#include "wallets/solana/solana_balance.h"
#include "wallets/solana/solana_transaction_model.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// A token the wallet holds as the token-metadata API reports it.
struct MoralisSolanaTokenBalance {
    QString mint;
    double amount = 0;
};

struct NFTOnChainMetadata {
    QString mint;
    QString name;
    QString symbol;
    QString uri; // as stored (an "ipfs://" link stays one)
    std::optional<QString> image;
};

class SolanaWalletClient {
public:
    struct TokenAccountEntry {
        QString address;
        solanachain::TokenAccount account;
    };

    // `trailingSlashHosts`: node hosts whose endpoint needs a "/" after the host name (a build setting).
    explicit SolanaWalletClient(QStringList trailingSlashHosts = defaultTrailingSlashHosts());
    static QStringList defaultTrailingSlashHosts();

    // True with a new provider for the node; false, keeping the previous one, when the node has no address.
    bool connect(const Node& node);
    void stop() { m_isStopped = true; }
    bool isStopped() const { return m_isStopped; }
    // Absent until the first successful connect.
    const std::shared_ptr<SolanaRpcProvider>& provider() const { return m_provider; }

    // Propagates failures.
    QCoro::Task<Money> getBalance(QString address);
    // Absent on any failure.
    QCoro::Task<std::optional<QList<TokenAccountEntry>>> getSPLTokenAccounts(QString mint, QString owner);
    // The sum over the owner's accounts of the mint; absent without accounts, and on failure unless
    // `throwOnError`.
    QCoro::Task<std::optional<SolanaBalance>> getSplTokenBalance(std::shared_ptr<const SPLToken> token,
                                                                 QString owner, bool throwOnError = false);
    // Zero SOL when the node quotes none or the request fails.
    QCoro::Task<Money> getFeeForMessage(QString base64Message);
    QCoro::Task<Money> _getFeeFromCompiledMessage(solanachain::Message message);
    // The fee of a 1 SOL transfer from the wallet to itself; a failing blockhash request propagates.
    QCoro::Task<Money> getEstimatedFee(solanachain::Bytes publicKey);
    QCoro::Task<QString> _getLatestBlockhash();
    QCoro::Task<Money> _getRentExemptionAmount(int size);
    // Whether more than a token account's rent-exempt minimum stays after `leaving` (strictly).
    QCoro::Task<bool> hasSufficientFundsLeftForRent(Money balance, Money leaving);
    // The signature; the node's refusal propagates as SolanaRpcException.
    QCoro::Task<QString> sendTransaction(QString base58Transaction);
    // The mint account's owner; the SPL Token program when it does not exist or cannot be read.
    QCoro::Task<QString> _getTokenProgramId(QString mint);
    // The owner's associated account of the mint under SPL Token, else under the mint's own program.
    QCoro::Task<std::optional<QString>> _findAssociatedTokenAccount(QString mint, QString owner);

    // Builds, checks and signs a transfer of SOL (no mint) or of one SPL token; nothing is broadcast until
    // the pending transaction is committed. With `closeSenderAccountWhenEmptied` a 165-byte sender account
    // that the transfer empties is closed and its rent returned to the wallet.
    QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
    signSolanaTransaction(QString destination, Money amount, bool sendAll, solanachain::Bytes secret,
                          Money solBalance, std::optional<QString> mint,
                          bool closeSenderAccountWhenEmptied = false);

    // What a swap may cost the wallet: at most `inputUnits` of its input (lamports when `inputMint` is none)
    // and `feeLamports` of SOL beside.
    struct SwapAllowance {
        std::optional<QString> inputMint;
        std::uint64_t inputUnits = 0;
        std::uint64_t feeLamports = 0;
    };
    // A swap transaction that a service prepared (Base64), signed by the wallet and Base64 again; nothing
    // is sent. Signed only when its message names the wallet as fee payer, needs no other signature than
    // those present, and a simulation on this client's node shows the wallet losing no more than the
    // allowance, nothing else, and no owner, delegate or close authority of its accounts changing;
    // otherwise SolanaSwapRefusedException.
    QCoro::Task<QString> signSwapTransaction(QString base64Transaction, SwapAllowance allowance,
                                             solanachain::Bytes secret);

    using RowsCallback = std::function<void(const QList<SolanaTransactionModel>&)>;
    // Whether the wallet's history already holds the signature; paging stops at one it does.
    using KnownSignature = std::function<bool(const QString& signature)>;
    // The history of `address` newer than `lastSignature` (only the newest 1000 signatures without one),
    // read 10 transactions at a time with a pause between batches; each batch's rows go to `callback` at
    // once. Never raises.
    QCoro::Task<TransactionSyncResult> fetchTransactions(QString address, RowsCallback callback,
                                                         std::optional<QString> lastSignature,
                                                         std::shared_ptr<const SPLToken> splToken = nullptr,
                                                         std::optional<QString> walletAddress = std::nullopt,
                                                         KnownSignature isKnown = {});
    // The same for the wallet's token account of the mint; nothing when it has none. Never raises.
    QCoro::Task<TransactionSyncResult> getSPLTokenTransfers(QString mint, RowsCallback callback,
                                                            solanachain::Bytes secret,
                                                            std::shared_ptr<const SPLToken> splToken,
                                                            std::optional<QString> lastSignature,
                                                            KnownSignature isKnown = {});
    QCoro::Task<std::optional<TransactionFetchResult>> fetchTransactionBySignature(QString signature,
                                                                                   QString walletAddress);
    // Rows of one getTransaction answer: a swap's rows, one SOL or SPL transfer row, or nothing. Never
    // raises. Block times are instants in `zone`, which a run of many answers looks up once.
    QCoro::Task<std::optional<QList<SolanaTransactionModel>>>
    parseTransaction(std::shared_ptr<const SPLToken> splToken, QJsonObject transaction, QString walletAddress,
                     QTimeZone zone);
    // Whether the wallet both gave and got an asset in the transaction (its balances only).
    static bool _isSwapTransaction(const QJsonObject& transaction, const QString& walletAddress);
    // The token itself when its decimals match; else a currency of its title ("TOKEN" without one).
    static CryptoCurrency::Ptr currencyForRawAmount(std::shared_ptr<const SPLToken> splToken, int decimals);
    // Newest first. With a position, pages follow until the node's list ends; paging also stops at a page
    // that lists a signature the wallet has, or that reaches back to the position's slot (a node that
    // ignores "until" could otherwise page without end).
    QCoro::Task<QStringList> _getAllSignaturesSinceLastFetch(QString address,
                                                             std::optional<QString> lastSignature,
                                                             KnownSignature isKnown = {});

    // ---- token details over the web APIs and the chain ----
    // The cached details of the mint, else fetchSPLTokenInfo's (cached when found). Null: unknown.
    QCoro::Task<std::shared_ptr<const SPLToken>> getTokenInfo(QString mint);
    // The token-metadata API's details, else the chain's metadata account. Null when neither knows the
    // mint. Never raises.
    QCoro::Task<std::shared_ptr<SPLToken>> fetchSPLTokenInfo(QString mint);
    QCoro::Task<std::optional<int>> _fetchMintDecimals(QString mint);
    // Mints of the owner's non-empty SPL Token accounts, then Token-2022 ones, each once. Raises.
    QCoro::Task<QStringList> fetchHeldTokenMints(QString owner);
    // Empty without a key, and on any failure (logged).
    QCoro::Task<QList<MoralisSolanaTokenBalance>> fetchWalletTokensFromMoralis(QString owner);
    // Whether the mint's supply is exactly 1 with 0 decimals (an NFT). Raises.
    QCoro::Task<bool> isSupplyOfOne(QString mint);
    // Absent without metadata account; the off-chain image only over https, capped in size and redirects.
    QCoro::Task<std::optional<NFTOnChainMetadata>> getNFTOnChainMetadata(QString mint);
    // The token-search API's verdict, cached when known; absent when unknown or on failure.
    QCoro::Task<std::optional<bool>> isTokenVerifiedOnJupiter(QString mint);
    // The body of an off-chain metadata document: absent for a redirect off https, more than 3 redirects,
    // a status outside 200-299 or more than 256 KiB. Transport failures raise.
    static QCoro::Task<std::optional<QString>> _readOffChainMetadata(QUrl address);

    // The clock of the pauses between history batches; the thread's default scheduler when none is set.
    void setScheduler(reactive::Scheduler* scheduler) { m_scheduler = scheduler; }

    QHash<QString, bool> verificationCache;
    QHash<QString, QString> tokenAccountCache;
    QHash<QString, std::shared_ptr<const SPLToken>> tokenInfoCache;

private:
    std::shared_ptr<SolanaRpcProvider> requireProvider() const;
    static QCoro::Task<QString> broadcast(std::shared_ptr<SolanaRpcProvider> provider,
                                          QString base58Transaction);
    QCoro::Task<QList<TokenAccountEntry>> fetchTokenAccounts(QString mint, QString owner);
    // Whether getAccountInfo finds the account; a failing lookup counts as missing.
    QCoro::Task<bool> accountExists(QString address);

    struct AccountInfo {
        QString owner;
        qsizetype size = 0;
    };
    // Absent when the account does not exist; failures propagate.
    QCoro::Task<std::optional<AccountInfo>> accountInfo(QString address);
    QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
    _signNativeTokenTransaction(QString destination, Money amount, bool sendAll, solanachain::Bytes secret,
                                Money solBalance);
    QCoro::Task<std::shared_ptr<PendingSolanaTransaction>>
    _signSPLTokenTransaction(bool closeSenderAccountWhenEmptied, QString destination, Money amount,
                             solanachain::Bytes secret, Money solBalance, int decimals, QString mint);
    // The signed transaction as base58 text and the operation that broadcasts it on this client's node.
    std::pair<QString, PendingSolanaTransaction::SendOperation>
    _signTransactionInternal(const solanachain::Message& message, const solanachain::Bytes& secret) const;

    // The decoded Token Metadata account of the mint; absent when there is none.
    QCoro::Task<std::optional<solanachain::TokenMetadata>> tokenMetadata(QString mint);
    // The slot of a signature the node knows; absent when it does not or the request fails.
    QCoro::Task<std::optional<qint64>> signatureSlot(QString signature);
    QCoro::Task<QJsonValue> transactionAnswer(std::shared_ptr<SolanaRpcProvider> provider, QString signature);
    QCoro::Task<void> pause(std::chrono::milliseconds delay);

    reactive::Scheduler* m_scheduler = nullptr;
    QStringList m_trailingSlashHosts;
    std::shared_ptr<SolanaRpcProvider> m_provider;
    bool m_isStopped = false;
};

} // namespace qv
