#pragma once
// The Tron engine's only way to a node: the connection, the node endpoints the wallet uses, and the
// balance and token reads over them.

#include "core/node.h"
#include "core/tron_token.h"
#include "wallets/tron/clients/tron_answers.h"
#include "wallets/tron/clients/tron_http_provider.h"
#include "wallets/tron/clients/tron_transaction_model.h"
#include "wallets/tron/pending_tron_transaction.h"
#include "wallets/tron/tron_balance.h"

#include "qvcommon/abi.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace qv::tronwallet {

class TronClient {
public:
    // `http` is for tests; without one the provider makes the proxy-aware client on first use.
    explicit TronClient(std::shared_ptr<HttpRequestClient> http = nullptr) : m_http(std::move(http)) {}

    static constexpr std::chrono::seconds kRequestTimeout{30};

    // True when the provider was set up for the node: "https" when it uses SSL, else "http".
    bool connect(const Node& node);
    bool isConnected() const { return m_provider != nullptr; }
    TronHttpProvider& provider();

    // The TRX balance in sun; 0 for an account that does not exist yet. Any failure answers 0 unless
    // `throwOnError`.
    QCoro::Task<qint64> getBalance(QString address, bool throwOnError = false);
    // balanceOf of the owner on the token contract, in `currency`; 0 on failure unless `throwOnError`.
    QCoro::Task<TronBalance> fetchTronTokenBalances(QString ownerAddress, QString contractAddress,
                                                    CryptoCurrency::Ptr currency, bool throwOnError = false);
    // The first output of a read-only call of `function()` (no arguments) with its output type, or none
    // (the failure logged).
    QCoro::Task<std::optional<qvcommon::abi::Value>>
    getTokenDetail(QString function, QString outputType, QString ownerAddress, QString contractAddress);
    // Name, symbol and decimals of a TRC-20 contract; none when the contract answers none of it usefully.
    QCoro::Task<std::shared_ptr<TronToken>> getTronToken(QString contractAddress, QString ownerAddress);

    QCoro::Task<AccountResource> getAccountResource(QString address);
    QCoro::Task<QMap<QString, qint64>> getChainParameters();
    QCoro::Task<NowBlock> getNowBlock();
    // "wallet/triggerconstantcontract" with the owner as "owner_address".
    QCoro::Task<ConstantCall> triggerConstantContract(QString ownerAddress, QString contractAddress,
                                                      qvcommon::Bytes callData);
    // "wallet/broadcasthex" of a signed transaction.
    QCoro::Task<BroadcastResult> broadcastHex(qvcommon::Bytes signedTransaction);
    // "wallet/gettransactioninfobyid": whether the transaction is in a block yet, and how it ended.
    QCoro::Task<TransactionInfoAnswer> getTransactionInfo(QString id);

    // How long a transaction the wallet signs stays valid: a node puts it in no block after that.
    static constexpr qint64 kTransactionLifetimeMs = 1800 * 1000;

    // --- fees, signing and sending ---

    // The TRX a transaction of this raw data may burn, in sun: energy beyond the account's own at the
    // energy price, the bandwidth (all of it in the estimate flow, else only what the account lacks) at
    // the bandwidth price, and the memo fee. None when it cannot be priced (a node error, a missing price).
    QCoro::Task<std::optional<qint64>> priceFeeLimit(tronchain::RawData raw, QString ownerAddress,
                                                     qint64 energyUsed = 0, bool isEstimatedFeeFlow = false);
    // The same, 0 when it cannot be priced.
    QCoro::Task<qint64> getFeeLimit(tronchain::RawData raw, QString ownerAddress, qint64 energyUsed = 0,
                                    bool isEstimatedFeeFlow = false);
    // The fee of a 1000 TRX transfer to oneself, full bandwidth charged; kept as the last native estimate.
    QCoro::Task<qint64> getEstimatedFee(QString ownerAddress);
    // The fee of a USDT transfer of 0 to oneself, full bandwidth charged; fails when the node builds none.
    QCoro::Task<qint64> getTRCEstimatedFee(QString ownerAddress);
    qint64 lastNativeFeeEstimate() const { return m_lastNativeFeeEstimate; }

    // Builds and signs a transfer of `amount` (TRX, or a TronToken) to `destination` (hex or Base58),
    // refusing one whose fee the TRX balance cannot pay: for TRX the amount and the fee together.
    QCoro::Task<std::shared_ptr<PendingTronTransaction>> signTransaction(Money amount,
                                                                         qvcommon::SecureBytes privateKey,
                                                                         bool sendAll, QString destination,
                                                                         qint64 trxBalanceSun);
    // Broadcasts a signed transaction; the node's transaction id, or TransactionSendingException.
    QCoro::Task<QString> sendTransaction(qvcommon::Bytes signedTransaction);

    // --- the explorer ---

    // The account's last 200 confirmed transactions, and its last 200 TRC-20 transfers, from TronGrid. Any
    // failure (no explorer set, no answer, an error status) is logged and gives an empty page.
    QCoro::Task<TronGridPage> fetchTransactions(QString address);
    QCoro::Task<TronGridPage> fetchTrc20ExcludedTransactions(QString address);

    // For tests: milliseconds since the epoch, for the expiry of what is built.
    void setClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }
    // For tests: the limit of each node request from the next connect on, in place of kRequestTimeout.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

private:
    QCoro::Task<TronGridPage> fetchGridPage(QString address, bool trc20);
    HttpRequestClient& explorerClient();
    QCoro::Task<tronchain::RawData> nativeRawData(QString owner, QString destination, qint64 amountSun);
    QCoro::Task<tronchain::RawData> signableTrcRawData(QString owner, QString contract, QString destination,
                                                       BigInt amount, qint64 trxBalanceSun);

    std::shared_ptr<HttpRequestClient> m_http;
    qint64 m_lastNativeFeeEstimate = 0;
    std::function<qint64()> m_nowMs;
    std::chrono::milliseconds m_requestTimeout = kRequestTimeout;
    std::unique_ptr<TronHttpProvider> m_provider;
};

} // namespace qv::tronwallet
