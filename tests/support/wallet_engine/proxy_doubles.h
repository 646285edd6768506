#pragma once
// Proxy doubles over the wallet engine double, for binaries that link no coin engine. Each builds
// DoubleCredentials (recording which builder ran and with what) and hands out services of the engine
// double; operations the lifecycle does not reach throw UnimplementedError.
//
// Use, once per test binary (the globals take one registration each, before their first read):
//   test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero, ...});
// and in each test: test::proxyEngine() = std::make_shared<test::WalletEngineDouble>();
// The doubles reach their state through test::bitcoinDouble(), test::moneroDouble() (null when
// that family was not registered).

#include "wallet_engine_double.h"

#include "core/subaddress.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_records.h"

#include "bitcoin_proxy_base.h"

#include <qvreactive/reactive.h>

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qv::test {

// What the transaction-credential builders of the doubles hand out: the builder and what it was given.
class RecordedTransactionCredentials : public TransactionCredentials {
public:
    QString builder; // e.g. "createBitcoinTransactionCredentials"
    SendOutputs outputs;
    std::optional<UnspentCoinType> coinType;
    std::optional<int> customFeeRate;
    const TransactionPriority* priority = nullptr;
    std::optional<QString> payjoinUri;
    CryptoCurrency::Ptr currency;
    std::optional<bool> useBlinkProtection;
};

// The engine the services of the doubles work on; tests replace it per test.
std::shared_ptr<WalletEngineDouble>& proxyEngine();

// Registers the doubles of the families of these types (bitcoin also serves litecoin; the EVM
// family is registered for any EVM type). Families not named stay null, as in a build without them.
void registerProxyDoubles(std::initializer_list<WalletType> families);

// The device services the doubles hand out: the operation that made one and the device it holds.
// It lists no accounts.
class DeviceServiceDouble final : public HardwareWalletService {
public:
    DeviceServiceDouble(QString madeBy, std::shared_ptr<const void> device)
        : madeBy(std::move(madeBy)), device(std::move(device)) {}
    QCoro::Task<std::vector<HardwareAccountData>> getAvailableAccounts(int) override;
    QString madeBy; // e.g. "getBitcoinLedgerHardwareWalletService"
    std::shared_ptr<const void> device;
};

// A device service installed in a wallet.
struct InstalledService {
    const WalletBase* wallet;
    std::shared_ptr<HardwareWalletService> service;
};

class BitcoinProxyDouble : public UnusedBitcoinProxy {
public:
    // Device services are DeviceServiceDoubles; installing one records it.
    std::shared_ptr<HardwareWalletService>
    getBitcoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) override;
    std::shared_ptr<HardwareWalletService>
    getLitecoinLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) override;
    std::shared_ptr<HardwareWalletService> getBitcoinTrezorHardwareWalletService(std::shared_ptr<TrezorBitcoin> client) override;
    std::shared_ptr<HardwareWalletService>
    getLitecoinTrezorHardwareWalletService(std::shared_ptr<TrezorConnect> connect) override;
    std::shared_ptr<HardwareWalletService> getBitcoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) override;
    std::shared_ptr<HardwareWalletService>
    getLitecoinBitboxHardwareWalletService(std::shared_ptr<BitboxManager> manager) override;
    std::vector<InstalledService> installedServices;
    void setHardwareWalletService(WalletBase& wallet, std::shared_ptr<HardwareWalletService> service) override {
        installedServices.push_back({&wallet, std::move(service)});
    }

    // Sending: the credentials record what they were given; updateOutputs writes `stealthAddresses`
    // (when set, one per output) into the outputs; the fee bump answers `changeSufficient` and builds
    // `replacement` (a failure with `replaceFailure` when set), recording what it was asked.
    std::shared_ptr<TransactionCredentials>
    createBitcoinTransactionCredentials(const SendOutputs& outputs, UnspentCoinType coinTypeToSpendFrom,
                                        std::optional<int> customFeeRate, const TransactionPriority& priority,
                                        std::optional<QString> payjoinUri) override;
    std::optional<QStringList> stealthAddresses;
    const SendOutputs& updateOutputs(PendingTransaction&, const SendOutputs& outputs) override;
    bool changeSufficient = true;
    std::shared_ptr<PendingTransaction> replacement;
    std::optional<QString> replaceFailure;
    QStringList replaceRequests; // "id fee"
    QCoro::Task<bool> isChangeSufficientForFee(WalletBase&, QString, QString) override {
        co_return changeSufficient;
    }
    QCoro::Task<std::shared_ptr<PendingTransaction>> replaceByFee(WalletBase&, QString id,
                                                                  QString fee) override;
    qint64 estimatedFeeWithRate = 0;
    qint64 getEstimatedFeeWithFeeRate(WalletBase&, int, qint64) override { return estimatedFeeWithRate; }

    // What getDerivationsFromMnemonic answers: the rows, or a failure of the node with this text.
    QList<DerivationInfo> derivations;
    std::optional<QString> probeFailure;
    // What the last probe was given (the phrase itself is not kept).
    std::optional<Node> probedNode;
    std::optional<QString> probedPassphrase;
    int probes = 0;

    std::unique_ptr<WalletService> createBitcoinWalletService(std::shared_ptr<qvbox::Box>,
                                                              std::shared_ptr<qvbox::Box>, bool) override;
    std::unique_ptr<WalletService> createLitecoinWalletService(std::shared_ptr<qvbox::Box>, bool) override;
    std::shared_ptr<WalletCredentials> createBitcoinNewWalletCredentials(std::optional<QString> mnemonic,
                                                                         QString name,
                                                                         std::optional<QString> passphrase,
                                                                         QString password) override;
    std::shared_ptr<WalletCredentials> createBitcoinRestoreWalletFromSeedCredentials(
        QString derivationPath, DerivationType derivationType, QString mnemonic, QString name,
        std::optional<QString> passphrase, QString password) override;
    std::shared_ptr<WalletCredentials> createBitcoinWalletFromKeys(std::optional<HardwareWalletType> hardware,
                                                                   QString name, QString password,
                                                                   QString xpub) override;
    std::shared_ptr<WalletCredentials>
    createLitecoinWalletFromKeys(std::optional<HardwareWalletType> hardware, QString name, QString password,
                                 QString scanSecret, QString spendPubkey, QString xpub) override;
    // What the key calls answer, whatever the wallet; the rescans asked (height, single scan).
    QList<QPair<QString, QString>> walletKeys;
    QList<QPair<QString, QString>> silentPaymentKeys;
    QList<QPair<int, bool>> rescans;
    bool mempoolApiEnabled = false;
    QList<QPair<QString, QString>> getWalletKeys(WalletBase&) override { return walletKeys; }
    QList<QPair<QString, QString>> getSilentPaymentKeys(WalletBase&) override { return silentPaymentKeys; }
    QCoro::Task<void> rescan(WalletBase&, bool doSingleScan, int height) override {
        rescans.append({height, doSingleScan});
        co_return;
    }
    bool checkIfMempoolAPIIsEnabled(WalletBase&) override { return mempoolApiEnabled; }
    // Whether the current node serves silent-payment tweaks, and how often that was asked.
    bool nodeIsElectrsSPEnabled = true;
    int nodeChecks = 0;
    // The wallet's fee rate by priority (0 for one not listed); the custom maximum is ten times Fast's.
    std::map<const TransactionPriority*, int> feeRates;
    int getFeeRate(WalletBase&, const TransactionPriority& priority) override;
    int getMaxCustomFeeRate(WalletBase&) override;
    QString bitcoinTransactionPriorityWithLabel(const TransactionPriority& priority, int rate,
                                                std::optional<int> customRate) override;
    // The network every wallet is on.
    QString networkName = QStringLiteral("mainnet");
    QString getNetworkName(WalletBase&) override { return networkName; }
    // The (address, network name) pairs that decode.
    QList<QPair<QString, QString>> decodableAddresses;
    bool addressDecodesOnNetwork(const QString& address, const QString& networkName) override {
        return decodableAddresses.contains(qMakePair(address, networkName));
    }
    QCoro::Task<bool> getNodeIsElectrsSPEnabled(WalletBase&) override {
        ++nodeChecks;
        co_return nodeIsElectrsSPEnabled;
    }
    // The virtual sizes of raw transactions by their hex; an unknown one throws.
    std::map<QString, int> vsizes;
    int transactionVSize(const QString& raw) override {
        const auto found = vsizes.find(raw);
        if (found == vsizes.end())
            throw std::invalid_argument("not a scripted transaction");
        return found->second;
    }
    // Accounts: per-account confirmed balances in satoshi (observable, as the engine's map is), which
    // account a history entry belongs to (unlisted: account 0), the current account (the record's
    // index, which setCurrentAccount stores), and the reads of balances. A set failure text makes
    // setCurrentAccount fail with it.
    struct Observed {
        reactive::Observable<std::map<int, qint64>> accountSatoshis;
        reactive::Observable<bool> scanningSilentPayments{false};
    };
    // Held apart so that a test can reset the double by assigning a fresh one.
    std::shared_ptr<Observed> observed = std::make_shared<Observed>();
    std::map<QString, int> accountOfTransaction;
    std::optional<QString> setCurrentAccountFailure;
    int balanceReads = 0;
    QCoro::Task<void> setCurrentAccount(WalletBase& wallet, int accountIndex) override;
    Money balanceForAccount(WalletBase& wallet, int accountIndex) override;
    std::map<int, Balance> accountBalancesSnapshot(WalletBase& wallet) override;
    std::vector<std::shared_ptr<TransactionInfo>>
    currentAccountBitcoinTransactions(WalletBase& wallet) override;
    // observed->scanningSilentPayments: a silent-payment scan runs; the scans asked of setScanningActive.
    QList<bool> scanRequests;
    bool silentPaymentsScanningActive(WalletBase&) override { return observed->scanningSilentPayments.get(); }
    QCoro::Task<void> setScanningActive(WalletBase&, bool active) override {
        scanRequests.append(active);
        co_return;
    }
    // The coins getUnspents hands out, whatever the wallet (those on `mwebAddresses` are MWEB coins),
    // and what updateUnspents did: counted, then `onUpdateUnspents` when set.
    std::vector<std::shared_ptr<Unspent>> unspents;
    QSet<QString> mwebAddresses;
    int unspentUpdates = 0;
    std::function<void(WalletBase&)> onUpdateUnspents;
    std::vector<std::shared_ptr<Unspent>> getUnspents(WalletBase&, UnspentCoinType coinType) override;
    QCoro::Task<void> updateUnspents(WalletBase& wallet) override {
        ++unspentUpdates;
        if (onUpdateUnspents)
            onUpdateUnspents(wallet);
        co_return;
    }
    // Receive addresses, whatever the wallet: the selected type's stored text (set by setAddressType;
    // "P2SP" and "Lightning" select those kinds; options map to texts by their labels), the rows of that
    // type, the silent-payment rows, and the payjoin endpoint. generateNewAddress appends "<prefix><n>" with
    // the label and answers it (or throws generateFailure when set); renames are recorded.
    std::optional<QString> generateFailure;
    QString addressType = QStringLiteral("P2WPKH");
    QStringList addressTypesSet;
    QList<ElectrumSubAddress> subAddresses;
    QList<ElectrumSubAddress> silentPaymentAddresses;
    QList<ElectrumSubAddress> silentPaymentReceivedAddresses;
    QString newAddressPrefix = QStringLiteral("bc1qnew");
    QList<QPair<QString, QString>> renamedAddresses;
    QString payjoinEndpoint;
    ReceivePageOption getSelectedAddressType(WalletBase&) override { return ReceivePageOption(addressType); }
    QCoro::Task<void> setAddressType(WalletBase&, QString type) override {
        addressType = type;
        addressTypesSet.append(type);
        co_return;
    }
    bool hasSelectedSilentPayments(WalletBase&) override { return addressType == QLatin1String("P2SP"); }
    bool hasSelectedLightning(WalletBase&) override { return addressType == QLatin1String("Lightning"); }
    QString getBitcoinAddressType(const ReceivePageOption& option) override;
    QCoro::Task<QString> generateNewAddress(WalletBase&, QString label) override;
    QCoro::Task<void> updateAddress(WalletBase&, QString address, QString label) override {
        renamedAddresses.append({address, label});
        co_return;
    }
    QList<ElectrumSubAddress> getSubAddresses(WalletBase&) override { return subAddresses; }
    QList<ElectrumSubAddress> getSilentPaymentAddresses(WalletBase&) override {
        return silentPaymentAddresses;
    }
    QList<ElectrumSubAddress> getSilentPaymentReceivedAddresses(WalletBase&) override {
        return silentPaymentReceivedAddresses;
    }
    QString getPayjoinEndpoint(WalletBase&) override { return payjoinEndpoint; }
    // The Lightning user name: what loading answers (none: no Lightning wallet), and registration, which
    // stores the name or throws `lightningRegistrationFailure` (the Spark message of a failure is
    // `sparkSdkMessage`). Each registration is recorded.
    std::optional<QString> lightningUsername;
    std::exception_ptr lightningRegistrationFailure;
    std::optional<QString> sparkSdkMessage;
    QStringList registeredUsernames;
    QCoro::Task<std::optional<QString>> getLightningUsername(WalletBase&) override {
        // A copy: g++ 12 moves a member named alone in co_return.
        co_return std::optional<QString>(lightningUsername);
    }
    QCoro::Task<void> setLightningUsername(WalletBase&, QString username) override {
        registeredUsernames.append(username);
        if (lightningRegistrationFailure)
            std::rethrow_exception(lightningRegistrationFailure);
        lightningUsername = username;
        co_return;
    }
    std::optional<QString> getSparkSdkError(std::exception_ptr) override { return sparkSdkMessage; }
    // What useLightning answers, whatever the wallet; and whether the build has the payments SDK (the
    // double stands for one that has it unless told otherwise).
    bool lightning = false;
    bool useLightning(WalletBase&) override { return lightning; }
    bool lightningAvailable = true;
    bool isLightningAvailable() override { return lightningAvailable; }
    // The Lightning balance's deposit address and the first unused P2WPKH address; none: not found.
    std::optional<QString> spakDepositAddress;
    std::optional<QString> segwitAddress;
    QCoro::Task<std::optional<QString>> getUnusedSpakDepositAddress(WalletBase&) override {
        // A copy: QCoro moves from a member named alone here, which would empty it after one read.
        co_return std::optional<QString>(spakDepositAddress);
    }
    std::optional<QString> getUnusedSegwitAddress(WalletBase&) override { return segwitAddress; }
    // Fee-rate refreshes, counted.
    int feeRateUpdates = 0;
    QCoro::Task<void> updateFeeRates(WalletBase&) override {
        ++feeRateUpdates;
        co_return;
    }
    // One electrum row ("m/0'") and the BIP-84 row of Bitcoin and of Litecoin.
    ProxyDerivationTable getElectrumDerivations() override;
    QCoro::Task<QList<DerivationInfo>> getDerivationsFromMnemonic(QString mnemonic, Node node,
                                                                  std::optional<QString> passphrase) override;
};

class MoneroProxyDouble : public Monero {
public:
    // getMoneroWordList answers the list stored under the language in lower case, else "english".
    QMap<QString, QStringList> wordLists;
    QStringList askedWordLists;
    // What getKeys answers, whatever the wallet.
    QList<QPair<QString, QString>> keys;

    std::unique_ptr<WalletService> createMoneroWalletService(std::shared_ptr<qvbox::Box>) override;
    std::shared_ptr<WalletCredentials>
    createMoneroNewWalletCredentials(QString language, std::optional<QString> mnemonic, QString name,
                                     std::optional<QString> passphrase, QString password,
                                     int seedType) override;
    std::shared_ptr<WalletCredentials>
    createMoneroRestoreWalletFromSeedCredentials(int height, QString mnemonic, QString name,
                                                 std::optional<QString> passphrase,
                                                 QString password) override;
    std::shared_ptr<TransactionCredentials>
    createMoneroTransactionCreationCredentials(const SendOutputs&, const TransactionPriority&) override;
    QStringList getMoneroWordList(const QString& language) override;
    QList<QPair<QString, QString>> getKeys(WalletBase&) override;
    // What getSeedLegacy answers, whatever the wallet, and the languages it was asked in.
    QString legacySeed;
    QStringList askedLegacySeedLanguages;
    QString getSeedLegacy(WalletBase&, const QString& language) override;
    int getCurrentHeight() override;
    // What restoreHeight answers, whatever the wallet.
    std::optional<int> engineRestoreHeight;
    std::optional<int> restoreHeight(WalletBase&) override { return engineRestoreHeight; }
    QCoro::Task<void> updateUnspents(WalletBase&) override;
    // The coins getUnspents hands out, and how often updateUnspents ran.
    std::vector<std::shared_ptr<Unspent>> unspents;
    int unspentUpdates = 0;
    std::vector<std::shared_ptr<Unspent>> getUnspents(WalletBase&) override { return unspents; }
    std::unique_ptr<MoneroAccountList> getAccountList(std::shared_ptr<WalletBase>) override;
    std::unique_ptr<MoneroSubaddressList> getSubaddressList(std::shared_ptr<WalletBase>) override;
    std::unique_ptr<MoneroWalletDetails> getMoneroWalletDetails(std::shared_ptr<WalletBase>) override;
    Account getCurrentAccount(WalletBase&) override;
    void setCurrentAccount(WalletBase&, int, QString, QString) override;
    Money getFullBalance(int accountIndex) override;
    // The additional info "accountIndex" of the entry.
    std::optional<int> transactionAccountIndex(const TransactionInfo& transaction) override;
    bool isViewOnly() override { return viewOnly; }
    // As the engine judges it from viewOnly, viewOnlyBalance and unknownKeyImages; each amount asked about
    // is recorded.
    bool needExportOutputs(WalletBase& wallet, const Money& amount) override;
    bool hasUnknownKeyImages(WalletBase&) override { return unknownKeyImages; }
    // Answers exportedOutputs, counting the exports; exportError set: throws as the engine does.
    QList<QPair<QString, QString>> exportOutputsUR(WalletBase&) override;
    // Counts the syncs; trezorSyncError set: fails with it.
    QCoro::Task<void> syncTrezor(WalletBase&) override;
    std::optional<QString> lastLedgerInstruction() override { return ledgerInstruction; }
    void checkIfMoneroCApiIsFine() override;
    // The developer pages' operations: answer the fields below; backgroundSyncRefusal set, starting
    // background sync fails with it; rescans are not here (the wallet's own).
    QVariantMap walletCacheDebug;
    int nodeHeight = 0;
    std::optional<QString> backgroundSyncRefusal;
    bool backgroundSyncing = false;
    QStringList backgroundSyncStopPasswords;
    QMap<QString, QList<qint64>> timings;
    QVariantMap getWalletCacheDebug(WalletBase&) override { return walletCacheDebug; }
    QCoro::Task<int> getNodeHeight(WalletBase&) override;
    QCoro::Task<void> startBackgroundSync(WalletBase&) override;
    QCoro::Task<void> stopBackgroundSync(WalletBase&, QString password) override;
    bool isBackgroundSyncing(WalletBase&) override { return backgroundSyncing; }
    QMap<QString, QList<qint64>> callTimings() override { return timings; }
    void clearCallTimings() override { timings.clear(); }
    // The UR texts handed over, in order; each answers urAccepted.
    QStringList submittedTransactionURs;
    QStringList importedKeyImageURs;
    bool urAccepted = true;
    bool submitTransactionUR(WalletBase&, const QString& urText) override;
    bool importKeyImagesUR(WalletBase&, const QString& urText) override;
    // Device services are DeviceServiceDoubles; installing one, attaching a Ledger and stopping the relay
    // are recorded. The restore credentials carry the service and height given.
    std::shared_ptr<HardwareWalletService>
    getLedgerHardwareWalletService(std::shared_ptr<LedgerConnection> connection) override;
    std::shared_ptr<HardwareWalletService> getTrezorHardwareWalletService(std::shared_ptr<TrezorMonero> trezor) override;
    std::vector<InstalledService> installedServices;
    void setHardwareWalletService(WalletBase& wallet, std::shared_ptr<HardwareWalletService> service) override {
        installedServices.push_back({&wallet, std::move(service)});
    }
    std::vector<std::pair<const WalletBase*, std::shared_ptr<LedgerConnection>>> attachedLedgers;
    QCoro::Task<void> setLedgerConnection(WalletBase& wallet, std::shared_ptr<LedgerConnection> connection) override;
    std::vector<std::shared_ptr<LedgerConnection>> relayedLedgers;
    void enableLedgerExchange(std::shared_ptr<LedgerConnection> connection) override {
        relayedLedgers.push_back(std::move(connection));
    }
    int ledgerRelayStops = 0;
    void disableLedgerExchange() override { ++ledgerRelayStops; }
    std::shared_ptr<WalletCredentials>
    createMoneroRestoreWalletFromHardwareCredentials(std::shared_ptr<HardwareWalletService> service, int height,
                                                     QString name, std::optional<QString> passphrase,
                                                     QString password) override;

    // The one open Monero wallet's accounts and current account, observable as the engine's are; the
    // account list adds (next id, balance "0") and relabels here. Unset current account: a StateError.
    reactive::Observable<QList<Account>> accounts;
    reactive::Observable<std::optional<Account>> currentAccount;
    // What getFullBalance answers per account; zero XMR for any other.
    std::map<int, Money> fullBalances;
    // The subaddresses of the current account, newest first as the engine lists them: adding puts
    // "<subaddressPrefix><n>" with the label in front; every change is recorded by account.
    QList<Subaddress> subaddresses;
    QString subaddressPrefix = QStringLiteral("8Bsub");
    QList<QPair<int, QString>> addedSubaddresses; // (account, label)
    QList<int> subaddressUpdates;                 // account
    bool viewOnly = false;
    std::optional<Money> viewOnlyBalance; // unset: zero XMR
    bool unknownKeyImages = false;
    QList<Money> exportChecks;
    QList<QPair<QString, QString>> exportedOutputs;
    std::optional<QString> exportError;
    int outputExports = 0;
    // Set: the library check fails with this text.
    std::optional<QString> cApiError;
    int trezorSyncs = 0;
    std::optional<QString> trezorSyncError;
    std::optional<QString> ledgerInstruction;
};

// What the Zcash double answers about its wallets' Orchard migration.
struct ZcashScript {
    reactive::Observable<bool> orchardMigratable{false};
    reactive::Observable<bool> ironwoodActive{false};
    // The receive address type (unset: the calls fail); setAddressType replaces it, and the "Disposable"
    // option counts as the transparent one. The stored address infos: address -> label.
    std::optional<ReceivePageOption> selectedAddressType;
    QList<QPair<QString, QString>> addressInfos;
    // What getKeys answers, whatever the wallet (unset: it fails), and the engine account's birth height.
    std::optional<QList<QPair<QString, QString>>> keys;
    std::optional<int> birthHeight;
};

// What the EVM, Solana and Tron doubles answer about a wallet's own currencies: the asset a
// transaction moved (unset: they fail, as for a token the wallet does not hold) and, for Solana, a
// token's mint address (unset: they fail) and, for EVM, a chain's default tokens (unset: none).
struct TokenFamilyScript {
    std::function<CryptoCurrency::Ptr(WalletBase&, const TransactionInfo&)> assetOfTransaction;
    std::function<QString(const CryptoCurrency&)> tokenAddress;
    std::function<QList<std::shared_ptr<Erc20Token>>(int chainId)> defaultTokensByChainId;
    // EVM only: a chain's configured explorer (unset: none).
    std::function<std::optional<QString>(int chainId)> explorerUrl;
    // Solana only: the NFT transfer (unset: it fails), and the signatures polled for.
    std::function<QCoro::Task<std::shared_ptr<PendingTransaction>>(QString recipient, QString mint,
                                                                   QString name)>
        sendNft;
    QStringList polled;
    // Solana only: the mints the wallets hold (unset: asking fails, as a node error would).
    std::optional<QStringList> heldMints;
    // EVM and Tron: each switch of a wallet's history provider, in order.
    QList<QPair<const WalletBase*, bool>> scanProviderUpdates;
    // The wallets' own token lists (unset: none), and how often they were read.
    std::function<QList<CryptoCurrency::Ptr>(WalletBase&)> walletTokens;
    int walletTokenReads = 0;
};

// What the EVM double answers about chains: the registry's chains (none unless a test lists them) and
// each wallet's selected chain, which selectChain sets (or fails with `selectFailure`, when set). A
// wallet that selected none is on `selectedChainId`, observable as the engine's selection is.
struct EvmChainScript {
    QList<ChainInfo> chains;
    std::map<const WalletBase*, int> selectedChains;
    reactive::Observable<std::optional<int>> selectedChainId;
    QList<int> selections;
    std::optional<QString> selectFailure;
    // The USDT0 tokens (unset: none) and the history's state and paging (unset: idle, no more).
    std::function<bool(const CryptoCurrency&)> usdt0Tokens;
    std::optional<EvmHistoryStatus> scriptedHistoryStatus;
    bool scriptedHistoryHasMore = false;
    // The send screens' estimates as the engine would report them (wei texts, unset: none), set by the
    // refresh; the priorities each refresh was asked for.
    std::optional<QString> scriptedNativeFee;
    std::optional<QString> scriptedTokenFee;
    reactive::Observable<std::optional<QString>> nativeFeeShown;
    reactive::Observable<std::optional<QString>> tokenFeeShown;
    QList<const TransactionPriority*> feeRefreshes;
    // The wallets' raw node calls as getWeb3Client hands them out; unset: no connection.
    std::optional<EVM::NodeCall> nodeCall;
};

BitcoinProxyDouble* bitcoinDouble();
MoneroProxyDouble* moneroDouble();
// Null when that family was not registered.
TokenFamilyScript* evmDouble();
EvmChainScript* evmChainScript();
ZcashScript* zcashDouble();
TokenFamilyScript* solanaDouble();
TokenFamilyScript* tronDouble();

} // namespace qv::test
