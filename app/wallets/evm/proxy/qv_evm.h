#pragma once
// The EVM proxy over the EVM engine: chains, keys, tokens and their discovery, credentials, approvals, raw
// calls, receipts, history state, the WalletConnect quote, dEuro savings, USDT0 transfers and the binding
// of device signers.

#include "proxies/evm/evm.h"

namespace qv {

class QVEVM final : public EVM {
public:
    std::unique_ptr<WalletService> createEVMChainWalletService(WalletType type,
                                                               bool walletPasswordDirectInput) override;

    std::optional<int> getSelectedChainId(WalletBase& wallet) override;
    std::optional<ChainInfo> getCurrentChain(WalletBase& wallet) override;
    QCoro::Task<void> selectChain(WalletBase& wallet, int chainId, std::shared_ptr<Node> node) override;
    QList<ChainInfo> getAllChains() override;
    std::optional<ChainInfo> getChainInfoByChainId(int chainId) override;
    int getChainIdByWalletType(WalletType type) override;
    std::optional<WalletType> getWalletTypeByChainId(int chainId) override;
    std::optional<int> getChainIdByTag(const QString& tag) override;
    std::optional<int> getChainIdByTitle(const QString& title) override;
    QString getChainNameByChainId(int chainId) override;
    QString getChainNameByWalletType(WalletType type) override;
    QString getTokenNameByWalletType(WalletType type) override;
    QString getCaip2ByChainId(int chainId) override;
    std::optional<QString> getExplorerUrlForChainId(int chainId) override;
    std::optional<QString> getMoralisChainName(WalletBase& wallet) override;

    QString getPublicKey(WalletBase& wallet) override;
    QString getPrivateKey(WalletBase& wallet) override;
    QString getAddress(WalletBase& wallet) override;

    QStringList getDefaultTokenContractAddresses(WalletBase& wallet) override;
    QStringList getDefaultTokenSymbols(WalletBase& wallet) override;
    QList<std::shared_ptr<Erc20Token>> getDefaultTokensByChainId(int chainId) override;
    bool isTokenAlreadyAdded(WalletBase& wallet, const QString& contractAddress) override;
    QCoro::Task<std::shared_ptr<Erc20Token>> getErc20Token(WalletBase& wallet,
                                                           QString contractAddress) override;
    QList<std::shared_ptr<Erc20Token>> walletTokens(WalletBase& wallet) override;
    QCoro::Task<void> addErc20Token(WalletBase& wallet, std::shared_ptr<const Erc20Token> token) override;
    QCoro::Task<void> deleteErc20Token(WalletBase& wallet, std::shared_ptr<const Erc20Token> token) override;
    QCoro::Task<void> removeTokenTransactionsInHistory(WalletBase& wallet,
                                                       std::shared_ptr<const Erc20Token> token) override;
    EvmTokenCheckServices tokenCheckServices() override;
    QCoro::Task<void> discoverAndAddWalletTokens(WalletBase& wallet, TokenUsdPrice usdPrice) override;
    CryptoCurrency::Ptr assetOfTransaction(WalletBase& wallet, const TransactionInfo& transaction) override;
    bool isUSDT0Token(WalletBase& wallet, const CryptoCurrency& currency) override;

    std::shared_ptr<WalletCredentials> createEVMNewWalletCredentials(std::optional<QString> mnemonic,
                                                                     QString name,
                                                                     std::optional<QString> passphrase,
                                                                     QString password) override;
    std::shared_ptr<WalletCredentials>
    createEVMRestoreWalletFromSeedCredentials(QString mnemonic, QString name,
                                              std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials> createEVMRestoreWalletFromPrivateKey(QString name, QString password,
                                                                            QString privateKey) override;
    std::shared_ptr<TransactionCredentials>
    createEVMTransactionCredentials(const SendOutputs& outputs, CryptoCurrency::Ptr currency,
                                    const TransactionPriority* priority, bool useBlinkProtection) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>> createTokenApproval(WalletBase& wallet, Money amount,
                                                                         QString spender,
                                                                         const TransactionPriority* priority,
                                                                         bool useBlinkProtection) override;
    QCoro::Task<std::optional<BigInt>> getAllowance(WalletBase& wallet, QString contractAddress,
                                                    QString spender) override;
    QCoro::Task<bool> isApprovalRequired(WalletBase& wallet, QString contractAddress, QString spender,
                                         BigInt amount) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>> createRawCallDataTransaction(
        WalletBase& wallet, QString to, QString dataHex, Money value, const TransactionPriority* priority,
        std::optional<QString> sourceTokenAddress, std::optional<BigInt> sourceTokenAmount,
        bool useBlinkProtection = true) override;
    std::shared_ptr<TransactionInfo> getTransactionInfo(Money amount, int chainId,
                                                        std::optional<QString> contractAddress,
                                                        QDateTime date, Money fee, QString id,
                                                        QString tokenSymbol) override;
    QCoro::Task<std::optional<bool>> getTransactionReceipt(WalletBase& wallet, QString txHash) override;
    std::optional<NodeCall> getWeb3Client(WalletBase& wallet) override;
    bool historyHasMore(WalletBase& wallet) override;
    EvmHistoryStatus historyStatus(WalletBase& wallet) override;
    void updateScanProviderUsageState(WalletBase& wallet, bool enabled) override;
    QCoro::Task<std::optional<EvmWalletConnectFeeQuote>>
    getWCBufferedFeeQuote(WalletBase& wallet, const TransactionPriority& priority) override;
    QCoro::Task<void> updateEstimatedFeesParams(WalletBase& wallet,
                                                const TransactionPriority* priority) override;
    std::optional<QString> nativeTxEstimatedFee(WalletBase& wallet) override;
    std::optional<QString> erc20TxEstimatedFee(WalletBase& wallet) override;

    QCoro::Task<std::optional<BigInt>> getDEuroSavingsBalance(WalletBase& wallet) override;
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsV1Balance(WalletBase& wallet) override;
    QCoro::Task<std::optional<BigInt>> getDEuroAccruedInterest(WalletBase& wallet) override;
    QCoro::Task<std::optional<BigInt>> getDEuroSavingsApproved(WalletBase& wallet) override;
    QCoro::Task<std::optional<BigInt>> getDEuroInterestRate(WalletBase& wallet) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    enableDEuroSaving(WalletBase& wallet, const TransactionPriority* priority) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    addDEuroSaving(WalletBase& wallet, BigInt amount, const TransactionPriority* priority) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    removeDEuroSaving(WalletBase& wallet, BigInt amount, const TransactionPriority* priority) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    reinvestDEuroInterest(WalletBase& wallet, const TransactionPriority* priority) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    withdrawDEuroSavingV1(WalletBase& wallet, const TransactionPriority* priority) override;

    QList<ChainInfo> getUSDT0DestinationChains(WalletBase& wallet) override;
    QCoro::Task<BridgeQuote> quoteUSDT0Transfer(WalletBase& wallet, BigInt amount, int destinationChainId,
                                                QString recipient, int sourceChainId) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>>
    executeUSDT0Transfer(WalletBase& wallet, BigInt amount, int destinationChainId,
                         const TransactionPriority* priority, BridgeQuote quote, QString recipient,
                         int sourceChainId, std::shared_ptr<const Erc20Token> token,
                         bool useBlinkProtection) override;

    std::shared_ptr<WalletCredentials> createEVMHardwareWalletCredentials(const HardwareAccountData& account,
                                                                          QString name) override;
    std::shared_ptr<HardwareWalletService>
    getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) override;
    std::shared_ptr<HardwareWalletService>
    getBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) override;
    std::shared_ptr<HardwareWalletService>
    getTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) override;
    void setHardwareWalletService(WalletBase& wallet,
                                  std::shared_ptr<HardwareWalletService> service) override;
};

} // namespace qv
