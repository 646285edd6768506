#pragma once
// The wallet engine of every EVM wallet: keys and signer, one client for the selected chain, balances,
// fee estimates, the wallet file, connect, sync and chain switch, messages and sends.

#include "core/encryption_file_utils.h"
#include "core/erc20_token.h"
#include "core/output_info.h"
#include "core/transaction_exceptions.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "wallets/evm/clients/evm_chain_client.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/evm_chain_transaction_history.h"
#include "wallets/evm/tokens/token_scam_rules.h"

#include <qvreactive/observable.h>

#include <QCoroTask>
#include <QTimer>

#include <memory>
#include <optional>

namespace qv::evmchain {

// The send request of an EVM wallet: its outputs, the priority (none on the chains without a tip), the
// currency the user sends, and the Blink flag (which changes nothing that is sent).
class EVMChainTransactionCredentials final : public TransactionCredentials {
public:
    EVMChainTransactionCredentials(QList<OutputInfo> outputs, const EVMChainTransactionPriority* priority,
                                   CryptoCurrency::Ptr currency, bool useBlinkProtection = false)
        : outputs(std::move(outputs)), priority(priority), currency(std::move(currency)),
          useBlinkProtection(useBlinkProtection) {}

    QList<OutputInfo> outputs;
    const EVMChainTransactionPriority* priority;
    CryptoCurrency::Ptr currency;
    bool useBlinkProtection;
};

class EVMChainTransactionCreationException : public TransactionGenerationException {
public:
    explicit EVMChainTransactionCreationException(const CryptoCurrency& currency)
        : TransactionGenerationException(
              QStringLiteral("Wrong balance. Not enough %1 on your balance.").arg(currency.title())) {}
};

class EVMChainTransactionFeesException : public TransactionGenerationException {
public:
    using TransactionGenerationException::TransactionGenerationException;
};

// The coin balance cannot pay a transaction's network fee. Amounts in wei; without a required amount the
// text names none.
class InsufficientGasFeeException : public TransactionGenerationException {
public:
    InsufficientGasFeeException(std::optional<BigInt> required, BigInt available)
        : TransactionGenerationException(textOf(required, available)) {}

    static QString textOf(const std::optional<BigInt>& required, const BigInt& available);
};

// The gas figures of a send: units, units × price, and the price (also the max fee per gas).
struct GasParamsHandler {
    BigInt estimatedGasUnits;
    BigInt estimatedFeeInWei;
    BigInt gasPrice;
    BigInt maxFeePerGas;
};

// A token the API reports for the wallet that the wallet does not hold yet: the row it would store (not
// stored) and three values of the API's record handed on as they came.
struct DiscoveredToken {
    std::shared_ptr<Erc20Token> token;
    bool verifiedContract = false;
    std::optional<double> usdPrice;
    std::optional<double> usdValue;
};

struct MoralisDiscoveryResult {
    QList<DiscoveredToken> tokens;
};

class EVMChainWalletAddresses final : public WalletAddresses {
public:
    EVMChainWalletAddresses(std::shared_ptr<WalletInfo> walletInfo, std::function<int()> chainId);

    reactive::Observable<QString> addressValue{reactive::Name("EVMChainWalletAddressesBase.address"),
                                               QString()};

    QString address() const override { return addressValue.get(); }
    void setAddress(const QString& address) override;
    QCoro::Task<void> init() override;
    QCoro::Task<void> updateAddressesInBox() override;
    std::shared_ptr<PaymentURI> getPaymentUri(const QString& amount) override;

private:
    std::function<int()> m_chainId;
};

class EVMChainWallet final : public WalletBase {
public:
    struct Keys {
        std::optional<QString> mnemonic;
        std::optional<QString> privateKey; // hex, "0x" allowed
        std::optional<QString> passphrase;
    };

    EVMChainWallet(std::shared_ptr<WalletInfo> walletInfo, Keys keys, QString password,
                   std::shared_ptr<EncryptionFileUtils> encryption, int selectedChainId,
                   std::optional<BigInt> initialBalance = std::nullopt);
    ~EVMChainWallet() override;

    // Reads the wallet file (or, when it does not read and a keys file exists, only the keys file).
    // init() is the caller's.
    static QCoro::Task<std::unique_ptr<EVMChainWallet>> open(QString name, QString password,
                                                             std::shared_ptr<WalletInfo> walletInfo,
                                                             std::shared_ptr<EncryptionFileUtils> encryption);
    // The key of a software wallet: the given hex, or m/44'/60'/0'/0/0 of the mnemonic's seed.
    static qvcommon::SecureBytes getPrivateKey(const Keys& keys);

    reactive::Observable<int> selectedChainId;
    reactive::Observable<std::optional<QString>> nativeTxEstimatedFee{
        reactive::Name("EVMChainWalletBase.nativeTxEstimatedFee"), std::nullopt};
    reactive::Observable<std::optional<QString>> erc20TxEstimatedFee{
        reactive::Name("EVMChainWalletBase.erc20TxEstimatedFee"), std::nullopt};
    reactive::Observable<EvmHistoryStatus> historyStatus{EvmHistoryStatus::idle};
    reactive::Observable<bool> historyHasMore{false};
    reactive::Observable<std::optional<EvmHistoryFailure>> historyFailure{std::nullopt};
    // Reads a stored boolean preference (the explorer switches); none or no reader: switched on.
    std::function<std::optional<bool>(const QString& key)> preferenceReader;
    // Stores a boolean preference (the once-only token rescan); none: the rescan runs at every start.
    std::function<void(const QString& key, bool value)> preferenceWriter;

    const ChainConfig* selectedChainConfig() const;
    CryptoCurrency::Ptr currency() const override;
    std::optional<int> chainId() const override { return selectedChainId.get(); }
    bool hasPriorityFee() const;

    QCoro::Task<void> init();
    QCoro::Task<void> save() override;
    // The wallet file's content.
    QString toJSON() const;

    WalletAddresses& walletAddresses() override { return m_addresses; }
    EVMChainWalletAddresses& evmAddresses() { return m_addresses; }
    EVMChainClient* client() const { return m_client.get(); }
    const std::shared_ptr<EvmSigner>& signer() const { return m_signer; }

    QString seed() const override { return m_keys.mnemonic.value_or(QString()); }
    QString passphrase() const override { return m_keys.passphrase.value_or(QString()); }
    QString password() const override { return m_password; }
    std::optional<QString> privateKey() const override;
    WalletKeysData walletKeysData() const override;

    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    QCoro::Task<void> startSync() override;
    QCoro::Task<void> selectChain(int chainId, std::shared_ptr<Node> node);
    QCoro::Task<bool> checkNodeHealth();
    QCoro::Task<void> updateBalance() override;

    QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTransaction(std::shared_ptr<const TransactionCredentials> credentials) override;
    QCoro::Task<GasParamsHandler>
    calculateActualEstimatedFeeForCreateTransaction(Money amount, std::optional<QString> contractAddress,
                                                    const EVMChainTransactionPriority* priority, QString to,
                                                    std::optional<qvcommon::Bytes> data = std::nullopt);
    // An ERC-20 approval of the amount (token units) for the spender; its gas limit is at least 65000.
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    createApprovalTransaction(Money amount, QString spender, const EVMChainTransactionPriority* priority,
                              bool useBlinkProtection = true);
    // Null on any failure (logged).
    QCoro::Task<std::optional<BigInt>> getAllowance(QString contractAddress, QString spender);
    // The token's details on the selected chain (the token API's first when a chain name is given, then
    // the contract's), null when they cannot be read; NotConnectedException before a node is connected.
    QCoro::Task<std::shared_ptr<Erc20Token>> getErc20Token(QString contractAddress,
                                                           std::optional<QString> chainName = std::nullopt);
    // True when the allowance is below the amount or cannot be read; false for the native placeholders.
    QCoro::Task<bool> isApprovalRequired(QString contractAddress, QString spender, BigInt amount);
    // A call of a contract with ready call data, paying `value` in the native coin; the source token's
    // balance is checked when one is named.
    QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
    createCallDataTransaction(QString to, QString dataHex, Money value,
                              const EVMChainTransactionPriority* priority,
                              std::optional<QString> sourceTokenAddress,
                              std::optional<BigInt> sourceTokenAmount, bool useBlinkProtection);
    struct WalletConnectBufferedFeeData {
        BigInt maxFeePerGas;
        BigInt maxPriorityFeePerGas;
        std::optional<BigInt> baseFee;
    };
    // The fees a dapp's transaction is raised to, read fresh from the node for the selected chain; none
    // without a connection, for a gas price below 1 wei, or when the node fails.
    QCoro::Task<std::optional<WalletConnectBufferedFeeData>>
    getWCBufferedFeeQuote(const TransactionPriority& priority);

    // Sets both estimates of the send screens; failures give 0.
    QCoro::Task<void> getEstimatedFees(const EVMChainTransactionPriority* priority);
    // The same for a priority of any kind: one that is not an EVM priority counts as none.
    QCoro::Task<void> updateEstimatedFeesParams(const TransactionPriority* priority);
    qint64 calculateEstimatedFee(const TransactionPriority& priority, std::optional<qint64> amount) override;

    // The rows of the selected chain's history source, one per hash; empty while its explorer is off.
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override;
    // One update cycle: fetch, store and publish the status, then follow the wallet's own pending
    // transactions on the node; never throws, and a cycle asked for while one runs is dropped.
    QCoro::Task<void> updateTransactionsHistory() override;
    // The pending outgoing rows of the selected chain, asked of the node: a receipt makes one confirmed
    // (marked "isFailed" when its status is 0); one the node no longer knows is dropped ("isDropped") once
    // the account has mined a transaction of its nonce, or, without a known nonce, after an hour.
    QCoro::Task<void> followOwnTransactions();
    static constexpr qint64 kUnknownTransactionLimitSecs = 3600;
    bool checkIfScanProviderIsEnabled() const;
    // The call's label from its input's selector, as the history shows it.
    static std::optional<QString> labelForInput(const QString& input, const BigInt& value);
    // An explorer switched on starts a cycle (not awaited) and restarts the timer; switched off, nothing.
    void updateScanProviderUsageState(bool enabled);
    // Removes the rows of the token's symbol (its title) and rewrites the history file.
    QCoro::Task<void> removeTokenTransactionsInHistory(const Erc20Token& token);
    // Restarts the 20-second cycle of history and balance updates.
    void setTransactionUpdateTimer();
    const QTimer* transactionsUpdateTimer() const { return m_timer.get(); }
    QCoro::Task<void> rescan(int height) override;
    QCoro::Task<void> changePassword(QString password) override;
    QCoro::Task<QString> signMessage(QString message, std::optional<QString> address) override;
    QCoro::Task<bool> verifyMessage(QString message, QString signature,
                                    std::optional<QString> address) override;
    QCoro::Task<void> close(bool shouldCleanup) override;

    static const QString& usdcContractAddress(int chainId);

    // ---- tokens of the selected chain ----
    QList<std::shared_ptr<Erc20Token>> erc20Currencies() const { return m_erc20Currencies; }
    // The stored rows of the wallet and chain, then the chain's built-in tokens over them.
    void initErc20Tokens();
    // Stores every built-in token of the chain; a stored one keeps only its enabled flag.
    void addInitialTokens();
    // Adds or updates the token; an enabled one is stored only once its balance is read (the read's
    // failure passes on and nothing is stored). Returns the stored row.
    QCoro::Task<std::shared_ptr<Erc20Token>> addErc20Token(std::shared_ptr<const Erc20Token> token);
    std::shared_ptr<Erc20Token> createNewErc20TokenObject(const Erc20Token& token,
                                                          std::optional<QString> iconPath,
                                                          bool isPotentialScam) const;
    // Its row, cache entry, balance and history rows go; a failing row delete is logged, not raised.
    QCoro::Task<void> deleteErc20Token(std::shared_ptr<const Erc20Token> token,
                                       bool shouldUpdateBalance = true);
    bool isTokenMatchingChain(const Erc20Token& token) const;
    // Refreshes the balances of the cached tokens one after the other; a failed read keeps the old
    // balance, and a token of another chain is deleted.
    QCoro::Task<void> fetchErc20Balances();
    bool isTokenPropertiesSuspicious(const Erc20Token& token,
                                     const TokenScamCheckSets* cached = nullptr) const;
    // The tokens the API reports for the wallet's address that it does not hold yet; a held built-in token
    // that is disabled is enabled on the way (on BNB Smart Chain only those enabled by default). Empty on
    // any failure, without an API key, or on a chain the API does not serve.
    QCoro::Task<MoralisDiscoveryResult> discoverTokensFromMoralis();
    // Marks or clears the scam flag of the stored tokens, once per wallet name.
    void checkForExistingScamTokens();
    QString scamCheckDoneKey() const;

private:
    void upsertCachedToken(const std::shared_ptr<Erc20Token>& token);
    std::shared_ptr<Erc20Token> cachedToken(const QString& contractAddress) const;
    void removeTokenBalance(const QString& contractAddress);
    QCoro::Task<BigInt> fetchNativeBalance();
    BigInt nativeBalance() const;
    EVMChainTransactionHistory& history() const;

    void setHistoryStatus(EvmHistoryStatus status, std::optional<EvmHistoryFailure> failure = std::nullopt);
    // The explorer's part of an update cycle; never throws.
    QCoro::Task<void> readExplorerHistory();
    std::shared_ptr<EVMChainTransactionInfo> rowOf(const EVMChainTransactionModel& record,
                                                   const QString& address) const;

    // Cleared when the wallet goes: a cycle the timer started and that resumes later stops there.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_isTransactionUpdating = false;
    EvmHistoryStatus m_pendingHistoryStatus = EvmHistoryStatus::ready;
    std::unique_ptr<QTimer> m_timer;
    // Why the current node was refused (it serves another chain); shown as the failed sync's text.
    std::optional<QString> m_refusedNode;
    Keys m_keys;
    // What the last fee estimate read from the node, for the quotes that cannot wait for it.
    QString m_password;
    std::shared_ptr<EncryptionFileUtils> m_encryption;
    std::shared_ptr<EvmSigner> m_signer;
    // Shared: a fetch in flight keeps the client of its chain when the wallet switches to another.
    std::shared_ptr<EVMChainClient> m_client;
    EVMChainWalletAddresses m_addresses;
    std::shared_ptr<EVMChainTransactionHistory> m_history;
    QList<std::shared_ptr<Erc20Token>> m_erc20Currencies;
};

} // namespace qv::evmchain
