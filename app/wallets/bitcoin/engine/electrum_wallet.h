#pragma once
// The engine of the Bitcoin, Litecoin, Bitcoin Cash and Dogecoin wallets: its keys, accounts and
// files, its connection to one Electrum server, the synchronisation run, history discovery and
// transaction resolution, coins, balances and fee rates. The coin classes derive from it, give it
// their address book and add spending.

#include "core/big_int.h"
#include "core/node.h"
#include "core/qova_exception.h"
#include "core/transaction_exceptions.h"
#include "core/unspent_coins_store.h"
#include "core/wallet_base.h"
#include "wallets/bitcoin/addresses/electrum_wallet_addresses.h"
#include "wallets/bitcoin/electrum/electrum_client.h"
#include "wallets/bitcoin/engine/bitcoin_unspent.h"
#include "wallets/bitcoin/engine/bitcoin_wallet_keys.h"
#include "wallets/bitcoin/engine/electrum_balance.h"
#include "wallets/bitcoin/engine/electrum_transaction_history.h"
#include "wallets/bitcoin/engine/fee_rates.h"
#include "wallets/bitcoin/engine/mempool_service.h"
#include "wallets/bitcoin/engine/parsed_transaction_cache.h"
#include "wallets/bitcoin/engine/transaction_id_table.h"
#include "wallets/bitcoin/silent_payments/silent_payment_scan_worker.h"

#include <qvreactive/disposer.h>
#include <qvreactive/observable.h>
#include <qvreactive/observable_map.h>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

// The server broke the protocol or listed what it cannot prove (a malformed history entry, a listed
// transaction it does not serve or that does not involve the address): the sync with it fails.
class ElectrumServerFaultException : public QovaException {
public:
    using QovaException::QovaException;
};

struct ElectrumWalletParams {
    std::shared_ptr<WalletInfo> walletInfo;
    std::shared_ptr<DerivationInfo> derivationInfo;
    // None: the wallet type's own (tBTC for Bitcoin on a test network).
    CryptoCurrency::Ptr currency;
    QString password;
    const btc::Network* network = nullptr;
    // Key material: seed bytes (made from the mnemonic and passphrase by the caller), or an extended
    // public key for a watch-only or hardware wallet. One of the two is required.
    std::optional<QString> mnemonic;
    std::optional<QString> passphrase;
    std::optional<qvcommon::SecureBytes> seedBytes;
    std::optional<QString> xpub;
    // The balance the wallet file held.
    std::optional<ElectrumBalance> initialBalance;
    std::optional<bool> alwaysScan;
    bool useLightning = true;
    // Usually set by the coin class once the keys exist (setWalletAddresses); tests may pass one here.
    std::shared_ptr<ElectrumWalletAddresses> walletAddresses;
    std::shared_ptr<EncryptionFileUtils> encryptionFileUtils;
    std::shared_ptr<UnspentCoinsStore> unspentCoinsInfo;
    // The mempool service (fee rates, block times), reached through ProxyWrapper at these addresses.
    // None, and no mempoolGet: the service is never asked.
    std::optional<MempoolServiceSettings> mempoolService;
    // Replaces the way to the service: GET of a path, the body, or a throw on a transport error, a
    // time-out or a status other than 200.
    MempoolGet mempoolGet;
    // The user's "use_mempool_fee_api" choice.
    std::function<bool()> mempoolApiEnabled;
};

class ElectrumWalletBase : public QObject, public WalletBase {
    Q_OBJECT
public:
    // One transaction of an address's history, as it goes from the server's list to its resolution:
    // the reply's JSON is dropped once read. The address's entries share its two texts.
    struct HistoryEntry {
        QString txHash;
        int height = 0;
        QString scriptHash;
        QString address;
    };
    // The entries of each address asked about, by script hash.
    using AddressHistories = std::map<QString, std::vector<HistoryEntry>>;

    // Records by transaction id, as a pass gathers them: hashed by the ids' bytes, since a long history
    // puts every one of its records in one.
    using TransactionsById = TransactionIdTable<std::shared_ptr<ElectrumTransactionInfo>>;
    struct AddressHistoryResult {
        TransactionsById transactions;
        std::vector<HistoryEntry> missing;
        bool hasHistory = false;
    };

    // The rules' durations; the test build shortens them.
    struct Timings {
        std::chrono::milliseconds stuckSync{120000};
        std::chrono::milliseconds reconnectDelay{5000};
        std::chrono::milliseconds syncedTipDelay{3000};
        std::chrono::milliseconds feeRefresh{60000};
        std::chrono::milliseconds resolveRetry{2000};
        std::chrono::milliseconds batchRetry{1000};
        std::chrono::milliseconds healthProbe{5000};
        // A stored transaction an address history stops listing is deleted only after it was
        // missing this long; a pending one younger than `pendingGrace` never.
        std::chrono::milliseconds historyMissGrace{60000};
        std::chrono::hours pendingGrace{24};
        std::chrono::milliseconds autoSave{60000};
    };

    // Throws ArgumentException without seed bytes and extended key, BadCurrencyException for a
    // currency of another family.
    explicit ElectrumWalletBase(ElectrumWalletParams params);
    ~ElectrumWalletBase() override;

    // ---- keys ----
    struct KeyVersions {
        std::uint32_t publicVersion;
        std::uint32_t privateVersion;
    };
    // None: the BIP-32 defaults (xpub/xprv), which every case but Litecoin on Ledger or Trezor uses.
    static std::optional<KeyVersions> getKeyNetVersion(const btc::Network& network,
                                                       std::optional<HardwareWalletType> hardwareWalletType);
    static std::optional<HdNode> getMasterHD(const std::optional<qvcommon::SecureBytes>& seedBytes,
                                             const btc::Network& network,
                                             std::optional<HardwareWalletType> hardwareWalletType);
    static HdNode getAccountHDWallet(const CryptoCurrency::Ptr& currency, const btc::Network& network,
                                     const std::optional<qvcommon::SecureBytes>& seedBytes,
                                     const std::optional<QString>& xpub, const DerivationInfo* derivationInfo,
                                     std::optional<HardwareWalletType> hardwareWalletType);
    // The fixed account keys of these coins: m/44'/3'/0' and m/44'/145'/0'.
    static HdNode dogecoinHDWallet(const qvcommon::SecureBytes& seedBytes);
    static HdNode bitcoinCashHDWallet(const qvcommon::SecureBytes& seedBytes);
    // The path up to and including its last hardened step: "m/84'/0'/0'/0" gives "m/84'/0'/0'".
    static QString hardenedDerivationPath(const QString& path);
    static int purposeForType(BitcoinAddressType type) { return derivationPurposeOf(type); }
    // 1 on every test network; else BTC 0, LTC 2, BCH 145, DOGE 3, others 0.
    int coinTypeFor(const CryptoCurrency::Ptr& currency) const;

    const std::optional<HdNode>& masterHd() const { return m_masterHd; }
    const HdNode& accountHD() const { return *m_accountHd; }
    // Per account and address type, the keys of the receive and the change chain.
    HdByAccount receiveHdByAccount;
    HdByAccount changeHdByAccount;
    // The account-level path of a record's key ("m/84'/0'/1'"); its input path adds "/0" or "/1" and
    // the record's index.
    QString accountDerivationPathForRecord(const BitcoinAddressRecord& record) const;
    // The chain key whose child `record.index` signs for the record.
    HdNode hdForAddressRecord(const BitcoinAddressRecord& record) const;
    // Never throws: what cannot be computed is the empty text.
    BitcoinWalletKeys keys() const;
    // The account key in its stored form.
    QString xpub() const;
    const std::optional<QString>& mnemonic() const { return m_mnemonic; }
    QString seed() const override { return m_mnemonic.value_or(QString()); }
    QString passphrase() const override { return m_passphrase.value_or(QString()); }
    WalletKeysData walletKeysData() const override;
    // Whether the script pays one of the wallet's addresses (MWEB ones never count).
    bool isMine(const QByteArray& outputScript) const;
    QSet<QString> addressesSet() const;
    std::map<int, QSet<QString>> addressesSetByAccount() const;
    virtual BigInt networkDustAmount() const { return BigInt(546); }
    bool useLightning() const { return m_useLightning.get(); }
    void setUseLightning(bool value) { m_useLightning.set(value); }
    CryptoCurrency::Ptr currency() const override { return m_currency; }

    reactive::Observable<std::optional<bool>> alwaysScan{reactive::Name("ElectrumWalletBase.alwaysScan")};
    reactive::Observable<bool> silentPaymentsScanningActive{
        reactive::Name("ElectrumWalletBase.silentPaymentsScanningActive"), false};
    bool isEnabledAutoGenerateSubaddress() const override { return m_autoGenerateSubaddress.get(); }
    void setEnabledAutoGenerateSubaddress(bool value) override { m_autoGenerateSubaddress.set(value); }

    // ---- wallet file ----
    // The keys files when neither exists, then the wallet file, then the history. Writes of the wallet
    // file asked for while one runs become one more write; a failed write leaves the file as it was.
    QCoro::Task<void> save() override;
    // The wallet file's text: keys in their stored order; records and balances as JSON texts.
    QString toJSON() const;
    // Rewrites the keys files, the wallet file and the history under the new password. When the keys
    // files or the wallet file cannot be written, the old password stays in force and the error is
    // passed on.
    QCoro::Task<void> changePassword(QString password) override;

    // ---- accounts ----
    // Fills the receive and change chain keys of one account for the types it holds (again gives
    // the same keys); the address book, once set, sees them too.
    void prepareHdForAccount(int account, const CryptoCurrency::Ptr& currency);
    // A Bitcoin software wallet with a master key and a derivation other than Electrum's.
    bool hasAccountsSupport() const override;
    // Every Electrum coin lets the user choose, and freeze, the outputs to spend.
    bool hasCoinControl() const override { return true; }
    // Accounts are still to be discovered: multi-account on and fewer than 3 discovered so far.
    bool isInitialBitcoinAccountsSync() const;
    // The stored accounts' indexes with account support, else [0].
    QList<int> loadAccountIndexes() const;
    // The stored account that is current, else the first.
    WalletInfoAccount loadCurrentAccount() const;
    // Start-up after construction, before the first connection: keys of every stored account, the
    // address book, the history, the seeded balances, a save, and the save every minute.
    virtual QCoro::Task<void> init();
    // Switches the current account; a new one gets a zero balance, its addresses and, unless a
    // synchronisation runs, its history in the background.
    QCoro::Task<void> setCurrentAccount(int account);

    // ---- connection ----
    ElectrumClient& electrumClient() { return *m_client; }
    std::shared_ptr<Node> node() const { return m_node; }
    std::optional<bool> batchSupported;
    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override;
    void onConnectionStatusChange(ConnectionStatus status);
    QCoro::Task<bool> checkSocketHealth() override;
    QCoro::Task<void> performFullReconnection();
    QCoro::Task<void> checkIfBatchSupported();
    QCoro::Task<bool> getNodeIsElectrs();
    QCoro::Task<void> close(bool shouldCleanup) override;
    void setExceptionHandler(ExceptionCallback onError) override { m_exceptionHandler = std::move(onError); }

    // ---- synchronisation ----
    QCoro::Task<void> startSync() override;
    QCoro::Task<void> subscribeForUpdates();
    QCoro::Task<void> updateTransactions();
    QCoro::Task<void> resolveQueuedTransactionDetails();
    QCoro::Task<std::optional<qint64>> getUpdatedChainTip();
    qint64 getCurrentChainTip() const { return m_currentChainTip; }
    bool syncInProgress() const { return m_syncInProgress; }
    const std::map<QString, HistoryEntry>& missingHistoryQueue() const { return m_missingHistoryQueue; }
    // Transactions of the current account.
    std::vector<std::shared_ptr<ElectrumTransactionInfo>> currentAccountBitcoinTransactions() const;

    // ---- history ----
    ElectrumTransactionHistory& history() { return *m_history; }
    QCoro::Task<std::vector<std::shared_ptr<TransactionInfo>>> fetchTransactions() override;
    QCoro::Task<AddressHistoryResult> fetchAddressHistory(AddressRecordPtr record, qint64 currentHeight);
    std::vector<AddressRecordPtr> getAddressBranchByType(int accountIndex, bool isHidden, bool isLegacy,
                                                         BitcoinAddressType type) const;
    // Puts the change addresses among `records` into the book's hidden list; the wallet record learns
    // them at the end of the history step (saveChangedAddressBook), in one commit for every address type.
    void hideChangeAddresses(const std::vector<AddressRecordPtr>& records);
    // Writes the book into the wallet record when the history step changed it. Each write is a database
    // commit with its disk flushes on the window's thread, so a step makes one, not one per address type;
    // what a kill before it loses, the next step derives again.
    void saveChangedAddressBook();
    QStringList publicScriptHashes() const;
    QCoro::Task<std::shared_ptr<ElectrumTransactionInfo>>
    fetchTransactionInfo(QString hash, std::optional<int> height, bool retryOnFailure = false);
    QCoro::Task<TransactionsById>
    fetchTransactionInfoBatch(QStringList hashes, std::map<QString, std::optional<int>> heightsByHash);
    // What a coin takes from its transaction's record: the same look-ups as fetchTransactionInfoBatch
    // without building the rest of each record. The answer may also hold facts of transactions not asked
    // for (those the history pass kept).
    struct CoinFacts {
        int confirmations = 0;
        bool isHogEx = false;
    };
    using CoinFactsById = TransactionIdTable<CoinFacts>;
    QCoro::Task<CoinFactsById> fetchCoinFactsBatch(QStringList hashes);
    // The same look-ups as fetchTransactionInfo, one per transaction, for a server without batches; what
    // the tip seen before them still was after them is kept for the next coins pass, as a batch keeps it.
    QCoro::Task<TransactionsById>
    fetchTransactionInfoEach(QStringList hashes, std::map<QString, std::optional<int>> heightsByHash);
    // fetchCoinFactsBatch without batches: what fetchTransactionInfoEach kept at the tip the server still
    // has is taken as it is, the rest asked one transaction at a time.
    QCoro::Task<CoinFactsById> fetchCoinFactsEach(QStringList hashes);

    // ---- coins and balances ----
    const std::vector<std::shared_ptr<BitcoinUnspent>>& unspentCoins() const { return m_unspentCoins; }
    bool unspentsLoaded() const { return m_unspentsLoaded; }
    std::vector<std::shared_ptr<BitcoinUnspent>> unspentCoinsForCurrentAccount() const;
    // A coin class may add coins the Electrum server cannot see (Litecoin's MWEB ones).
    virtual QCoro::Task<void> updateAllUnspents();
    QCoro::Task<std::optional<std::vector<std::shared_ptr<BitcoinUnspent>>>>
    fetchUnspent(AddressRecordPtr record);
    QCoro::Task<void> updateCoins(std::vector<std::shared_ptr<BitcoinUnspent>> coins);
    void cleanUpDuplicateUnspentCoins();
    // A coin class may add totals the Electrum server cannot see (Litecoin's MWEB ones).
    virtual QCoro::Task<ElectrumBalance> fetchBalances();
    QCoro::Task<void> updateBalance() override;
    // A false answer of the server fails the sync with its text, or, with `raiseServerFault`, is
    // raised to the caller; the balance shown stays as it was.
    QCoro::Task<void> refreshBalance(bool raiseServerFault);
    ElectrumBalance balanceForAccount(int account) const;
    // Account index -> balance; the wallet's own balance entry mirrors the current account's.
    reactive::ObservableMap<int, ElectrumBalance> accountBalances{
        reactive::Name("ElectrumWalletBase.accountBalances")};
    ElectrumBalance currentBalance() const;

    // ---- fees ----
    // Slow, medium and fast in sat/vB; empty until a source gave them. Observed, so that what is made of
    // them (the send page's estimate) follows rates that arrive after the sync.
    reactive::Observable<QList<int>> feeRates;
    QCoro::Task<void> updateFeeRates();
    int feeRate(const TransactionPriority& priority) const { return feeRateFor(feeRates.get(), priority); }
    // rate × size, or rate × the rough size of the counts.
    virtual qint64 feeAmountWithFeeRate(int rate, int inputsCount, int outputsCount,
                                        std::optional<qint64> size = std::nullopt) const;
    qint64 feeAmountForPriority(const TransactionPriority& priority, int inputsCount,
                                int outputsCount) const {
        return feeAmountWithFeeRate(feeRate(priority), inputsCount, outputsCount);
    }
    // The fee of the current account's sending coins, in list order until they cover the amount, with
    // two outputs; 0 when they never do.
    virtual qint64 calculateEstimatedFeeWithFeeRate(int rate, qint64 amount) const;
    // The user's "use_mempool_fee_api" choice; true while unset.
    bool checkIfMempoolAPIIsEnabled() const { return !m_mempoolApiEnabled || m_mempoolApiEnabled(); }

    // ---- silent payments ----
    // A Bitcoin wallet that holds its private keys.
    bool hasSilentPaymentsScanning() const;
    QCoro::Task<void> setSilentPaymentsScanning(bool active);
    // Starts a scan worker from `height` (the chain tip from the server unless given); with
    // `rescanHeights`, scans each of those blocks alone and leaves the sync status alone.
    QCoro::Task<void> setListeners(int height, std::optional<int> chainTipParam = std::nullopt,
                                   bool doSingleScan = false, QList<int> rescanHeights = {});
    QCoro::Task<bool> getNodeSupportsSilentPayments();
    // The receiving address record takes the payment; the output's own record joins the book.
    void updateSilentAddressRecord(const BitcoinSilentPaymentsUnspent& unspent);
    // Scans again from `height` (alone when `doSingleScan`), for a wallet with private keys.
    QCoro::Task<void> rescan(int height, bool doSingleScan);
    QCoro::Task<void> rescan(int height) override { return rescan(height, false); }
    // The silent-payment coins listed on the history's transactions.
    std::vector<std::shared_ptr<BitcoinSilentPaymentsUnspent>> silentPaymentCoins() const;
    ScanWorker* scanWorker() const { return m_scanWorker.get(); }

    struct SilentPaymentScanSettings {
        // Makes the scanner a worker calls; none: the library beside App.
        std::function<SilentPaymentScanSession::ScanFunction()> scanner;
        QUrl blockExplorer = QUrl(QLatin1String(defaultBitcoinExplorer));
        // None: "logs/debug.log" in the application directory.
        std::optional<QString> debugLogPath;
        std::chrono::milliseconds connectTimeout{30000};
        std::chrono::milliseconds pingInterval{6000};
    };
    SilentPaymentScanSettings silentPaymentScan;

    const btc::Network& network() const { return *m_network; }
    ElectrumWalletAddresses& walletAddresses() override;
    const ElectrumWalletAddresses& walletAddresses() const;
    bool isTestnet() const override { return m_network->isTestnet; }
    QString password() const override { return m_password; }

    // What writes the status and the history use, for tests and the health log.
    Timings timings;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

protected:
    // The coin class's address book, set once in its constructor: the engine's per-account chain
    // keys are shared with it.
    void setWalletAddresses(std::shared_ptr<ElectrumWalletAddresses> addresses);
    // The address book parameters every coin class starts from: the record, the current account,
    // the chain keys (children 0 and 1 of the account key), the per-account keys, the master key and
    // the network.
    ElectrumWalletAddressesParams addressBookParams() const;
    // Bitcoin wallets keep several accounts and attribute transactions to them.
    bool isBitcoin() const { return type() == WalletType::bitcoin; }
    // A transaction with the transactions its inputs spend, and its confirmations.
    QCoro::Task<std::optional<ElectrumTransactionBundle>> getTransactionExpanded(QString hash,
                                                                                 std::optional<int> height);
    // The user's coin records (all wallets').
    UnspentCoinsStore& unspentCoinsStore() const { return *m_coinsStore; }
    // Drops the coins created by these transactions (ids in display hex): spent by a broadcast.
    void removeUnspentCoinsOf(const QSet<QString>& transactionIds);
    // A send about to go to the server: its record (marked with kHandedOverHexInfo) is written, and its
    // coins leave the spendable ones, before the server is asked. A failed write takes the record out
    // again and reaches the caller, so nothing is sent.
    QCoro::Task<void> storeHandedOver(std::shared_ptr<ElectrumTransactionInfo> record);
    // The send was refused by the server or never went out: its record goes and its coins come back.
    QCoro::Task<void> dropHandedOver(QString id);
    // Each send stored before the server answered: one the server holds loses its mark; one it does
    // not hold is handed to it again, and dropped if refused or older than `timings.pendingGrace`.
    QCoro::Task<void> settleHandedOver();
    // A stored send handed to another relay than the Electrum server (marked kHandedOverMwebInfo): the
    // wallet of that relay settles it as settleHandedOver does, and answers whether the history changed.
    // Kept as it is by default.
    virtual QCoro::Task<bool> settleHandedOverElsewhere(std::shared_ptr<ElectrumTransactionInfo> record);
    // A fault of the wallet itself: to the error report.
    void reportError(const QString& text);
    // A failure of work the wallet does in the background. A bad answer of the server fails the sync
    // with its text in the status and a lost connection is only logged (its status shows it): neither
    // is an error report. Anything else is a fault of the wallet and goes to reportError.
    void onBackgroundFailure(std::exception_ptr error, const QString& during);
    void setSyncStatus(SyncStatusPtr status);
    // This wallet's first stored record of the coin's output, as a scan in box order finds it; none: none.
    const UnspentCoinsInfo* storedCoinOf(const BitcoinUnspent& coin) const;
    // For coin classes that add coins of their own after the Electrum ones.
    std::vector<std::shared_ptr<BitcoinUnspent>>& mutableUnspentCoins() { return m_unspentCoins; }

private:
    struct CoinFetch {
        std::optional<std::vector<std::shared_ptr<BitcoinUnspent>>> coins; // none: the address failed
        bool lookupsComplete = true; // every coin's transaction was found
    };

    void syncStatusReaction(const SyncStatusPtr& status);
    // The outputs that sends stored before the server answered spend, while they are pending.
    QSet<QString> handedOverSpends() const;
    void dropHandedOverSpends(std::vector<std::shared_ptr<BitcoinUnspent>>& coins) const;
    void shareAccountKeys(int account);
    // The address types an account holds: account 0 by coin, every other account P2WPKH alone.
    static QList<BitcoinAddressType> accountTypes(int account, WalletType type);
    QCoro::Task<void> writeKeysFiles();
    QCoro::Task<void> writeWalletFile();
    // One address type, of every account or of one; batched when the server takes batches.
    QCoro::Task<void> fetchTransactionsForType(TransactionsById& out, BitcoinAddressType type,
                                               std::optional<int> account);
    QCoro::Task<void> fetchTransactionsForAddressType(TransactionsById& out, BitcoinAddressType type,
                                                      std::optional<int> account = std::nullopt);
    QCoro::Task<void> fetchTransactionsForAddressTypeBatch(TransactionsById& out, BitcoinAddressType type,
                                                           std::optional<int> account = std::nullopt);
    // Accounts 0, 1 and 2 in turn until one is unused; used ones are stored as "Account n".
    QCoro::Task<void> fetchBitcoinTransactionsForInitialRestore(TransactionsById& out);
    QCoro::Task<AddressHistoryResult> fetchAddressHistories(std::vector<AddressRecordPtr> records,
                                                            qint64 currentHeight, int chunkSize);
    QCoro::Task<AddressHistories> scanAddressHistories(std::vector<AddressRecordPtr> records, int chunkSize);
    AddressHistoryResult markUsedAndSplitHistory(const AddressHistories& histories,
                                                 const std::vector<AddressRecordPtr>& records,
                                                 qint64 currentHeight, bool& save);
    void enqueueMissingHistory(const std::vector<HistoryEntry>& entries);
    QCoro::Task<void> drainMissingHistoryQueue();
    QCoro::Task<int> resolveTransactions(std::vector<HistoryEntry> entries);
    // Writes the history when records were resolved since its last write; called at the end of a step.
    QCoro::Task<void> saveResolvedHistory();
    // Fetches the listed transactions now: an address counts as used only once one of them proves it.
    // Throws ElectrumServerFaultException when a listed transaction is not served or does not involve
    // the address that listed it.
    QCoro::Task<void> proveUse(std::vector<HistoryEntry> entries);
    // Marks the wallet's addresses that the record pays or spends from as used.
    void markProvenUse(const ElectrumTransactionInfo& record);
    QCoro::Task<std::optional<btc::Transaction>> fetchParsed(QString hash);
    QCoro::Task<std::map<qint64, qint64>> fetchBlockTimestamps(QSet<qint64> heights);
    // The wallet's non-MWEB addresses, which the address book keeps as its records change.
    using OwnAddresses = ElectrumWalletAddresses::OwnAddressSets;
    // Valid while the address book lives; updated in place when its records change.
    const OwnAddresses& ownAddressSets() const;
    std::optional<int> accountForTransaction(const ElectrumBundleAddresses& addresses,
                                             const OwnAddresses& own) const;
    // The record of a resolved bundle, attributed to its account; `id` as for fromElectrumBundle.
    std::shared_ptr<ElectrumTransactionInfo> recordOf(const ElectrumTransactionBundle& bundle,
                                                      const OwnAddresses& own, std::optional<int> height,
                                                      std::optional<QString> id = std::nullopt) const;
    // The batch look-up behind both: each bundle built is handed to `take`, and the hashes left without
    // one (or whose `take` threw) are asked once more after a pause; `startAttempt` runs before each round.
    using TakeBundle = std::function<void(const QString& hash, ElectrumTransactionBundle& bundle,
                                          std::optional<int> height)>;
    QCoro::Task<void> resolveBundlesBatch(QStringList hashes,
                                          std::map<QString, std::optional<int>> heightsByHash,
                                          std::function<void()> startAttempt, TakeBundle take);
    void trackAccountResolution(const ElectrumTransactionInfo& record);
    void applyLitecoinPegOutTag(ElectrumTransactionInfo& record) const;
    bool mempoolEnabled() const;

    void killScanWorker();
    void onScanSyncResponse(const ScanSyncResponse& response, bool rescanMode);
    QCoro::Task<void> onSilentPaymentsFound(QList<FoundSilentPaymentTransaction> found);
    QCoro::Task<void> setInitialHeight();
    // Blocks of stored silent payments whose outputs can be scanned again.
    QList<int> silentRescanHeights() const;

    QCoro::Task<CoinFetch> fetchUnspentsOf(AddressRecordPtr record);
    // Every address's coins without batches: each address listed, then each transaction looked up once
    // for all of them.
    QCoro::Task<std::vector<CoinFetch>> fetchUnspentsEach(std::vector<AddressRecordPtr> records);
    // A transaction's record and, beside it, what a coins pass would read of the same answer.
    struct InfoWithFacts {
        std::shared_ptr<ElectrumTransactionInfo> record;
        std::optional<CoinFacts> facts;
    };
    QCoro::Task<InfoWithFacts> fetchTransactionInfoWithFacts(QString hash, std::optional<int> height,
                                                             bool retryOnFailure);
    // getTransactionExpanded with the confirmations the server's answer itself gave (none when it gave
    // none, before any is worked out from the height).
    struct ExpandedAnswer {
        std::optional<ElectrumTransactionBundle> bundle;
        std::optional<qint64> answeredConfirmations;
    };
    QCoro::Task<ExpandedAnswer> getTransactionAnswered(QString hash, std::optional<int> height);
    // Keeps `facts` for the next coins pass when the tip is still `tipBefore`, the one seen before they
    // were asked.
    void holdCoinFacts(const std::optional<ElectrumClient::TipHeader>& tipBefore,
                       const CoinFactsById& facts);
    QCoro::Task<std::vector<CoinFetch>> fetchUnspentsBatch(std::vector<AddressRecordPtr> records);
    void refreshUnspentCoinsInfo();
    void addCoinInfo(const BitcoinUnspent& coin);
    // An output as the coin records name it (transaction hash and index), compared and hashed without
    // building its text key.
    struct OutputRef {
        QString hash;
        int vout = 0;
        friend bool operator==(const OutputRef&, const OutputRef&) = default;
        friend size_t qHash(const OutputRef& o, size_t seed = 0) { return qHashMulti(seed, o.hash, o.vout); }
    };
    // Records of the coins whose outputs `known` (the outputs the store holds records of) lacks, in
    // one write; they join `known`.
    void addCoinInfos(const std::vector<std::shared_ptr<BitcoinUnspent>>& coins, QSet<OutputRef>& known);
    QSet<OutputRef> storedCoinKeys() const;
    void updateAccountBalancesFromUnspents();
    void updateCurrentAccountBalance(std::optional<int> account = std::nullopt);
    // Every entry of the map, and none else; unchanged entries notify nobody.
    void setAccountBalances(const std::map<int, ElectrumBalance>& balances);
    void seedAccountBalancesFromAddressRecords();
    QCoro::Task<void> refreshAccount(int account, bool isNew);
    QCoro::Task<QList<QJsonObject>> fetchBalancesOf(std::vector<AddressRecordPtr> records);

    const btc::Network* m_network;
    CryptoCurrency::Ptr m_currency;
    std::optional<QString> m_mnemonic;
    std::optional<QString> m_passphrase;
    std::optional<HdNode> m_masterHd;
    std::optional<HdNode> m_accountHd;
    reactive::Observable<bool> m_useLightning{reactive::Name("ElectrumWalletBase._useLightning"), true};
    reactive::Observable<bool> m_autoGenerateSubaddress{
        reactive::Name("ElectrumWalletBase.isEnabledAutoGenerateSubaddress"), true};
    std::shared_ptr<EncryptionFileUtils> m_files;
    // Shared with the write in flight, which may end after the engine is gone.
    std::shared_ptr<CoalescingWriter> m_walletFileWriter = std::make_shared<CoalescingWriter>();
    QString m_password;
    std::shared_ptr<ElectrumWalletAddresses> m_addresses;
    std::shared_ptr<ElectrumTransactionHistory> m_history;
    std::shared_ptr<UnspentCoinsStore> m_coinsStore;
    MempoolGet m_mempoolGet;
    std::function<bool()> m_mempoolApiEnabled;
    std::unique_ptr<ElectrumClient> m_client;
    std::shared_ptr<Node> m_node;
    ExceptionCallback m_exceptionHandler;

    bool m_syncInProgress = false;
    std::optional<QDateTime> m_lastSyncStart;
    std::optional<QDateTime> m_syncStartedAt;
    bool m_reconnectScheduled = false;
    bool m_isTransactionUpdating = false;
    // Whether the last history pass met every address's answer: only such a pass has found again what a
    // state rebuilt from the keys lost. Every history look-up that fails and is passed over counts.
    bool m_lastHistoryPassWhole = false;
    int m_historyLookupFailures = 0;
    bool m_addressBookChanged = false;
    // After a completed sync, a state rebuilt from the keys alone is saved and may replace the backup
    // copy again.
    QCoro::Task<void> settleRebuiltState();
    bool m_draining = false;
    // A caller waiting for the running drain to end. It lives in the caller's coroutine frame and
    // leaves its list when that frame goes. The list is shared with the wallet, so the callers still
    // waiting when the wallet goes are resumed after it, and see it gone.
    struct DrainWaiter;
    using DrainWaitList = std::list<DrainWaiter*>;
    struct DrainWaiter {
        std::shared_ptr<DrainWaitList> list;
        std::coroutine_handle<> handle = {};
        DrainWaitList::iterator entry = {};
        bool listed = false;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() const noexcept {}
        ~DrainWaiter();
    };
    // From the event loop, never inside the drain that ends nor inside the wallet's destructor.
    static void resumeDrainWaitersLater(std::shared_ptr<DrainWaitList> waiters);
    std::shared_ptr<DrainWaitList> m_drainWaiters = std::make_shared<DrainWaitList>();
    std::unique_ptr<QTimer> m_updateTimer;
    std::unique_ptr<QTimer> m_autoSaveTimer;
    std::map<QString, std::shared_ptr<ElectrumSubject>> m_scripthashesUpdateSubject;
    std::map<QString, HistoryEntry> m_missingHistoryQueue;
    // Records resolution stored since the history was last written at the end of a sync step.
    std::size_t m_unsavedResolved = 0;
    std::map<QString, int> m_accountResolutionAttempts;
    // Previous transactions parsed by batch look-ups, within 8 Mi characters of their texts: about
    // 8 MiB of parses, now that the texts themselves are not kept.
    ParsedTransactionCache m_parsedParents{8 << 20};
    std::shared_ptr<const btc::Transaction> parsedParent(const QString& hash, const QString& hex);
    // When a stored transaction was first found missing from an address history that lists others.
    std::map<QString, QDateTime> m_missingSince;
    // The keys of the stored records that pay each address, kept as the history changes: the check for
    // what a lagging server left out looks at the records paying the addresses asked about, not at the
    // whole history once per reply.
    QHash<QString, std::vector<QString>> m_payingKeys;
    reactive::Disposer m_payingObserver;
    void indexPaying(const QString& key, const std::shared_ptr<TransactionInfo>& stored, bool add);
    std::vector<std::shared_ptr<TransactionInfo>> storedPaying(const QString& address) const;
    qint64 m_currentChainTip = 0;
    // The tip the last query answered with (none when it failed).
    std::optional<ElectrumClient::TipHeader> m_tipSeen;
    // The coin facts of the transactions batch look-ups resolved, answered at `m_heldCoinFactsTip`: the
    // coins pass that follows at the same tip takes them instead of asking the server for each
    // transaction again. A look-up at another tip starts them anew; the coins pass empties them.
    CoinFactsById m_heldCoinFacts;
    std::optional<ElectrumClient::TipHeader> m_heldCoinFactsTip;

    std::vector<std::shared_ptr<BitcoinUnspent>> m_unspentCoins;
    QHash<QString, QSet<OutputRef>> m_countedCoinsByAddress;
    bool m_unspentsLoaded = false;
    // This wallet's stored coin records by output (the first of each, as a scan in box order finds it)
    // and every output they name, as of one revision of the store: an update looks them
    // up for thousands of coins several times between two changes.
    struct StoredCoinIndex {
        bool built = false;
        std::uint64_t revision = 0;
        QString walletId;
        QHash<OutputRef, std::shared_ptr<const UnspentCoinsInfo>> byOutput;
        QSet<OutputRef> known;
    };
    const StoredCoinIndex& storedCoinIndex() const;
    mutable StoredCoinIndex m_storedCoinIndex;

    std::unique_ptr<ScanWorker> m_scanWorker;
    std::shared_ptr<ElectrumSubject> m_chainTipSubject;
    std::optional<QDateTime> m_lastSilentRescanAt;

    reactive::Disposer m_statusReaction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
