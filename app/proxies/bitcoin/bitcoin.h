#pragma once

#include "core/derivation_info.h"
#include "core/node.h"
#include "core/unspent.h"
#include "core/wallet_addresses.h"
#include "proxies/proxy_types.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <exception>
#include <map>
#include <utility>

namespace qv {

struct HardwareAccountData;
class HardwareWalletService;
class LedgerConnection;
class TrezorBitcoin;
class TrezorConnect;
class BitboxManager;

// The derivations known for Bitcoin and Litecoin phrases, by derivation type in table order (electrum
// first, then bip39).
using ProxyDerivationTable = QList<std::pair<DerivationType, QList<DerivationInfo>>>;

// The Bitcoin family's proxy: bitcoin and litecoin wallets; the fee operations, the send-all estimate
// and the transaction request also serve bitcoinCash and dogecoin wallets.
//
// Unless an operation says otherwise it takes wallets of the Electrum engine only and fails with a
// ProxyTypeError for any other wallet before touching it; "soft" operations answer their neutral
// result instead. Address types travel as their stored texts ("P2WPKH", "P2SP", "MWEB", ...).
class Bitcoin {
public:
    virtual ~Bitcoin() = default;

    // ---- wallet services: a new one on every call ----
    virtual std::unique_ptr<WalletService>
    createBitcoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                               std::shared_ptr<qvbox::Box> payjoinSessions,
                               bool walletPasswordDirectInput) = 0;
    virtual std::unique_ptr<WalletService>
    createLitecoinWalletService(std::shared_ptr<qvbox::Box> unspentCoinsInfo,
                                bool walletPasswordDirectInput) = 0;

    // ---- create and restore credentials; nothing is validated ----
    // A null mnemonic lets the engine make one.
    virtual std::shared_ptr<WalletCredentials>
    createBitcoinNewWalletCredentials(std::optional<QString> mnemonic, QString name,
                                      std::optional<QString> passphrase, QString password) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createBitcoinRestoreWalletFromSeedCredentials(QString derivationPath, DerivationType derivationType,
                                                  QString mnemonic, QString name,
                                                  std::optional<QString> passphrase, QString password) = 0;
    // xpub, ypub or zpub; the engine converts.
    virtual std::shared_ptr<WalletCredentials>
    createBitcoinWalletFromKeys(std::optional<HardwareWalletType> hardwareWalletType, QString name,
                                QString password, QString xpub) = 0;
    virtual std::shared_ptr<WalletCredentials>
    createLitecoinWalletFromKeys(std::optional<HardwareWalletType> hardwareWalletType, QString name,
                                 QString password, QString scanSecret, QString spendPubkey, QString xpub) = 0;
    // The caller sets the hardware wallet type on the record afterwards.
    virtual std::shared_ptr<WalletCredentials>
    createBitcoinHardwareWalletCredentials(const HardwareAccountData& accountData, QString name) = 0;

    // ---- transaction request, priorities and fees ----
    // The custom rate is kept only for the Custom priority; a priority of another family is a type error.
    virtual std::shared_ptr<TransactionCredentials>
    createBitcoinTransactionCredentials(const SendOutputs& outputs, UnspentCoinType coinTypeToSpendFrom,
                                        std::optional<int> customFeeRate, const TransactionPriority& priority,
                                        std::optional<QString> payjoinUri = std::nullopt) = 0;
    // 0 for a priority the engine does not know.
    virtual int getFeeRate(WalletBase& wallet, const TransactionPriority& priority) = 0;
    // The Fast rate × 10.
    virtual int getMaxCustomFeeRate(WalletBase& wallet) = 0;
    virtual qint64 getFeeAmountForPriority(WalletBase& wallet, const TransactionPriority& priority,
                                           int inputsCount, int outputsCount) = 0;
    virtual qint64 feeAmountWithFeeRate(WalletBase& wallet, int feeRate, int inputsCount,
                                        int outputsCount) = 0;
    // 0 when the sending coins of the current account do not cover the amount.
    virtual qint64 getEstimatedFeeWithFeeRate(WalletBase& wallet, int feeRate, qint64 amount) = 0;
    // No wallet: "Medium (12 sat/byte)" and the like.
    virtual QString bitcoinTransactionPriorityWithLabel(const TransactionPriority& priority, int rate,
                                                        std::optional<int> customRate = std::nullopt) = 0;
    virtual QCoro::Task<void> updateFeeRates(WalletBase& wallet) = 0;
    // The largest amount a send-all could move at the priority; zero of the wallet's currency on any
    // failure, a foreign wallet or priority included.
    virtual QCoro::Task<Money>
    estimateFakeSendAllTxAmount(WalletBase& wallet, const TransactionPriority& priority,
                                std::optional<UnspentCoinType> coinTypeToSpendFrom = std::nullopt) = 0;

    // ---- replace-by-fee, outputs after building, air-gapped commit ----
    // The raw transaction when it can be replaced; null otherwise and on any engine failure.
    virtual QCoro::Task<std::optional<QString>> canReplaceByFee(WalletBase& wallet, TransactionInfo& tx) = 0;
    // The fee text must be an integer (base units); anything else fails before the engine is asked.
    virtual QCoro::Task<std::shared_ptr<PendingTransaction>>
    replaceByFee(WalletBase& wallet, QString transactionId, QString newFee) = 0;
    virtual QCoro::Task<bool> isChangeSufficientForFee(WalletBase& wallet, QString transactionId,
                                                       QString newFee) = 0;
    // The virtual size in bytes of a raw transaction in hexadecimal (its plain size without witness
    // data). Throws for text that is not a transaction.
    virtual int transactionVSize(const QString& rawTransactionHex) = 0;
    // Writes the silent-payment addresses the build derived into the outputs; returns the same list.
    virtual const SendOutputs& updateOutputs(PendingTransaction& pendingTransaction,
                                             const SendOutputs& outputs) = 0;
    virtual QCoro::Task<void> commitPsbtUR(WalletBase& wallet, QStringList urParts) = 0;

    // ---- receive addresses and address types ----
    virtual ReceivePageOption getSelectedAddressType(WalletBase& wallet) = 0;
    // No wallet. Silent Payments, Lightning and Standard give "P2WPKH".
    virtual QString getBitcoinAddressType(const ReceivePageOption& option) = 0;
    // A text that names no address type is a type error.
    virtual QCoro::Task<void> setAddressType(WalletBase& wallet, QString addressType) = 0;
    virtual bool hasSelectedSilentPayments(WalletBase& wallet) = 0;
    virtual bool hasSelectedLightning(WalletBase& wallet) = 0;
    // The address derived.
    virtual QCoro::Task<QString> generateNewAddress(WalletBase& wallet, QString label) = 0;
    virtual QCoro::Task<void> updateAddress(WalletBase& wallet, QString address, QString label) = 0;
    virtual QList<ElectrumSubAddress> getSubAddresses(WalletBase& wallet) = 0;
    // Null when there is none or anything fails.
    virtual std::optional<QString> getUnusedSegwitAddress(WalletBase& wallet) = 0;
    virtual QString getNetworkName(WalletBase& wallet) = 0;
    // No wallet. Whether the text is an address that decodes to an output script on the network of
    // this stored name ("bitcoinMainnet", "bitcoinTestnet", "litecoinMainnet", ...); false for a name
    // no network has.
    virtual bool addressDecodesOnNetwork(const QString& address, const QString& networkName) = 0;
    // No wallet. The address of an output script (P2PKH, P2SH, segwit v0, taproot) on the network of
    // this stored name; none for any other script, a network without that address form, or a name no
    // network has.
    virtual std::optional<QString> addressOfOutputScript(const QByteArray& script,
                                                         const QString& networkName) = 0;

    // ---- accounts and balances ----
    // The balance shows the confirmed amount only.
    virtual QCoro::Task<Account> getCurrentAccount(WalletBase& wallet) = 0;
    virtual QCoro::Task<void> setCurrentAccount(WalletBase& wallet, int accountIndex) = 0;
    // Confirmed plus unconfirmed; zero for an account without an entry.
    virtual Money balanceForAccount(WalletBase& wallet, int accountIndex) = 0;
    virtual std::map<int, Balance> accountBalancesSnapshot(WalletBase& wallet) = 0;
    // The history entries of the current account; every entry when the wallet has no accounts.
    virtual std::vector<std::shared_ptr<TransactionInfo>>
    currentAccountBitcoinTransactions(WalletBase& wallet) = 0;

    // ---- unspent outputs ----
    virtual std::vector<std::shared_ptr<Unspent>> getUnspents(WalletBase& wallet,
                                                              UnspentCoinType coinType) = 0;
    virtual QCoro::Task<void> updateUnspents(WalletBase& wallet) = 0;

    // ---- keys, in their order ----
    // "wif", "privateKey", "publicKey", "xpub", "masterFingerprint".
    virtual QList<QPair<QString, QString>> getWalletKeys(WalletBase& wallet) = 0;
    // Empty without silent-payment keys; else the private and public spend keys, then the view keys, as hex.
    virtual QList<QPair<QString, QString>> getSilentPaymentKeys(WalletBase& wallet) = 0;

    // ---- payjoin ----
    virtual void stopPayjoinSessions(WalletBase& wallet) = 0;
    // Started, not awaited.
    virtual void resumePayjoinSessions(WalletBase& wallet) = 0;
    virtual void updatePayjoinState(WalletBase& wallet, bool enabled) = 0;
    // Soft: false for anything but a Bitcoin wallet.
    virtual bool isPayjoinAvailable(WalletBase& wallet) = 0;
    virtual QString getPayjoinEndpoint(WalletBase& wallet) = 0;

    // ---- Lightning ----
    // No wallet. Whether this build has the payments SDK, serving some Bitcoin network: without it no
    // wallet gets Lightning, so nothing offers it.
    virtual bool isLightningAvailable() = 0;
    // Soft past the Electrum check: false (and no effect) for every Electrum wallet but Bitcoin.
    virtual bool useLightning(WalletBase& wallet) = 0;
    virtual void updateUseLightning(WalletBase& wallet, bool value) = 0;
    virtual QCoro::Task<std::optional<QString>> getLightningInvoice(WalletBase& wallet, BigInt amountSat) = 0;
    virtual QCoro::Task<std::optional<QString>> getLightningUsername(WalletBase& wallet) = 0;
    virtual QCoro::Task<void> setLightningUsername(WalletBase& wallet, QString username) = 0;
    virtual QCoro::Task<std::optional<QString>> getUnusedSpakDepositAddress(WalletBase& wallet) = 0;
    // The message of the payments SDK's single-message errors; null for anything else.
    virtual std::optional<QString> getSparkSdkError(std::exception_ptr error) = 0;

    // ---- MWEB (Litecoin) ----
    virtual bool getMwebEnabled(WalletBase& wallet) = 0;
    // Started, not awaited.
    virtual QCoro::Task<void> setMwebEnabled(WalletBase& wallet, bool enabled) = 0;
    // Null while MWEB is off for the wallet or cannot work in this process.
    virtual std::optional<QString> getUnusedMwebAddress(WalletBase& wallet) = 0;
    // Why MWEB cannot work in this process (the daemon's or the loader's words); null while it may.
    virtual std::optional<QString> getMwebUnavailableReason() = 0;
    // No wallet; any input or output address containing "mweb" in any letter case.
    virtual bool txIsMweb(TransactionInfo& tx) = 0;

    // ---- silent payments ----
    // No wallet; false for a transaction of another engine.
    virtual bool isReceivedSilentPayment(const TransactionInfo& tx) = 0;
    virtual bool getIsAlwaysScanningSP(WalletBase& wallet) = 0;
    virtual QCoro::Task<void> setIsAlwaysScanningSP(WalletBase& wallet, bool value) = 0;
    virtual QCoro::Task<void> setScanningActive(WalletBase& wallet, bool active) = 0;
    // Observable: a silent-payment scan is running.
    virtual bool silentPaymentsScanningActive(WalletBase& wallet) = 0;
    virtual QCoro::Task<bool> getNodeIsElectrsSPEnabled(WalletBase& wallet) = 0;
    virtual QList<ElectrumSubAddress> getSilentPaymentAddresses(WalletBase& wallet) = 0;
    virtual QList<ElectrumSubAddress> getSilentPaymentReceivedAddresses(WalletBase& wallet) = 0;
    // The wallet's own addresses the transaction pays; null when it lists no output addresses.
    virtual std::optional<QStringList> getTransactionAddresses(WalletBase& wallet, TransactionInfo& tx) = 0;
    virtual QCoro::Task<void> rescan(WalletBase& wallet, bool doSingleScan, int height) = 0;

    // ---- hardware signers, fee service, heights ----
    // The device signing services, a new one on every call over the given device; no wallet. A Bitcoin
    // service signs Bitcoin wallets only and a Litecoin one Litecoin wallets only.
    virtual std::shared_ptr<HardwareWalletService>
    getBitcoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getLitecoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getBitcoinTrezorHardwareWalletService(std::shared_ptr<TrezorBitcoin> client) = 0;
    // Litecoin reaches a Trezor through Trezor Connect's deep links.
    virtual std::shared_ptr<HardwareWalletService>
    getLitecoinTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getBitcoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) = 0;
    virtual std::shared_ptr<HardwareWalletService>
    getLitecoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) = 0;
    virtual void setHardwareWalletService(WalletBase& wallet,
                                          std::shared_ptr<HardwareWalletService> service) = 0;
    virtual bool checkIfMempoolAPIIsEnabled(WalletBase& wallet) = 0;
    // No wallet: the mempool service's height when the flag is true (the built-in table when it fails),
    // the table otherwise.
    virtual QCoro::Task<qint64> getHeightByDate(std::optional<bool> mempoolAPIEnabled, QDateTime date) = 0;

    // ---- derivation discovery; no wallet ----
    // [electrum] for an Electrum version-2 seed, else [bip39, electrum].
    virtual QList<DerivationType> compareDerivationMethods(const QString& mnemonic) = 0;
    virtual ProxyDerivationTable getElectrumDerivations() = 0;
    // Each candidate with its first receive address, balance and history count, most used first. A
    // failed connection fails the whole call; a failed candidate is left out.
    virtual QCoro::Task<QList<DerivationInfo>>
    getDerivationsFromMnemonic(QString mnemonic, Node node, std::optional<QString> passphrase) = 0;
};

} // namespace qv
