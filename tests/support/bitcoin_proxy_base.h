#pragma once
// The Bitcoin proxy for test doubles: every operation fails with UnimplementedError, so a double
// overrides only what its test reaches.

#include "core/qova_exception.h"
#include "proxies/bitcoin/bitcoin.h"

namespace qv::test {

class UnusedBitcoinProxy : public Bitcoin {
public:
    std::unique_ptr<WalletService> createBitcoinWalletService(std::shared_ptr<qvbox::Box>,
                                                              std::shared_ptr<qvbox::Box>, bool) override {
        unused("createBitcoinWalletService");
    }
    std::unique_ptr<WalletService> createLitecoinWalletService(std::shared_ptr<qvbox::Box>, bool) override {
        unused("createLitecoinWalletService");
    }
    std::shared_ptr<WalletCredentials> createBitcoinNewWalletCredentials(std::optional<QString>, QString,
                                                                         std::optional<QString>,
                                                                         QString) override {
        unused("createBitcoinNewWalletCredentials");
    }
    std::shared_ptr<WalletCredentials> createBitcoinRestoreWalletFromSeedCredentials(QString, DerivationType,
                                                                                     QString, QString,
                                                                                     std::optional<QString>,
                                                                                     QString) override {
        unused("createBitcoinRestoreWalletFromSeedCredentials");
    }
    std::shared_ptr<WalletCredentials> createBitcoinWalletFromKeys(std::optional<HardwareWalletType>, QString,
                                                                   QString, QString) override {
        unused("createBitcoinWalletFromKeys");
    }
    std::shared_ptr<WalletCredentials> createLitecoinWalletFromKeys(std::optional<HardwareWalletType>,
                                                                    QString, QString, QString, QString,
                                                                    QString) override {
        unused("createLitecoinWalletFromKeys");
    }
    std::shared_ptr<WalletCredentials> createBitcoinHardwareWalletCredentials(const HardwareAccountData&,
                                                                              QString) override {
        unused("createBitcoinHardwareWalletCredentials");
    }
    std::shared_ptr<TransactionCredentials>
    createBitcoinTransactionCredentials(const SendOutputs&, UnspentCoinType, std::optional<int>,
                                        const TransactionPriority&, std::optional<QString>) override {
        unused("createBitcoinTransactionCredentials");
    }
    int getFeeRate(WalletBase&, const TransactionPriority&) override { unused("getFeeRate"); }
    int getMaxCustomFeeRate(WalletBase&) override { unused("getMaxCustomFeeRate"); }
    qint64 getFeeAmountForPriority(WalletBase&, const TransactionPriority&, int, int) override {
        unused("getFeeAmountForPriority");
    }
    qint64 feeAmountWithFeeRate(WalletBase&, int, int, int) override { unused("feeAmountWithFeeRate"); }
    qint64 getEstimatedFeeWithFeeRate(WalletBase&, int, qint64) override {
        unused("getEstimatedFeeWithFeeRate");
    }
    QString bitcoinTransactionPriorityWithLabel(const TransactionPriority&, int,
                                                std::optional<int>) override {
        unused("bitcoinTransactionPriorityWithLabel");
    }
    QCoro::Task<void> updateFeeRates(WalletBase&) override { unused("updateFeeRates"); }
    QCoro::Task<Money> estimateFakeSendAllTxAmount(WalletBase&, const TransactionPriority&,
                                                   std::optional<UnspentCoinType>) override {
        unused("estimateFakeSendAllTxAmount");
    }
    QCoro::Task<std::optional<QString>> canReplaceByFee(WalletBase&, TransactionInfo&) override {
        unused("canReplaceByFee");
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> replaceByFee(WalletBase&, QString, QString) override {
        unused("replaceByFee");
    }
    QCoro::Task<bool> isChangeSufficientForFee(WalletBase&, QString, QString) override {
        unused("isChangeSufficientForFee");
    }
    int transactionVSize(const QString&) override { unused("transactionVSize"); }
    const SendOutputs& updateOutputs(PendingTransaction&, const SendOutputs&) override {
        unused("updateOutputs");
    }
    QCoro::Task<void> commitPsbtUR(WalletBase&, QStringList) override { unused("commitPsbtUR"); }
    ReceivePageOption getSelectedAddressType(WalletBase&) override { unused("getSelectedAddressType"); }
    QString getBitcoinAddressType(const ReceivePageOption&) override { unused("getBitcoinAddressType"); }
    bool addressDecodesOnNetwork(const QString&, const QString&) override {
        unused("addressDecodesOnNetwork");
    }
    std::optional<QString> addressOfOutputScript(const QByteArray&, const QString&) override {
        unused("addressOfOutputScript");
    }
    QCoro::Task<void> setAddressType(WalletBase&, QString) override { unused("setAddressType"); }
    bool hasSelectedSilentPayments(WalletBase&) override { unused("hasSelectedSilentPayments"); }
    bool hasSelectedLightning(WalletBase&) override { unused("hasSelectedLightning"); }
    QCoro::Task<QString> generateNewAddress(WalletBase&, QString) override { unused("generateNewAddress"); }
    QCoro::Task<void> updateAddress(WalletBase&, QString, QString) override { unused("updateAddress"); }
    QList<ElectrumSubAddress> getSubAddresses(WalletBase&) override { unused("getSubAddresses"); }
    std::optional<QString> getUnusedSegwitAddress(WalletBase&) override { unused("getUnusedSegwitAddress"); }
    QString getNetworkName(WalletBase&) override { unused("getNetworkName"); }
    QCoro::Task<Account> getCurrentAccount(WalletBase&) override { unused("getCurrentAccount"); }
    QCoro::Task<void> setCurrentAccount(WalletBase&, int) override { unused("setCurrentAccount"); }
    Money balanceForAccount(WalletBase&, int) override { unused("balanceForAccount"); }
    std::map<int, Balance> accountBalancesSnapshot(WalletBase&) override {
        unused("accountBalancesSnapshot");
    }
    std::vector<std::shared_ptr<TransactionInfo>> currentAccountBitcoinTransactions(WalletBase&) override {
        unused("currentAccountBitcoinTransactions");
    }
    std::vector<std::shared_ptr<Unspent>> getUnspents(WalletBase&, UnspentCoinType) override {
        unused("getUnspents");
    }
    QCoro::Task<void> updateUnspents(WalletBase&) override { unused("updateUnspents"); }
    QList<QPair<QString, QString>> getWalletKeys(WalletBase&) override { unused("getWalletKeys"); }
    QList<QPair<QString, QString>> getSilentPaymentKeys(WalletBase&) override {
        unused("getSilentPaymentKeys");
    }
    void stopPayjoinSessions(WalletBase&) override { unused("stopPayjoinSessions"); }
    void resumePayjoinSessions(WalletBase&) override { unused("resumePayjoinSessions"); }
    void updatePayjoinState(WalletBase&, bool) override { unused("updatePayjoinState"); }
    bool isPayjoinAvailable(WalletBase&) override { unused("isPayjoinAvailable"); }
    QString getPayjoinEndpoint(WalletBase&) override { unused("getPayjoinEndpoint"); }
    bool isLightningAvailable() override { unused("isLightningAvailable"); }
    bool useLightning(WalletBase&) override { unused("useLightning"); }
    void updateUseLightning(WalletBase&, bool) override { unused("updateUseLightning"); }
    QCoro::Task<std::optional<QString>> getLightningInvoice(WalletBase&, BigInt) override {
        unused("getLightningInvoice");
    }
    QCoro::Task<std::optional<QString>> getLightningUsername(WalletBase&) override {
        unused("getLightningUsername");
    }
    QCoro::Task<void> setLightningUsername(WalletBase&, QString) override { unused("setLightningUsername"); }
    QCoro::Task<std::optional<QString>> getUnusedSpakDepositAddress(WalletBase&) override {
        unused("getUnusedSpakDepositAddress");
    }
    std::optional<QString> getSparkSdkError(std::exception_ptr) override { unused("getSparkSdkError"); }
    bool getMwebEnabled(WalletBase&) override { unused("getMwebEnabled"); }
    QCoro::Task<void> setMwebEnabled(WalletBase&, bool) override { unused("setMwebEnabled"); }
    std::optional<QString> getUnusedMwebAddress(WalletBase&) override { unused("getUnusedMwebAddress"); }
    std::optional<QString> getMwebUnavailableReason() override { unused("getMwebUnavailableReason"); }
    bool txIsMweb(TransactionInfo&) override { unused("txIsMweb"); }
    bool isReceivedSilentPayment(const TransactionInfo&) override { unused("isReceivedSilentPayment"); }
    bool getIsAlwaysScanningSP(WalletBase&) override { unused("getIsAlwaysScanningSP"); }
    QCoro::Task<void> setIsAlwaysScanningSP(WalletBase&, bool) override { unused("setIsAlwaysScanningSP"); }
    QCoro::Task<void> setScanningActive(WalletBase&, bool) override { unused("setScanningActive"); }
    bool silentPaymentsScanningActive(WalletBase&) override { unused("silentPaymentsScanningActive"); }
    QCoro::Task<bool> getNodeIsElectrsSPEnabled(WalletBase&) override { unused("getNodeIsElectrsSPEnabled"); }
    QList<ElectrumSubAddress> getSilentPaymentAddresses(WalletBase&) override {
        unused("getSilentPaymentAddresses");
    }
    QList<ElectrumSubAddress> getSilentPaymentReceivedAddresses(WalletBase&) override {
        unused("getSilentPaymentReceivedAddresses");
    }
    std::optional<QStringList> getTransactionAddresses(WalletBase&, TransactionInfo&) override {
        unused("getTransactionAddresses");
    }
    QCoro::Task<void> rescan(WalletBase&, bool, int) override { unused("rescan"); }
    std::shared_ptr<HardwareWalletService>
    getBitcoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection>) override {
        unused("getBitcoinLedgerHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService>
    getLitecoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection>) override {
        unused("getLitecoinLedgerHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService> getBitcoinTrezorHardwareWalletService(std::shared_ptr<TrezorBitcoin>) override {
        unused("getBitcoinTrezorHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService>
    getLitecoinTrezorHardwareWalletService(std::shared_ptr<TrezorConnect>) override {
        unused("getLitecoinTrezorHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService> getBitcoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager>) override {
        unused("getBitcoinBitboxHardwareWalletService");
    }
    std::shared_ptr<HardwareWalletService>
    getLitecoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager>) override {
        unused("getLitecoinBitboxHardwareWalletService");
    }
    void setHardwareWalletService(WalletBase&, std::shared_ptr<HardwareWalletService>) override {
        unused("setHardwareWalletService");
    }
    bool checkIfMempoolAPIIsEnabled(WalletBase&) override { unused("checkIfMempoolAPIIsEnabled"); }
    QCoro::Task<qint64> getHeightByDate(std::optional<bool>, QDateTime) override {
        unused("getHeightByDate");
    }
    QList<DerivationType> compareDerivationMethods(const QString&) override {
        unused("compareDerivationMethods");
    }
    ProxyDerivationTable getElectrumDerivations() override { unused("getElectrumDerivations"); }
    QCoro::Task<QList<DerivationInfo>> getDerivationsFromMnemonic(QString, Node,
                                                                  std::optional<QString>) override {
        unused("getDerivationsFromMnemonic");
    }

protected:
    [[noreturn]] static void unused(const char* operation) {
        throw UnimplementedError(
            QStringLiteral("%1 is not part of this double").arg(QLatin1String(operation)));
    }
};

} // namespace qv::test
