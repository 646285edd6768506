#pragma once

#include "core/erc20_token.h"
#include "core/node.h"
#include "proxies/proxy_types.h"

#include <QJsonArray>
#include <QJsonValue>

#include <functional>

namespace qv {

struct HardwareAccountData;
class HardwareWalletService;
class LedgerConnection;
class BitboxManager;
class TrezorConnect;

// The EVM family's proxy: one engine for ethereum, polygon, base, arbitrum, bsc and robinhood, a
// wallet having one selected chain at a time. "Soft" operations accept any wallet and give the
// neutral result for a foreign one; all others take EVM wallets only (ProxyTypeError otherwise).
// The outside services that check a custom token before it is added: the token-metadata API and the
// block explorer's API ("host" or "host:port", over HTTPS) with their keys, as the build sets them.
struct EvmTokenCheckServices {
    QString tokenApiHost;
    QString tokenApiKey;
    QString explorerHost;
    QString explorerKey;
};

class EVM {
public:
    virtual ~EVM() = default;

    // A new service on every call; the implementation holds the chain registry.
    virtual std::unique_ptr<WalletService> createEVMChainWalletService(WalletType type,
                                                                       bool walletPasswordDirectInput) = 0;

    // Chain registry and selection.
    virtual std::optional<int> getSelectedChainId(WalletBase& wallet) = 0;    // soft
    virtual std::optional<ChainInfo> getCurrentChain(WalletBase& wallet) = 0; // soft
    virtual QCoro::Task<void> selectChain(WalletBase& wallet, int chainId,
                                          std::shared_ptr<Node> node) = 0; // soft
    virtual QList<ChainInfo> getAllChains() = 0;
    virtual std::optional<ChainInfo> getChainInfoByChainId(int chainId) = 0;
    virtual int getChainIdByWalletType(WalletType type) = 0; // 1 for a type without a record
    virtual std::optional<WalletType> getWalletTypeByChainId(int chainId) = 0;
    virtual std::optional<int> getChainIdByTag(const QString& tag) = 0;
    virtual std::optional<int> getChainIdByTitle(const QString& title) = 0;
    virtual QString getChainNameByChainId(int chainId) = 0;        // "eth" when unknown
    virtual QString getChainNameByWalletType(WalletType type) = 0; // "eth" when unknown
    virtual QString getTokenNameByWalletType(WalletType type) = 0; // "ETH" when unknown
    virtual QString getCaip2ByChainId(int chainId) = 0;            // "eip155:1" when unknown
    virtual std::optional<QString> getExplorerUrlForChainId(int chainId) = 0;
    virtual std::optional<QString> getMoralisChainName(WalletBase& wallet) = 0;

    // Keys and address.
    virtual QString getPublicKey(WalletBase& wallet) = 0;
    virtual QString getPrivateKey(WalletBase& wallet) = 0; // empty for hardware credentials
    virtual QString getAddress(WalletBase& wallet) = 0;

    // Tokens.
    virtual QStringList getDefaultTokenContractAddresses(WalletBase& wallet) = 0;
    virtual QStringList getDefaultTokenSymbols(WalletBase& wallet) = 0;
    // The built-in default tokens of a chain (1, 56, 137, 4663, 8453, 42161) in their fixed order;
    // empty for any other chain.
    virtual QList<std::shared_ptr<Erc20Token>> getDefaultTokensByChainId(int chainId) = 0;
    virtual bool isTokenAlreadyAdded(WalletBase& wallet, const QString& contractAddress) = 0;
    virtual QCoro::Task<std::shared_ptr<Erc20Token>> getErc20Token(WalletBase& wallet,
                                                                   QString contractAddress) = 0;
    // The tokens of the wallet on its selected chain, enabled or not. Soft: empty for a foreign wallet.
    virtual QList<std::shared_ptr<Erc20Token>> walletTokens(WalletBase& wallet) = 0;
    // Saves the token for the wallet's selected chain and reads its balance when it is enabled (a failed
    // read passes on and nothing is stored), or drops its balance when it is not.
    virtual QCoro::Task<void> addErc20Token(WalletBase& wallet, std::shared_ptr<const Erc20Token> token) = 0;
    // The token's row, balance and history rows go.
    virtual QCoro::Task<void> deleteErc20Token(WalletBase& wallet, std::shared_ptr<const Erc20Token> token) = 0;
    // The history rows of the token's symbol go, and the history file is written again.
    virtual QCoro::Task<void> removeTokenTransactionsInHistory(WalletBase& wallet,
                                                               std::shared_ptr<const Erc20Token> token) = 0;
    virtual EvmTokenCheckServices tokenCheckServices() = 0;
    // A token's USD price as the fiat price service gives it; none when it has none. May throw.
    using TokenUsdPrice = std::function<QCoro::Task<std::optional<double>>(CryptoCurrency::Ptr token)>;
    // Adds the tokens the token-index service reports for the wallet, each marked and switched on or off
    // by the service's and the fiat service's prices (`usdPrice` may be empty: no fiat price).
    // Soft; never fails.
    virtual QCoro::Task<void> discoverAndAddWalletTokens(WalletBase& wallet, TokenUsdPrice usdPrice) = 0;
    // The native currency when no token of the wallet matches.
    virtual CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet,
                                                   const TransactionInfo& transaction) = 0;
    virtual bool isUSDT0Token(WalletBase& wallet, const CryptoCurrency& currency) = 0;

    // Credentials and transactions.
    virtual std::shared_ptr<WalletCredentials>
    createEVMNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                  std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createEVMRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                              std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createEVMRestoreWalletFromPrivateKey(QString name, QString password, QString privateKey) = 0;
    virtual std::shared_ptr<TransactionCredentials>
    createEVMTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency,
                                    const TransactionPriority* priority, bool useBlinkProtection) = 0;
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    createTokenApproval(WalletBase& wallet, Money amount, QString spender,
                        const TransactionPriority* priority, bool useBlinkProtection) = 0;
    // The wallet's ERC-20 allowance for the spender on its selected chain; none when it cannot be read.
    virtual QCoro::Task<std::optional<BigInt>> getAllowance(WalletBase& wallet, QString contractAddress,
                                                            QString spender) = 0;
    // True when the allowance is below the amount (base units) or cannot be read; false for the native
    // coin's placeholder addresses and an amount of 0 or less.
    virtual QCoro::Task<bool> isApprovalRequired(WalletBase& wallet, QString contractAddress, QString spender,
                                                 BigInt amount) = 0;
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    createRawCallDataTransaction(WalletBase& wallet, QString to, QString dataHex, Money value,
                                 const TransactionPriority* priority,
                                 std::optional<QString> sourceTokenAddress,
                                 std::optional<BigInt> sourceTokenAmount, bool useBlinkProtection = true) = 0;
    // The entry the send flow adds to the history right after a send: always outgoing and pending.
    virtual std::shared_ptr<TransactionInfo> getTransactionInfo(Money amount, int chainId,
                                                                std::optional<QString> contractAddress,
                                                                QDateTime date, Money fee, QString id,
                                                                QString tokenSymbol) = 0;
    // Null when there is no receipt, no client, or the call fails.
    virtual QCoro::Task<std::optional<bool>> getTransactionReceipt(WalletBase& wallet, QString txHash) = 0;
    // One raw JSON-RPC call through the wallet's node connection: its "result", or the node's error
    // answer as the engine's error. None while the wallet has no connection (a proxy without one of its
    // own has none); the call keeps the connection it was made with.
    using NodeCall = std::function<QCoro::Task<QJsonValue>(QString method, QJsonArray params)>;
    virtual std::optional<NodeCall> getWeb3Client(WalletBase& wallet) {
        (void)wallet;
        return std::nullopt;
    }
    virtual bool historyHasMore(WalletBase& wallet) = 0;
    virtual EvmHistoryStatus historyStatus(WalletBase& wallet) = 0;
    // The chain's history provider was switched: on fetches the history again and restarts its updates.
    virtual void updateScanProviderUsageState(WalletBase& wallet, bool enabled) = 0;
    // Soft; null for another wallet or when the engine gets no quote from its node.
    virtual QCoro::Task<std::optional<EvmWalletConnectFeeQuote>>
    getWCBufferedFeeQuote(WalletBase& wallet, const TransactionPriority& priority) = 0;
    // The send screens' fee estimates: refreshed for a priority (null: a chain without priorities),
    // then read as decimal wei of a native transfer and of a token transfer; null until estimated.
    virtual QCoro::Task<void> updateEstimatedFeesParams(WalletBase& wallet,
                                                        const TransactionPriority* priority) = 0;
    virtual std::optional<QString> nativeTxEstimatedFee(WalletBase& wallet) = 0;
    virtual std::optional<QString> erc20TxEstimatedFee(WalletBase& wallet) = 0;

    // dEuro savings: an EVM wallet on Ethereum only; null for any other wallet or chain. A null
    // priority is the medium one.
    virtual QCoro::Task<std::optional<BigInt>> getDEuroSavingsBalance(WalletBase& wallet) = 0;
    virtual QCoro::Task<std::optional<BigInt>> getDEuroSavingsV1Balance(WalletBase& wallet) = 0;
    virtual QCoro::Task<std::optional<BigInt>> getDEuroAccruedInterest(WalletBase& wallet) = 0;
    virtual QCoro::Task<std::optional<BigInt>> getDEuroSavingsApproved(WalletBase& wallet) = 0;
    virtual QCoro::Task<std::optional<BigInt>> getDEuroInterestRate(WalletBase& wallet) = 0; // per million
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    enableDEuroSaving(WalletBase& wallet, const TransactionPriority* priority) = 0;
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    addDEuroSaving(WalletBase& wallet, BigInt amount, const TransactionPriority* priority) = 0;
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    removeDEuroSaving(WalletBase& wallet, BigInt amount, const TransactionPriority* priority) = 0;
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    reinvestDEuroInterest(WalletBase& wallet, const TransactionPriority* priority) = 0;
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    withdrawDEuroSavingV1(WalletBase& wallet, const TransactionPriority* priority) = 0;

    // USDT0 across chains. The registered chains with USDT0 other than the selected one, in registry
    // order; empty for a foreign wallet.
    virtual QList<ChainInfo> getUSDT0DestinationChains(WalletBase& wallet) = 0;
    // StateError "Wallet not connected" without a node connection.
    virtual QCoro::Task<BridgeQuote> quoteUSDT0Transfer(WalletBase& wallet, BigInt amount,
                                                        int destinationChainId, QString recipient,
                                                        int sourceChainId) = 0;
    // The signed transfer, not yet sent: committing it broadcasts it (it goes at the medium priority
    // whatever is given); from Ethereum a missing allowance is approved and mined first.
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>> executeUSDT0Transfer(
        WalletBase& wallet, BigInt amount, int destinationChainId, const TransactionPriority* priority,
        BridgeQuote quote, QString recipient, int sourceChainId, std::shared_ptr<const Erc20Token> token,
        bool useBlinkProtection) = 0;

    // Hardware signers: credentials of a chosen device account, the discovery services, and the
    // binding of a service's device to a hardware wallet's signer.
    virtual std::shared_ptr<WalletCredentials>
    createEVMHardwareWalletCredentials(const HardwareAccountData& account, QString name) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) = 0;
    // ProxyTypeError for a wallet whose signer is not of the service's device.
    virtual void setHardwareWalletService(WalletBase& wallet,
                                          std::shared_ptr<HardwareWalletService> service) = 0;
};

} // namespace qv
