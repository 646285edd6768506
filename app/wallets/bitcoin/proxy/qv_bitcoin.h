#pragma once
// The Bitcoin family's proxy over the Electrum engine: the one place outside the engine that names its
// classes. Stateless; every call works on the wallet it is given.

#include "proxies/bitcoin/bitcoin.h"

#include <boxstore/box.h>

#include <functional>

namespace qv {

class QVBitcoin : public Bitcoin {
public:
    // Where the Litecoin wallets' MWEB output boxes live: the application's box store once it is open.
    using BoxStoreSource = std::function<std::shared_ptr<qvbox::BoxStore>()>;
    explicit QVBitcoin(BoxStoreSource boxStore = {}) : m_boxStore(std::move(boxStore)) {}

    std::unique_ptr<WalletService> createBitcoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                                              std::shared_ptr<qvbox::Box> payjoinSessions,
                                                              bool walletPasswordDirectInput) override;
    std::unique_ptr<WalletService> createLitecoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                                               bool walletPasswordDirectInput) override;

    std::shared_ptr<WalletCredentials> createBitcoinNewWalletCredentials(std::optional<QString> mnemonic,
                                                                         QString name,
                                                                         std::optional<QString> passphrase,
                                                                         QString password) override;
    std::shared_ptr<WalletCredentials> createBitcoinRestoreWalletFromSeedCredentials(
        QString derivationPath, DerivationType derivationType, QString mnemonic, QString name,
        std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials>
    createBitcoinWalletFromKeys(std::optional<HardwareWalletType> hardwareWalletType, QString name,
                                QString password, QString xpub) override;
    std::shared_ptr<WalletCredentials>
    createLitecoinWalletFromKeys(std::optional<HardwareWalletType> hardwareWalletType, QString name,
                                 QString password, QString scanSecret, QString spendPubkey,
                                 QString xpub) override;
    std::shared_ptr<WalletCredentials>
    createBitcoinHardwareWalletCredentials(const HardwareAccountData& accountData, QString name) override;

    std::shared_ptr<TransactionCredentials>
    createBitcoinTransactionCredentials(const SendOutputs& outputs, UnspentCoinType coinTypeToSpendFrom,
                                        std::optional<int> customFeeRate, const TransactionPriority& priority,
                                        std::optional<QString> payjoinUri) override;
    int getFeeRate(WalletBase& wallet, const TransactionPriority& priority) override;
    int getMaxCustomFeeRate(WalletBase& wallet) override;
    qint64 getFeeAmountForPriority(WalletBase& wallet, const TransactionPriority& priority, int inputsCount,
                                   int outputsCount) override;
    qint64 feeAmountWithFeeRate(WalletBase& wallet, int feeRate, int inputsCount, int outputsCount) override;
    qint64 getEstimatedFeeWithFeeRate(WalletBase& wallet, int feeRate, qint64 amount) override;
    QString bitcoinTransactionPriorityWithLabel(const TransactionPriority& priority, int rate,
                                                std::optional<int> customRate) override;
    QCoro::Task<void> updateFeeRates(WalletBase& wallet) override;
    QCoro::Task<Money>
    estimateFakeSendAllTxAmount(WalletBase& wallet, const TransactionPriority& priority,
                                std::optional<UnspentCoinType> coinTypeToSpendFrom) override;

    QCoro::Task<std::optional<QString>> canReplaceByFee(WalletBase& wallet, TransactionInfo& tx) override;
    QCoro::Task<std::shared_ptr<PendingTransaction>> replaceByFee(WalletBase& wallet, QString transactionId,
                                                                  QString newFee) override;
    QCoro::Task<bool> isChangeSufficientForFee(WalletBase& wallet, QString transactionId,
                                               QString newFee) override;
    int transactionVSize(const QString& rawTransactionHex) override;
    const SendOutputs& updateOutputs(PendingTransaction& pendingTransaction,
                                     const SendOutputs& outputs) override;
    QCoro::Task<void> commitPsbtUR(WalletBase& wallet, QStringList urParts) override;

    ReceivePageOption getSelectedAddressType(WalletBase& wallet) override;
    QString getBitcoinAddressType(const ReceivePageOption& option) override;
    QCoro::Task<void> setAddressType(WalletBase& wallet, QString addressType) override;
    bool hasSelectedSilentPayments(WalletBase& wallet) override;
    bool hasSelectedLightning(WalletBase& wallet) override;
    QCoro::Task<QString> generateNewAddress(WalletBase& wallet, QString label) override;
    QCoro::Task<void> updateAddress(WalletBase& wallet, QString address, QString label) override;
    QList<ElectrumSubAddress> getSubAddresses(WalletBase& wallet) override;
    std::optional<QString> getUnusedSegwitAddress(WalletBase& wallet) override;
    QString getNetworkName(WalletBase& wallet) override;
    bool addressDecodesOnNetwork(const QString& address, const QString& networkName) override;
    std::optional<QString> addressOfOutputScript(const QByteArray& script,
                                                 const QString& networkName) override;

    QCoro::Task<Account> getCurrentAccount(WalletBase& wallet) override;
    QCoro::Task<void> setCurrentAccount(WalletBase& wallet, int accountIndex) override;
    Money balanceForAccount(WalletBase& wallet, int accountIndex) override;
    std::map<int, Balance> accountBalancesSnapshot(WalletBase& wallet) override;
    std::vector<std::shared_ptr<TransactionInfo>>
    currentAccountBitcoinTransactions(WalletBase& wallet) override;

    std::vector<std::shared_ptr<Unspent>> getUnspents(WalletBase& wallet, UnspentCoinType coinType) override;
    QCoro::Task<void> updateUnspents(WalletBase& wallet) override;

    QList<QPair<QString, QString>> getWalletKeys(WalletBase& wallet) override;
    QList<QPair<QString, QString>> getSilentPaymentKeys(WalletBase& wallet) override;

    void stopPayjoinSessions(WalletBase& wallet) override;
    void resumePayjoinSessions(WalletBase& wallet) override;
    void updatePayjoinState(WalletBase& wallet, bool enabled) override;
    bool isPayjoinAvailable(WalletBase& wallet) override;
    QString getPayjoinEndpoint(WalletBase& wallet) override;

    bool isLightningAvailable() override;
    bool useLightning(WalletBase& wallet) override;
    void updateUseLightning(WalletBase& wallet, bool value) override;
    QCoro::Task<std::optional<QString>> getLightningInvoice(WalletBase& wallet, BigInt amountSat) override;
    QCoro::Task<std::optional<QString>> getLightningUsername(WalletBase& wallet) override;
    QCoro::Task<void> setLightningUsername(WalletBase& wallet, QString username) override;
    QCoro::Task<std::optional<QString>> getUnusedSpakDepositAddress(WalletBase& wallet) override;
    std::optional<QString> getSparkSdkError(std::exception_ptr error) override;

    bool getMwebEnabled(WalletBase& wallet) override;
    QCoro::Task<void> setMwebEnabled(WalletBase& wallet, bool enabled) override;
    std::optional<QString> getUnusedMwebAddress(WalletBase& wallet) override;
    std::optional<QString> getMwebUnavailableReason() override;
    bool txIsMweb(TransactionInfo& tx) override;
    bool isReceivedSilentPayment(const TransactionInfo& tx) override;

    bool getIsAlwaysScanningSP(WalletBase& wallet) override;
    QCoro::Task<void> setIsAlwaysScanningSP(WalletBase& wallet, bool value) override;
    QCoro::Task<void> setScanningActive(WalletBase& wallet, bool active) override;
    bool silentPaymentsScanningActive(WalletBase& wallet) override;
    QCoro::Task<bool> getNodeIsElectrsSPEnabled(WalletBase& wallet) override;
    QList<ElectrumSubAddress> getSilentPaymentAddresses(WalletBase& wallet) override;
    QList<ElectrumSubAddress> getSilentPaymentReceivedAddresses(WalletBase& wallet) override;
    std::optional<QStringList> getTransactionAddresses(WalletBase& wallet, TransactionInfo& tx) override;
    QCoro::Task<void> rescan(WalletBase& wallet, bool doSingleScan, int height) override;

    std::shared_ptr<HardwareWalletService>
    getBitcoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) override;
    std::shared_ptr<HardwareWalletService>
    getLitecoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) override;
    std::shared_ptr<HardwareWalletService>
    getBitcoinTrezorHardwareWalletService(std::shared_ptr<TrezorBitcoin> client) override;
    std::shared_ptr<HardwareWalletService>
    getLitecoinTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) override;
    std::shared_ptr<HardwareWalletService>
    getBitcoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) override;
    std::shared_ptr<HardwareWalletService>
    getLitecoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) override;
    void setHardwareWalletService(WalletBase& wallet,
                                  std::shared_ptr<HardwareWalletService> service) override;
    bool checkIfMempoolAPIIsEnabled(WalletBase& wallet) override;
    QCoro::Task<qint64> getHeightByDate(std::optional<bool> mempoolAPIEnabled, QDateTime date) override;

    QList<DerivationType> compareDerivationMethods(const QString& mnemonic) override;
    ProxyDerivationTable getElectrumDerivations() override;
    QCoro::Task<QList<DerivationInfo>> getDerivationsFromMnemonic(QString mnemonic, Node node,
                                                                  std::optional<QString> passphrase) override;

    // Where the heights of getHeightByDate come from when the mempool service is asked; tests point it
    // at a local server.
    static QUrl& heightExplorer();

private:
    BoxStoreSource m_boxStore;
};

} // namespace qv
