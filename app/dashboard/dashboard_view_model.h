#pragma once
// What every home page reads about the current wallet: its history items in step with the engine's
// history, merged with trades, orders, invoices and payjoin sessions into one dated history; its sync
// status and offered actions; its EVM chain, Lightning and multi-account modes; background sync; the
// balance cards and the notices. Each instance binds to the wallet current when it is made, follows
// every later change of the current wallet, and owns its reactions (they end with it).

#include "app_core/app_store.h"
#include "app_core/sync_daemon.h"
#include "core/card_design.h"
#include "core/encryption_file_utils.h"
#include "core/wallet_info.h"
#include "dashboard/accounts/wallet_account_list_view_model.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/filter_items.h"
#include "dashboard/filter_stores.h"
#include "dashboard/history_item_index.h"
#include "dashboard/history_stores.h"
#include "dashboard/notification_permission.h"
#include "dashboard/trade_monitor.h"
#include "dashboard/transaction_list_item.h"
#include "proxies/proxy_records.h"
#include "secrets/key_service.h"

#include <prefs/preferences.h>
#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

class SystemPermissionException : public QovaException {
public:
    using QovaException::QovaException;
};

struct DashboardServices {
    // The current wallet's account list, or none for a wallet without accounts.
    std::function<std::shared_ptr<WalletAccountListViewModel>()> accountListFactory;
    std::shared_ptr<AnonpayTransactionsStore> anonpayTransactionsStore;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<BalanceViewModel> balanceViewModel;
    std::shared_ptr<KeyService> keyService;
    std::shared_ptr<OrderFilterStore> orderFilterStore;
    std::shared_ptr<OrdersStore> ordersStore;
    std::shared_ptr<PayjoinTransactionsStore> payjoinTransactionsStore;
    std::shared_ptr<SettingsStore> settingsStore;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<TradeFilterStore> tradeFilterStore;
    std::shared_ptr<TradeMonitor> tradeMonitor;
    std::shared_ptr<TradesStore> tradesStore;
    std::shared_ptr<TransactionFilterStore> transactionFilterStore;
    // Background sync's channel; none: the actions fail.
    std::shared_ptr<SyncDaemon> syncDaemon;
    std::shared_ptr<NotificationPermission> notificationPermission;
    // The reader of encrypted wallet files, for the weak-seed check.
    std::shared_ptr<EncryptionFileUtils> walletFiles;
    // The weak-seed list's text; none: the application's resource.
    std::function<QString()> weakSeedList;
    // Where the history's 300 ms delay runs; none: the thread's default scheduler.
    reactive::Scheduler* scheduler = nullptr;
};

// The current account's history rows, oldest first. Made only when something reads them: the home's
// three newest rows come from the wallet's history without them. Every change of the rows, made or
// not yet made, is one change of their version, which every read depends on.
class HistoryRows {
public:
    using Row = std::shared_ptr<TransactionListItem>;

    explicit HistoryRows(std::function<std::vector<Row>()> build) : m_build(std::move(build)) {}
    HistoryRows(const HistoryRows&) = delete;
    HistoryRows& operator=(const HistoryRows&) = delete;

    // The reference shows later changes; copy it to keep a snapshot.
    const std::vector<Row>& values() const {
        version();
        if (m_stale) {
            // Whoever reads the rows depends on their version only, not on what made them.
            m_rows = reactive::untracked([&] { return m_build(); });
            m_stale = false;
        }
        return m_rows;
    }
    std::size_t size() const { return values().size(); }
    // Depends on every change without making the rows.
    std::uint64_t version() const { return m_version.get(); }
    bool made() const { return !m_stale; }

    // The rest changes the rows and is run inside an action.
    void replace(std::vector<Row> rows) {
        m_rows = std::move(rows);
        m_stale = false;
        changed();
    }
    // The rows are made again at the next read.
    void discard() {
        m_rows.clear();
        m_stale = true;
        changed();
    }
    // The made rows, to change in place; call changed() after.
    std::vector<Row>& edit() { return m_rows; }
    void changed() { m_version.set(m_version.get() + 1); }

private:
    std::function<std::vector<Row>()> m_build;
    mutable std::vector<Row> m_rows;
    mutable bool m_stale = true;
    reactive::Observable<std::uint64_t> m_version{0};
};

class DashboardViewModel {
    // First: the computed values below read them.
    DashboardServices m_services;
    HistoryFilterItems m_filterItems;

public:
    using ItemList = std::vector<ActionListItemPtr>;
    using TransactionItems = HistoryRows;

    // A wallet must be current.
    explicit DashboardViewModel(DashboardServices services);
    ~DashboardViewModel();
    DashboardViewModel(const DashboardViewModel&) = delete;
    DashboardViewModel& operator=(const DashboardViewModel&) = delete;

    // ---- observable fields, in declaration order ----
    reactive::Observable<WalletType> type;
    reactive::Observable<QString> name;
    TransactionItems transactions;
    reactive::Observable<QString> subname;
    reactive::Observable<bool> isShowFirstYatIntroduction{false};
    reactive::Observable<bool> isShowSecondYatIntroduction{false};
    reactive::Observable<bool> isShowThirdYatIntroduction{false};
    reactive::ObservableList<CardDesign> cardDesigns;
    reactive::Observable<std::map<int, int>> cardOrder;
    reactive::Observable<bool> lightningMode{false};
    reactive::Observable<std::shared_ptr<WalletAccountListViewModel>> accountListViewModel;
    reactive::Observable<std::shared_ptr<WalletBase>> wallet;
    reactive::Observable<bool> silentPaymentsScanningActive{false};
    reactive::Observable<bool> mwebEnabled{false};
    reactive::Observable<bool> showDecredInfoCard{false};
    reactive::Observable<bool> showSeedBackupReminder{false};
    reactive::Observable<bool> isMultiAccountsEnabled{false};
    reactive::Observable<bool> backgroundSyncEnabled{false};
    reactive::Observable<bool> backgroundSyncNotificationsEnabled{false};
    reactive::Observable<bool> backgroundSyncNetworkUnmetered{false};
    reactive::Observable<bool> backgroundSyncBatteryNotLow{false};
    reactive::Observable<bool> backgroundSyncCharging{false};
    reactive::Observable<bool> backgroundSyncDeviceIdle{false};
    reactive::Observable<bool> batteryOptimizationEnabled{false};
    reactive::Observable<bool> hasSwapAction{true};
    reactive::Observable<bool> hasTradeAction{true};

    // ---- computed values, in declaration order ----
    reactive::Computed<bool> isMigratingToIronwood;
    reactive::Computed<bool> isSyncHeavy;
    reactive::Computed<bool> isDarkTheme;
    reactive::Computed<QString> address;
    reactive::Computed<bool> isTorEnabled;
    reactive::Computed<SyncStatusPtr> status;
    reactive::Computed<bool> shouldShowMwebAd;
    reactive::Computed<QString> syncStatusText;
    reactive::Computed<double> confirmationProgress;
    reactive::Computed<const BalanceDisplayMode*> balanceDisplayMode;
    reactive::Computed<bool> shouldShowMarketPlaceInDashboard;
    reactive::Computed<bool> showApps;
    reactive::Computed<std::vector<std::shared_ptr<TradeListItem>>> trades;
    reactive::Computed<std::vector<std::shared_ptr<OrderListItem>>> orders;
    reactive::Computed<std::vector<std::shared_ptr<AnonpayTransactionListItem>>> anonpayTransactions;
    reactive::Computed<std::vector<std::shared_ptr<PayjoinTransactionListItem>>> payjoinTransactions;
    reactive::Computed<bool> shouldShowBalanceHiddenMessage;
    reactive::Computed<double> price;
    reactive::Computed<bool> isAutoGenerateSubaddressesEnabled;
    reactive::Computed<ItemList> items;
    reactive::Computed<ItemList> itemsShort;
    reactive::Computed<bool> hasLightning;
    reactive::Computed<bool> hasWalletConnect;
    reactive::Computed<bool> isTestnet;
    reactive::Computed<bool> hasRescan;
    reactive::Computed<bool> hasBackgroundSync;
    reactive::Computed<bool> isMoneroViewOnly;
    reactive::Computed<std::optional<QString>> getMoneroError;
    reactive::Computed<std::optional<QString>> getWowneroError;
    reactive::Computed<bool> showZcashMissingFundsCard;
    reactive::Computed<bool> hasSilentPayments;
    reactive::Computed<bool> showSilentPaymentsCard;
    reactive::Computed<bool> isEVMWallet;
    reactive::Computed<QList<ChainInfo>> availableChains;
    reactive::Computed<std::optional<ChainInfo>> currentChain;
    reactive::Computed<bool> hasMweb;
    reactive::Computed<bool> showMwebCard;
    reactive::Computed<bool> canToggleMultiAccounts;
    reactive::Computed<std::vector<AccountListItem>> visibleAccounts;
    reactive::Computed<bool> hasBalance;
    reactive::Computed<bool> shouldShowSeedBackupReminder;
    reactive::Computed<bool> showPayjoinCard;
    reactive::Computed<bool> hasEnabledMwebBefore;
    reactive::Computed<bool> isEnabledSwapAction;
    reactive::Computed<bool> canSend;
    reactive::Computed<bool> isEnabledTradeAction;
    reactive::Computed<bool> isEnabledBulletinAction;
    reactive::Computed<bool> hasPowNodes;
    reactive::Computed<bool> hasSignMessages;
    reactive::Computed<bool> syncAll;
    reactive::Computed<bool> builtinTor;

    // The settings the view model reads (the settings sheet's rows read them too).
    const std::shared_ptr<SettingsStore>& settingsStore() const { return m_services.settingsStore; }
    // The stores and view models it was made with (the home parts read the balances and settings).
    const DashboardServices& services() const { return m_services; }

    // The filter page's switches (rebuilt on every wallet change).
    HistoryFilterItems& filterItems() { return m_filterItems; }
    void loadFilterItems() { m_filterItems.loadFilterItems(); }
    void changeAllFilterItems(bool value);

    // ---- actions ----
    QCoro::Task<void> reconnect();
    // Starts reconnect and returns at once.
    void refreshDashboard();
    // Switches an EVM wallet to BNB Smart Chain; nothing for any other wallet.
    QCoro::Task<void> selectChain();
    bool showBridge(const CryptoCurrency& currency) const;
    void toggleLightningMode();
    void resetLightningMode();
    QCoro::Task<void> setMultiAccountsEnabled(bool enabled);
    QCoro::Task<bool> isBackgroundSyncEnabled();
    QCoro::Task<bool> isBatteryOptimizationEnabled();
    QCoro::Task<void> enableBackgroundSync();
    QCoro::Task<void> disableBackgroundSync();
    QCoro::Task<void> setSyncMode(const SyncMode& mode);
    // Enabling with the permission denied throws SystemPermissionException and changes nothing.
    QCoro::Task<void> setBackgroundSyncNotificationsEnabled(bool enabled);

    // ---- cards and notices ----
    QList<int> cardAccountIndices() const;
    int currentCardAccountIndex() const;
    CardDesign currentCardDesign() const;
    QCoro::Task<void> loadCardDesigns();
    void loadSeedBackupReminder();
    QCoro::Task<void> dismissSeedBackupReminder();
    void dismissMwebAd();
    QCoro::Task<QList<std::shared_ptr<WalletInfo>>> walletsToBeRemoved();
    QCoro::Task<bool> shouldShowRemovalPopup();
    // The names of the Bitcoin wallets whose seed is on the weak-seed list. A wallet that cannot be
    // read is logged and left out; no file is written.
    QCoro::Task<QStringList> checkAffectedWallets();

    QString toString() const;

    // The balances the cards and notices show.
    BalanceViewModel& balanceViewModel() const { return *m_services.balanceViewModel; }

    // How many full rebuilds and incremental updates ran (for the pages' tests and the benchmark).
    int rebuildCount() const { return m_rebuilds; }
    int updateCount() const { return m_updates; }
    // The incremental update, as the history reaction runs it.
    QCoro::Task<void> transactionDisposerCallback();
    // The full rebuild of the current account's items (not for Monero wallets); they are made again
    // when next read.
    void reloadTransactions();

private:
    void onWalletChange(const std::shared_ptr<WalletBase>& newWallet);
    void walletChangeHandler(const std::shared_ptr<WalletBase>& newWallet);
    void onMoneroTransactionsUpdate(const std::shared_ptr<WalletBase>& w);
    void onMoneroAccountChange(const std::shared_ptr<WalletBase>& w);
    void setupBitcoinAccountChangeReaction(const std::shared_ptr<WalletBase>& w);
    void installMoneroAccountReaction(const std::shared_ptr<WalletBase>& w);
    void installHistoryReaction();
    // One step of the incremental update: the shown wallet and the app's current one.
    void updateTransactions(WalletBase& w, WalletBase& current);
    void setWalletFields(const WalletBase& w);
    void checkMweb();
    QCoro::Task<void> selectPrimaryAccount();
    void startCardDesigns();
    std::shared_ptr<TransactionListItem> makeItem(std::shared_ptr<TransactionInfo> entry,
                                                  const QString& key) const;
    std::vector<std::shared_ptr<TransactionInfo>> currentAccountSource(const WalletBase& w) const;
    // The rows of the last rebuild's entries, oldest first and, between equal dates, in their order.
    std::vector<std::shared_ptr<TransactionListItem>> buildRows() const;
    // Of the rows the last rebuild's entries make and the filters keep, the `count` newest that no
    // payjoin session stands for, and every one a session stands for, in the rows' order; the rows
    // themselves are not made.
    ItemList newestRows(std::size_t count) const;
    // The history's items, filtered, in no order and without headers; `own` are the wallet's rows.
    ItemList listedItems(const ItemList& own) const;
    ItemList computeItems() const;
    // The three newest of the listed items, in the order `items` has them.
    ItemList computeItemsShort() const;
    QString walletId() const;

    reactive::Disposer m_accountReaction;
    reactive::Disposer m_walletReaction;
    reactive::Disposer m_historyReaction;
    reactive::Disposer m_chainReaction;
    reactive::Disposer m_silentPaymentsReaction;
    reactive::Disposer m_mwebReaction;
    reactive::Disposer m_tradesReaction;
    HistoryItemIndex m_historyIndex;
    // The current account's entries as of the last rebuild, in the history's order, until the rows are
    // made of them: the next incremental update compares the history with them.
    mutable std::vector<std::shared_ptr<TransactionInfo>> m_loaded;
    // The Julian day of each loaded entry's date, read in the same walk as the copy: the home's pick of
    // its newest rows passes over old entries without reaching into each one again.
    mutable std::vector<qint64> m_loadedDays;
    // Instead of a copy, the whole history as of the last rebuild: its entries are copied only when the
    // rows are made or the history changes, and until it changes the home's newest come from the
    // history's own day order. m_loadedWallet holds the history.
    mutable std::shared_ptr<const HistorySnapshot> m_loadedSnapshot;
    mutable std::shared_ptr<WalletBase> m_loadedWallet;
    WalletType m_loadedType = WalletType::none;
    bool m_updating = false;
    bool m_updateAgain = false;
    int m_rebuilds = 0;
    int m_updates = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// "<wallet type>_transaction_history_item_<id>_key" is TransactionListItem::keyFor; this is the
// Monero form.
QString moneroTransactionKey(const QString& id);

} // namespace qv
