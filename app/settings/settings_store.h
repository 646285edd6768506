#pragma once
// The app-wide store of user settings. Every setting is an observable field; each persisted field is
// written back to its own key, with its own encoding, by its own reaction whenever it changes. Plain
// settings live in the preferences store, security settings in the secure store (read with the
// preferences key of the same name as a fallback for older installs).

#include "core/node.h"
#include "core/qova_exception.h"
#include "core/transaction_priority.h"
#include "core/wallet_type.h"
#include "secrets/secure_storage.h"
#include "settings/country.h"
#include "settings/evm_chain_registry.h"
#include "settings/fee_priority_decoder.h"
#include "settings/fiat_currency.h"
#include "settings/settings_enums.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

// What the store is built over and what it calls out to.
struct SettingsEnvironment {
    qvprefs::Preferences* preferences = nullptr;
    SecureStorage* secureStorage = nullptr;
    // None while no coin family is built in: then no fee priority is set.
    const FeePriorityDecoder* feePriorities = nullptr;
    // None while EVM is not built in: then EVM nodes can be neither chosen by chain id nor saved.
    const EvmChainRegistry* evmChains = nullptr;
    // Whether the interface offers a language; by default every non-empty code counts as offered.
    std::function<bool(const QString& code)> isOfferedLanguage;
    // The language of the device's locale among the offered ones; "en" by default.
    std::function<QString()> detectLanguage;
    // Asks the background sync to run every so many minutes.
    std::function<void(int minutes)> startBackgroundSync;
    // Receives the failures of write-backs, which nobody waits for; by default they are logged.
    std::function<void(std::exception_ptr)> onError;
    // The application's version and the computer's name; by default what Qt reports.
    std::optional<QString> appVersion;
    std::optional<QString> deviceName;
};

// Reads of single security settings: the secure store's text first, then, when it holds nothing
// usable, the preferences key of the same name (which may hold nothing either).
struct SecureKey {
    // "true" or "false" in any letter case.
    static QCoro::Task<std::optional<bool>> getBool(QString key, SecureStorage& secure,
                                                    const qvprefs::Preferences& prefs);
    // A decimal integer.
    static QCoro::Task<std::optional<qint64>> getInt(QString key, SecureStorage& secure,
                                                     const qvprefs::Preferences& prefs);
    // The TOTP secret ("totp_secret_key").
    static QCoro::Task<std::optional<QString>> getString(SecureStorage& secure,
                                                         const qvprefs::Preferences& prefs);
};

// A current node that the settings do not hold, or hold for another wallet type.
class NodeLookupException : public QovaException {
public:
    using QovaException::QovaException;
};

// Whether a current-node entry really changed: another stored row (id) or another address, login or
// other connection field. Node equality alone ignores the id, and picking a twin of the current node
// under another id must still be saved.
struct SameCurrentNode {
    bool operator()(const Node& a, const Node& b) const { return a.id == b.id && a == b; }
};

class SettingsStore {
public:
    template <class T> using Field = reactive::Observable<T>;
    using NodeMap = reactive::ObservableMap<WalletType, Node, std::hash<WalletType>,
                                            std::equal_to<WalletType>, SameCurrentNode>;

    // Reads every setting, with its default where nothing usable is stored, and installs the
    // write-backs. A stored value that cannot be decoded (unknown code, position out of range, wrong
    // type) takes the default with one log line and never stops the load; nothing is written until a
    // field changes. Only a secure store that cannot be reached fails the load: falling back would
    // quietly turn off security settings. The current nodes are rows of the node table, so the
    // application database must be open; a failure to read it fails the load too.
    static QCoro::Task<std::unique_ptr<SettingsStore>> load(SettingsEnvironment environment);

    // Re-reads every persisted setting into this store after a backup restore replaced the stored
    // ones, by the same rules as load, all in one action: each changed field notifies once, and the
    // write-backs store what changed. The secure entries are read first, so a secure store that
    // cannot be reached fails the reload before any field has changed. A stored language that the
    // interface does not offer keeps the current language and is overwritten with it.
    QCoro::Task<> reload();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // ---- fields, in their declared order ----
    Field<const FiatCurrency*> fiatCurrency;
    Field<const Country*> selectedQovaPayCountry; // null: none chosen
    Field<bool> shouldShowYatPopup;
    Field<bool> shouldShowDEuroDisclaimer;
    Field<bool> shouldShowRepWarning;
    Field<bool> shouldShowMarketPlaceInDashboard;
    Field<bool> showAddressBookPopupEnabled;
    Field<bool> showCiBuildOverlay;
    Field<SyncStatusDisplayMode> syncStatusDisplayMode;
    // Read at load, never written back.
    reactive::ObservableList<ActionListDisplayMode> actionlistDisplayMode;
    Field<const BalanceDisplayMode*> balanceDisplayMode;
    Field<qint64> balanceHideCounter;
    Field<const BitcoinAmountDisplayMode*> displayAmountsInSatoshi;
    Field<const FiatApiMode*> fiatApiMode;
    Field<bool> shouldSaveRecipientAddress;
    Field<AutoGenerateSubaddressStatus> autoGenerateSubaddressStatus;
    Field<const MoneroSeedType*> moneroSeedType;
    Field<const BitcoinSeedType*> bitcoinSeedType;
    Field<const NanoSeedType*> nanoSeedType;
    // Read at load, never written back.
    Field<bool> isAppSecure;
    Field<bool> disableTradeOption;
    Field<bool> disableAutomaticExchangeStatusUpdates;
    Field<bool> useBlinkProtection;
    Field<FilterListOrderType> contactListOrder;
    Field<bool> disableBulletin;
    Field<FilterListOrderType> walletListOrder;
    Field<bool> walletListAscending;
    Field<bool> contactListAscending;
    Field<bool> allowBiometricalAuthentication;
    Field<bool> enableDuressPin;
    Field<bool> shouldRequireTOTP2FAForAccessingWallet;
    Field<bool> shouldRequireTOTP2FAForSendsToContact;
    Field<bool> shouldRequireTOTP2FAForSendsToNonContact;
    Field<bool> shouldRequireTOTP2FAForSendsToInternalWallets;
    Field<bool> shouldRequireTOTP2FAForExchangesToInternalWallets;
    Field<bool> shouldRequireTOTP2FAForExchangesToExternalWallets;
    Field<const Qova2FAPresetsOptions*> selectedQova2FAPreset;
    Field<bool> shouldRequireTOTP2FAForAddingContacts;
    Field<bool> shouldRequireTOTP2FAForCreatingNewWallets;
    Field<bool> shouldRequireTOTP2FAForAllSecurityAndBackupSettings;
    Field<bool> useTOTP2FA;
    Field<QString> totpSecretKey;
    Field<qint64> numberOfFailedTokenTrials;
    Field<const ExchangeApiMode*> exchangeStatus;
    Field<qint64> pinCodeLength;
    Field<PinCodeRequiredDuration> pinTimeOutDuration;
    Field<SeedPhraseLength> seedPhraseLength;
    Field<QString> languageCode;
    // The fee priority that new transactions of a wallet type start with; written back per type.
    reactive::ObservableMap<WalletType, const TransactionPriority*> priority;
    // Swap partner name to enabled: read from the stored switches at load and reload, changed and
    // saved as a whole only by the operations below.
    reactive::ObservableMap<QString, bool> trocadorProviderStates;
    Field<SortBalanceBy> sortBalanceBy;
    Field<bool> pinNativeTokenAtTop;
    Field<bool> useEtherscan;
    Field<bool> usePolygonScan;
    Field<bool> useBaseScan;
    Field<bool> useArbiScan;
    Field<bool> useBscScan;
    Field<bool> useRobinhoodScan;
    Field<bool> useTronGrid;
    Field<bool> useMempoolFeeAPI;
    reactive::ObservableSet<qint64> evmHiddenChainIds;
    Field<QString> defaultNanoRep;
    Field<QString> defaultBananoRep;
    Field<bool> lookupsTwitter;
    Field<bool> lookupsZanoAlias;
    Field<bool> lookupsMastodon;
    Field<bool> lookupsYatService;
    Field<bool> lookupsUnstoppableDomains;
    Field<bool> lookupsOpenAlias;
    Field<bool> lookupsENS;
    Field<bool> lookupsZcashNames;
    Field<bool> lookupsZcashAddress;
    Field<bool> lookupsWellKnown;
    Field<bool> lookupsFio;
    Field<bool> lookupsNostr;
    Field<bool> lookupsThorChain;
    Field<bool> lookupsBip353;
    Field<bool> lookupsLNUrl;
    Field<bool> usePayjoin;
    Field<bool> showPayjoinCard;
    // Each change also asks the background sync to run at the mode's frequency.
    Field<const SyncMode*> currentSyncMode;
    Field<bool> currentSyncAll;
    Field<bool> currentBuiltinTor;
    Field<qint64> customBitcoinFeeRate;
    Field<bool> silentPaymentsCardDisplay;
    Field<bool> mwebAlwaysScan;
    Field<bool> mwebCardDisplay;
    Field<bool> showZcashMissingFundsCard;
    Field<bool> mwebEnabled;
    Field<bool> hasEnabledMwebBefore;
    Field<QString> mwebNodeUri;
    Field<bool> enableAutomaticNodeSwitching;
    Field<QString> backgroundImage;
    Field<bool> forceDecentralizedExchanges;
    Field<bool> decentralizedExchangesPromptDismissed;
    Field<bool> mwebAdDismissed;
    Field<bool> accountsHomePromoDismissed;
    Field<bool> zcashMigrationModalViewed;
    // The current node of each wallet type, and Nano's proof-of-work node. Each change is saved as the
    // node's id under the type's key (saveCurrentNode, saveCurrentPowNode); failures of those writes go
    // to the error handler and the map keeps the new node.
    NodeMap nodes;
    NodeMap powNodes;

    // ---- plain values ----
    const QString& appVersion() const { return m_appVersion; }
    const QString& deviceName() const { return m_deviceName; }
    static constexpr bool walletPasswordDirectInput = false;
    qvprefs::Preferences& sharedPreferences() const { return *m_env.preferences; }
    SecureStorage& secureStorage() const { return *m_env.secureStorage; }

    // ---- current nodes ----
    // The current node of a wallet type. With a chain id, an EVM type's node is the one of the chain's
    // own wallet type, and only while an id is stored under the chain's key. Throws
    // NodeLookupException when there is none, or when the node held is of another wallet type.
    Node getCurrentNode(WalletType type, std::optional<int> chainId = std::nullopt) const;
    Node getCurrentPowNode(WalletType type) const;
    // Writes the node's id under the type's key and makes it the type's current node. An EVM node is
    // kept under the key of its own chain (by its own wallet type, not the one given) and also becomes
    // the current node of its own type. Throws for none and banano, and for an EVM node without a type
    // or without the EVM chains, before anything is written.
    void saveCurrentNode(const Node& node, WalletType type);
    // Only Nano's proof-of-work node is written; any type's entry is set.
    void saveCurrentPowNode(const Node& node, WalletType type);

    // ---- fee priorities ----
    // None for an EVM wallet type on the chains 56, 4663 and 42161, which have no priorities.
    const TransactionPriority* getPriority(WalletType type, std::optional<int> chainId = std::nullopt) const;
    const TransactionPriority* setPriority(WalletType type, const TransactionPriority* priority);

    // ---- swap partners ----
    // Rebuilds the partner switches for the partners offered now (each keeps its stored switch, new
    // ones start on) and saves them. Without any stored switches the fixed list of 22 partners is
    // taken, with the switches of the older one-key-per-partner form. A stored text that is not a
    // JSON object counts as no stored switches beyond the legacy ones, with a log line.
    void updateAllTrocadorProviderStates(const QStringList& names);
    void setTrocadorProviderState(const QString& name, bool enabled);
    // Writes the partner switches, in map order, as one JSON object.
    void saveMapToString();

    // ---- the accounts education carousel ----
    void dismissEducation();
    bool isEducationDismissed() const;

    // Every observable setting as "name: value" lines; the TOTP secret's value is left out.
    QString toString() const;

    // ---- keys ----
    static std::optional<QString> nodeIdKey(WalletType type);
    // The node key of an EVM chain: 56 bsc, 137 matic, 4663 robinhood, 8453 base, 42161 arbitrum, any
    // other eth.
    static QString nodeIdKeyForChainId(int chainId);
    static std::optional<QString> feePriorityKey(WalletType type);

private:
    struct Persistence;
    friend struct Persistence;
    struct FieldBinding;

    explicit SettingsStore(SettingsEnvironment environment);
    QCoro::Task<QHash<QString, std::optional<QString>>> readSecureTexts();
    void replacePartnerStates(const std::vector<std::pair<QString, bool>>& entries);
    void apply(const QHash<QString, std::optional<QString>>& secureTexts, bool reloading);
    void installWriteBacks();
    void report(std::exception_ptr error) const;

    SettingsEnvironment m_env;
    QString m_appVersion;
    QString m_deviceName;
    std::vector<FieldBinding> m_bindings;
    // Last, so that the reactions end before the fields they watch.
    std::vector<reactive::Disposer> m_writeBacks;
};

} // namespace qv
