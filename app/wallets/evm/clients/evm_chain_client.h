#pragma once
// The engine's link to one EVM node: balances, gas prices and estimates, signing of native, token,
// approval and call-data transactions, and their broadcast.

#include "core/balance.h"
#include "core/big_int.h"
#include "core/erc20_token.h"
#include "core/money.h"
#include "core/node.h"
#include "core/transaction_priority.h"
#include "core_services/http_request_client.h"
#include "wallets/evm/clients/evm_chain_transaction_model.h"
#include "wallets/evm/clients/json_rpc_client.h"
#include "wallets/evm/clients/token_api_answers.h"
#include "wallets/evm/pending_evm_chain_transaction.h"
#include "wallets/evm/utils/evm_signer.h"
#include "wallets/evm/utils/evm_transaction.h"

#include <QCoroTask>
#include <QUrlQuery>

#include <map>
#include <memory>
#include <optional>

namespace qv::evmchain {

class EVMChainClient {
public:
    explicit EVMChainClient(int chainId);
    virtual ~EVMChainClient();
    EVMChainClient(const EVMChainClient&) = delete;
    EVMChainClient& operator=(const EVMChainClient&) = delete;

    int chainId() const { return m_chainId; }

    // Opens the JSON-RPC connection to the node's address; false (and a log line) for a provider node
    // that lacks its account key, or any error. A previous connection is not released here: `stop` is.
    bool connect(const Node& node);
    void stop();
    // Asks the node's chain id, once per connection: EvmWrongChainException when the node serves another
    // chain than this client's. Every signing waits for it, so nothing is signed for a node of another
    // chain; a failed request passes on and is asked again next time.
    QCoro::Task<void> verifyChainId();
    bool isChainIdVerified() const { return m_chainIdVerified; }
    // The node connection, or null before a successful connect.
    JsonRpcClient* getWeb3Client() const { return m_rpc.get(); }
    // The same connection, kept alive by a caller that waits across a reconnect.
    std::shared_ptr<JsonRpcClient> sharedWeb3Client() const { return m_rpc; }

    QCoro::Task<BigInt> getBalance(QString address);
    // The owner's balance of the token. BadCurrencyException "Invalid token contract for this network."
    // when the contract gives no token answer (no code there); ServerResponseException "Could not fetch
    // balances: ..." for any other failure, an unreachable node among them, so that the caller keeps the
    // balance it had.
    QCoro::Task<std::shared_ptr<Balance>> fetchERC20Balances(QString owner,
                                                             std::shared_ptr<const Erc20Token> token);
    // The token as its contract describes itself: name, symbol and decimals read one after the other, the
    // contract in the caller's letter case. The contract's failure or hostile answer passes on.
    QCoro::Task<std::shared_ptr<Erc20Token>> getErcTokenInfoFromNode(QString contractAddress);
    // The token's details: with the token API's chain name, the API's first (kept when it gives a name
    // and a symbol); otherwise, or when the API fails, from the contract, read once more after a failure.
    // Null when nothing gives them.
    QCoro::Task<std::shared_ptr<Erc20Token>> getErc20Token(QString contractAddress,
                                                           std::optional<QString> chainName = std::nullopt);
    // The tokens the owner holds on the API's chain ("eth", "bsc", ...), page after page up to a bound.
    // While the API key is empty: a log line, nothing asked, an empty list. Failures pass on.
    QCoro::Task<QList<MoralisWalletTokenBalance>> fetchWalletTokensFromMoralis(QString owner,
                                                                               QString chainName);
    // The token as the API describes it, the contract in the caller's letter case; null while the key is
    // empty (nothing asked) or when the API lists no such token. Failures pass on.
    QCoro::Task<std::shared_ptr<Erc20Token>> getErc20TokenFromMoralis(QString contractAddress,
                                                                      QString chainName);
    // Rethrows after logging.
    QCoro::Task<BigInt> getGasUnitPrice();
    // Null when the latest block has none or on any error.
    QCoro::Task<std::optional<BigInt>> getGasBaseFee();
    // 0 on any error, also without a connection. With a contract and no data, the token transfer of
    // the value to the recipient is estimated.
    QCoro::Task<BigInt>
    getEstimatedGasUnitsForTransaction(QString from, QString to, BigInt value,
                                       std::optional<QString> contractAddress = std::nullopt,
                                       std::optional<qvcommon::Bytes> data = std::nullopt);
    QCoro::Task<BigInt> getTransactionCount(QString address);

    // The unsigned transaction; the legacy chains leave out both EIP-1559 fields.
    virtual EvmTransaction createTransaction(const BigInt& value, const qvcommon::Bytes& from,
                                             const BigInt& gasPrice, const BigInt& maxFeePerGas,
                                             const BigInt& gasLimit,
                                             std::optional<BigInt> maxPriorityFeePerGas, const BigInt& nonce,
                                             const qvcommon::Bytes& to, qvcommon::Bytes data) const;
    // The bytes that go on the wire; a type 2 chain adds the EIP-2718 type byte.
    virtual qvcommon::Bytes prepareSignedTransactionForSending(qvcommon::Bytes signedBytes) const;

    // A native transfer when the currency is one of the chains' native coins, else a token transfer
    // to the recipient through the contract. `priority` null: no tip.
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    signTransaction(Money amount, std::optional<QString> contractAddress, CryptoCurrency::Ptr currency,
                    std::optional<QString> data, BigInt gasLimit, Money fee, BigInt gasPrice,
                    BigInt maxFeePerGas, const EVMChainTransactionPriority* priority,
                    std::shared_ptr<EvmSigner> signer, QString to, bool useBlinkProtection);
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    signApprovalTransaction(Money amount, QString contractAddress, BigInt gasLimit, Money fee,
                            BigInt gasPrice, BigInt maxFeePerGas, const EVMChainTransactionPriority* priority,
                            std::shared_ptr<EvmSigner> signer, QString spender, bool useBlinkProtection);
    // The Blink flag is taken for the callers' sake; the same bytes go out either way.
    QCoro::Task<QString> sendTransaction(qvcommon::Bytes signedBytes, bool useBlinkProtection);

    // What the node knows of a transaction: mined (with its receipt's figures), waiting in its pool (with
    // its nonce), or unknown to it.
    struct TransactionFollowUp {
        enum class State { mined, waiting, unknown };
        State state = State::unknown;
        bool succeeded = true;
        BigInt blockNumber = 0;
        // Gas used times the effective gas price, when the receipt gives both.
        std::optional<BigInt> fee;
        std::optional<BigInt> nonce;
    };
    // The receipt, else the transaction itself; EvmAnswerException for an answer about another hash.
    QCoro::Task<TransactionFollowUp> followTransaction(QString hash);
    QCoro::Task<BigInt> getBlockNumber();
    // How many transactions of the address are mined: the next nonce of the latest block.
    QCoro::Task<BigInt> getMinedTransactionCount(QString address);
    // The nonce this client signed the transaction of that hash ("0x" and lower-case hex) with, while it
    // lives: what tells a dropped transaction from one the node has not seen yet.
    std::optional<BigInt> signedNonce(const QString& hash) const;

    // History from the block explorer: the native list ("txlist") or one token's transfers ("tokentx"),
    // incoming native dust and zero-value token records dropped, records of one hash merged into their
    // net flow. EvmHistoryException for every failure; without an explorer key nothing is sent.
    QCoro::Task<std::vector<EVMChainTransactionModel>>
    fetchTransactions(QString address, std::optional<QString> contractAddress = std::nullopt);
    QCoro::Task<std::vector<EVMChainTransactionModel>> fetchInternalTransactions(QString address);
    // The raw records of one explorer action.
    QCoro::Task<QList<QVariantMap>> fetchHistory(QString address, QString action,
                                                 std::optional<QString> contractAddress = std::nullopt);
    // What the record moves into the address: +value in, -value out, 0 otherwise.
    static BigInt getNetFlow(const QVariantMap& record, const QString& address);

    // Drops a leading "0x"; FormatException for text that is not hex.
    static qvcommon::Bytes hexToBytes(const QString& text);
    static qvcommon::Bytes getEncodedDataForApprovalTransaction(const QString& contractAddress,
                                                                const QString& spender, const BigInt& amount);

private:
    // Creates the shared proxy-aware HTTP client at first use.
    void http();

public:
    // The client's HTTP client (made at first use), for the history services that share it.
    std::shared_ptr<HttpRequestClient> httpClient() {
        http();
        return m_http;
    }

private:
    JsonRpcClient& rpc() const;
    QCoro::Task<HttpResponse> tokenApiGet(QString path, QUrlQuery query);
    // Signs with the key, or on the device of a hardware signer.
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>> pending(EvmTransaction tx,
                                                                     std::shared_ptr<EvmSigner> signer,
                                                                     Money amount, Money fee,
                                                                     bool isInfiniteApproval);

    int m_chainId;
    std::shared_ptr<HttpRequestClient> m_http;
    std::shared_ptr<JsonRpcClient> m_rpc;
    bool m_chainIdVerified = false;
    std::map<QString, BigInt> m_signedNonces;
};

// An amount in the base units of `decimals`; ArgumentException when it has finer digits.
BigInt baseUnits(const Money& amount, int decimals);
// The address text as 20 bytes; ArgumentException otherwise.
qvcommon::Bytes addressBytes(const QString& address);

} // namespace qv::evmchain
