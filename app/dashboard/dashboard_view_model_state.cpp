#include "dashboard/dashboard_view_model.h"

#include "app_core/exception_handler.h"
#include "core/balance_card_layout.h"
#include "core/balance_card_style_settings.h"
#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/state_error.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "dashboard/date_section_items.h"
#include "dashboard/local_instant.h"
#include "proxies/proxy_globals.h"

#include <algorithm>
#include <unordered_set>

namespace qv {

namespace {

template <class Item>
std::vector<std::shared_ptr<Item>> ofWallet(const std::vector<std::shared_ptr<Item>>& all, auto&& belongs) {
    std::vector<std::shared_ptr<Item>> out;
    for (const auto& item : all) {
        if (belongs(*item))
            out.push_back(item);
    }
    return out;
}

} // namespace

DashboardViewModel::DashboardViewModel(DashboardServices services)
    : m_services(std::move(services)),
      m_filterItems(m_services.appStore, m_services.transactionFilterStore, m_services.tradeFilterStore,
                    m_services.orderFilterStore),
      transactions([this] { return buildRows(); }), isMigratingToIronwood([this] {
          const auto w = wallet.get();
          return w->type() == WalletType::zcash && zcash() && zcash()->orchardMigratable(*w);
      }),
      isSyncHeavy([this] {
          switch (wallet.get()->type()) {
          case WalletType::monero:
          case WalletType::wownero:
          case WalletType::decred:
          case WalletType::zcash:
          case WalletType::zano:
              return true;
          case WalletType::bitcoin:
              return silentPaymentsScanningActive.get() && hasSilentPayments.get();
          case WalletType::litecoin:
              return mwebEnabled.get() && hasMweb.get();
          default:
              return false;
          }
      }),
      isDarkTheme([this] {
          const auto& themes = m_services.appStore->themeStore;
          return themes && !themes->currentTheme.get().isLight();
      }),
      address([this] { return wallet.get()->walletAddresses().address(); }),
      isTorEnabled([this] { return m_services.settingsStore->currentBuiltinTor.get(); }),
      status([this] { return wallet.get()->syncStatus.get(); }), shouldShowMwebAd([] { return false; }),
      syncStatusText([this] {
          const SyncStatusPtr s = status.get();
          if (isSyncStatus<FailedSyncStatus>(s) || isSyncStatus<LostConnectionSyncStatus>(s))
              return QStringLiteral("Please try to connect to another node");
          if (const auto* syncing = dynamic_cast<const SyncingSyncStatus*>(s.get()))
              return QString::number(syncing->blocksLeft()) + QStringLiteral(" Blocks Remaining");
          return QString();
      }),
      confirmationProgress([this] {
          qint64 needed = 0;
          qint64 have = 0;
          for (const auto& item : transactions.values()) {
              const int n = item->neededConfirmations();
              if (n == 0)
                  continue;
              const int c = item->transaction->confirmations();
              if (c < n) {
                  needed += n;
                  have += c;
              }
          }
          return needed == 0 ? 1.0 : double(have) / double(needed);
      }),
      balanceDisplayMode([this] { return m_services.settingsStore->balanceDisplayMode.get(); }),
      shouldShowMarketPlaceInDashboard(
          [this] { return m_services.settingsStore->shouldShowMarketPlaceInDashboard.get(); }),
      showApps([this] { return m_services.settingsStore->shouldShowMarketPlaceInDashboard.get(); }),
      trades([this] {
          const auto w = wallet.get();
          const QString id = w->walletInfo()->id;
          const auto chain = w->chainId();
          return ofWallet(m_services.tradesStore->trades.values(), [&](const TradeListItem& item) {
              return item.trade.walletId == id && (!item.trade.chainId || item.trade.chainId == chain);
          });
      }),
      orders([this] {
          const QString id = wallet.get()->walletInfo()->id;
          return ofWallet(m_services.ordersStore->orders.values(),
                          [&](const OrderListItem& item) { return item.order.walletId == id; });
      }),
      anonpayTransactions([this] {
          const QString id = wallet.get()->walletInfo()->id;
          return ofWallet(
              m_services.anonpayTransactionsStore->transactions.values(),
              [&](const AnonpayTransactionListItem& item) { return item.transaction.walletId == id; });
      }),
      payjoinTransactions([this] {
          const QString id = wallet.get()->walletInfo()->id;
          return ofWallet(m_services.payjoinTransactionsStore->transactions.values(),
                          [&](const PayjoinTransactionListItem& item) { return item.session.id == id; });
      }),
      shouldShowBalanceHiddenMessage([this] {
          return balanceDisplayMode.get() == &BalanceDisplayMode::hiddenBalance() &&
                 m_services.settingsStore->balanceHideCounter.get() < 10;
      }),
      price([this] { return m_services.balanceViewModel->price.get(); }),
      isAutoGenerateSubaddressesEnabled([this] {
          return m_services.settingsStore->autoGenerateSubaddressStatus.get() !=
                 AutoGenerateSubaddressStatus::disabled;
      }),
      items([this] { return computeItems(); }), itemsShort([this] { return computeItemsShort(); }),
      hasLightning([this] {
          const auto w = wallet.get();
          // Nothing of Lightning shows in a build without its payments SDK.
          return w->type() == WalletType::bitcoin && !w->walletInfo()->hardwareWalletType && bitcoin() &&
                 bitcoin()->isLightningAvailable() && bitcoin()->useLightning(*w);
      }),
      hasWalletConnect([this] {
          const auto w = wallet.get();
          return isWalletConnectCompatibleChain(w->type()) && !w->isHardwareWallet();
      }),
      isTestnet([this] {
          const auto w = wallet.get();
          return w->type() == WalletType::bitcoin && w->isTestnet();
      }),
      hasRescan([this] { return wallet.get()->hasRescan(); }),
      hasBackgroundSync([this] { return wallet.get()->type() == WalletType::monero; }),
      isMoneroViewOnly([this] {
          return wallet.get()->type() == WalletType::monero && monero() && monero()->isViewOnly();
      }),
      getMoneroError([this]() -> std::optional<QString> {
          if (wallet.get()->type() != WalletType::monero || !monero())
              return std::nullopt;
          try {
              monero()->checkIfMoneroCApiIsFine();
              return std::nullopt;
          } catch (const QovaException& e) {
              return e.message();
          } catch (const std::exception& e) {
              return QString::fromUtf8(e.what());
          }
      }),
      getWowneroError([]() -> std::optional<QString> { return std::nullopt; }),
      showZcashMissingFundsCard([] { return false; }), hasSilentPayments([this] {
          const auto w = wallet.get();
          if (w->type() != WalletType::bitcoin || w->isHardwareWallet() || !bitcoin())
              return false;
          for (const auto& [key, value] : bitcoin()->getWalletKeys(*w)) {
              if (key == QLatin1String("privateKey"))
                  return !value.isEmpty();
          }
          return false;
      }),
      showSilentPaymentsCard([this] {
          return hasSilentPayments.get() && m_services.settingsStore->silentPaymentsCardDisplay.get();
      }),
      isEVMWallet([this] { return isEvmWalletType(wallet.get()->type()); }), availableChains([this] {
          return isEVMWallet.get() && evm() ? evm()->getAllChains() : QList<ChainInfo>();
      }),
      currentChain([this]() -> std::optional<ChainInfo> {
          return isEVMWallet.get() && evm() ? evm()->getCurrentChain(*wallet.get()) : std::nullopt;
      }),
      hasMweb([] { return false; }), showMwebCard([this] {
          return hasMweb.get() && m_services.settingsStore->mwebCardDisplay.get() && !mwebEnabled.get();
      }),
      canToggleMultiAccounts([this] { return wallet.get()->canToggleMultiAccounts(); }),
      visibleAccounts([this] {
          std::vector<AccountListItem> out;
          const auto list = accountListViewModel.get();
          if (!list)
              return out;
          const auto accounts = list->accounts();
          if (accounts.empty())
              return out;
          if (isMultiAccountsEnabled.get()) {
              std::unordered_set<int> shown;
              for (const auto& [position, index] : cardOrder.get())
                  shown.insert(index);
              for (const AccountListItem& a : accounts) {
                  if (shown.count(a.id))
                      out.push_back(a);
              }
              return out;
          }
          const auto primary = std::find_if(accounts.begin(), accounts.end(),
                                            [](const AccountListItem& a) { return a.id == 0; });
          out.push_back(primary == accounts.end() ? accounts.front() : *primary);
          return out;
      }),
      hasBalance([this] {
          bool any = false;
          wallet.get()->balance.forEach([&](const CryptoCurrency::Ptr&, const std::shared_ptr<Balance>& b) {
              const auto nonZero = [](const std::optional<Money>& m) { return m && !m->isZero(); };
              any = any || !b->available().isZero() || !b->additional().isZero() ||
                    nonZero(b->secondAvailable()) || nonZero(b->secondAdditional());
          });
          return any;
      }),
      shouldShowSeedBackupReminder([this] { return showSeedBackupReminder.get() && hasBalance.get(); }),
      showPayjoinCard([] { return false; }),
      hasEnabledMwebBefore([this] { return m_services.settingsStore->hasEnabledMwebBefore.get(); }),
      isEnabledSwapAction(
          [this] { return m_services.settingsStore->exchangeStatus.get() != &ExchangeApiMode::disabled(); }),
      canSend([] { return true; }),
      isEnabledTradeAction([this] { return !m_services.settingsStore->disableTradeOption.get(); }),
      isEnabledBulletinAction([this] { return !m_services.settingsStore->disableBulletin.get(); }),
      hasPowNodes([this] {
          const WalletType t = wallet.get()->type();
          return t == WalletType::nano || t == WalletType::banano;
      }),
      hasSignMessages([this] {
          const auto w = wallet.get();
          const WalletType t = w->type();
          return !w->isHardwareWallet() && t != WalletType::none && t != WalletType::haven &&
                 t != WalletType::zano && t != WalletType::zcash;
      }),
      syncAll([this] { return m_services.settingsStore->currentSyncAll.get(); }),
      builtinTor([this] { return m_services.settingsStore->currentBuiltinTor.get(); }) {
    // Plain fields take the current wallet (one must be current).
    const auto current = reactive::untracked([&] { return m_services.appStore->wallet.get(); });
    if (!current)
        throw StateError(QStringLiteral("The dashboard needs a current wallet"));
    reactive::runInAction([&] {
        wallet.set(current);
        // The wallet's cards and flags.
        showDecredInfoCard.set(
            current->type() == WalletType::decred &&
            m_services.preferences->getBool(QStringLiteral("show_decred_info_card")).value_or(true));
        showSeedBackupReminder.set(current->walletInfo()->showSeedBackupReminder);
        setWalletFields(*current);
        backgroundSyncNotificationsEnabled.set(
            m_services.preferences->getBool(QStringLiteral("background_sync_notifications_enabled"))
                .value_or(false));
    });
    [[maybe_unused]] auto backgroundSync = isBackgroundSyncEnabled();
    [[maybe_unused]] auto battery = isBatteryOptimizationEnabled();
    reactive::runInAction([&] {
        accountListViewModel.set(m_services.accountListFactory ? m_services.accountListFactory() : nullptr);
    });
    // The history: filters, the account's entries, the reactions on the wallet, its account and history.
    loadFilterItems();
    if (current->type() == WalletType::monero && monero()) {
        reactive::runInAction([&] { subname.set(monero()->getCurrentAccount(*current).label); });
        installMoneroAccountReaction(current);
        std::vector<std::shared_ptr<TransactionInfo>> entries;
        const auto account = monero()->getCurrentAccount(*current).id;
        current->transactionHistory().transactions.forEach(
            [&](const QString&, const std::shared_ptr<TransactionInfo>& e) {
                if (monero()->transactionAccountIndex(*e) == account)
                    entries.push_back(e);
            });
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a->date() < b->date(); });
        std::vector<std::shared_ptr<TransactionListItem>> rows;
        for (auto& e : entries)
            rows.push_back(makeItem(e, moneroTransactionKey(e->id())));
        reactive::runInAction([&] { transactions.replace(std::move(rows)); });
        m_historyIndex.invalidate();
    } else {
        reactive::runInAction([&] { subname.set(QString()); });
        reloadTransactions();
    }
    setupBitcoinAccountChangeReaction(current);
    m_walletReaction =
        reactive::reaction([appStore = m_services.appStore] { return appStore->wallet.get(); },
                           [this](const std::shared_ptr<WalletBase>& w) { walletChangeHandler(w); },
                           {.name = "dashboard wallet"});
    installHistoryReaction();
    // The silent-payment scanning flag follows the wallet's status while it has silent payments.
    if (reactive::untracked([&] { return hasSilentPayments.get(); })) {
        const auto copyScanning = [this] {
            const auto w = m_services.appStore->wallet.get();
            if (w && bitcoin() && (w->type() == WalletType::bitcoin || w->type() == WalletType::litecoin))
                silentPaymentsScanningActive.set(bitcoin()->silentPaymentsScanningActive(*w));
        };
        reactive::runInAction(copyScanning);
        m_silentPaymentsReaction = reactive::reaction(
            [this] { return wallet.get()->syncStatus.get(); },
            [copyScanning](const SyncStatusPtr&) { copyScanning(); }, {.name = "dashboard silent payments"});
    }
    startCardDesigns();
    checkMweb();
    m_mwebReaction = reactive::reaction([this] { return m_services.settingsStore->mwebAlwaysScan.get(); },
                                        [this](bool) { checkMweb(); }, {.name = "dashboard mweb"});
    m_tradesReaction =
        reactive::reaction([this] { return m_services.tradesStore->trades.values(); },
                           [this](const auto&) { m_services.tradeMonitor->monitorActiveTrades(walletId()); },
                           {.name = "dashboard trades"});
    m_services.tradeMonitor->monitorActiveTrades(walletId());
}

void DashboardViewModel::changeAllFilterItems(bool value) {
    reactive::runInAction([&] { m_filterItems.changeAllFilterItems(value); });
}

// ---- the history ----

DashboardViewModel::ItemList DashboardViewModel::newestRows(std::size_t count) const {
    // Follows the rows' changes as the made rows would, without making them.
    transactions.version();
    ItemList out;
    std::unordered_set<QString> sessionTransactions;
    for (const auto& p : payjoinTransactions.get()) {
        if (p->session.txId)
            sessionTransactions.insert(*p->session.txId);
    }
    const TransactionFilterStore& filters = *m_services.transactionFilterStore;
    const bool everyEntry = filters.displayAll.get();
    // The rows are oldest first and, between equal dates, in the history's order: the newest are the
    // latest dates and, between equal dates, the first in the history.
    struct Pick {
        qint64 at;
        std::size_t index;
        std::shared_ptr<TransactionInfo> entry;
    };
    std::vector<Pick> newest;
    newest.reserve(count + 1);
    const auto before = [](const Pick& a, const Pick& b) {
        return a.at != b.at ? a.at > b.at : a.index < b.index;
    };
    std::vector<Pick> sessions;
    // A date whose day lies three or more before the last pick's is older whatever the two dates' zones
    // (offsets stay within a day of UTC): its instant is not needed.
    constexpr qint64 kDaysApart = 3;
    std::optional<qint64> lastPickDay;
    const LocalInstantBatch batch;
    // Looks at one entry of the given day; false once no entry of that day or an earlier one can be picked.
    const auto consider = [&](qint64 day, std::size_t index, const std::shared_ptr<TransactionInfo>& held) {
        // Without payment sessions an old entry is passed over on its recorded day alone: whether the
        // filters keep it does not matter then.
        if (sessionTransactions.empty() && lastPickDay && day <= *lastPickDay - kDaysApart)
            return false;
        const TransactionInfo& entry = *held;
        if (!everyEntry && !filters.keeps(entry))
            return true;
        const bool session = !sessionTransactions.empty() && sessionTransactions.count(entry.id());
        if (!session && lastPickDay && day <= *lastPickDay - kDaysApart)
            return true;
        Pick pick{itemInstant(entry.date()), index, held};
        if (session) {
            sessions.push_back(std::move(pick));
            return true;
        }
        if (newest.size() == count && (count == 0 || !before(pick, newest.back())))
            return true;
        const auto at = std::upper_bound(newest.begin(), newest.end(), pick, before);
        newest.insert(at, std::move(pick));
        if (newest.size() > count)
            newest.pop_back();
        const QDateTime& last = newest.back().entry->date();
        if (newest.size() == count && last.isValid())
            lastPickDay = last.date().toJulianDay();
        return true;
    };
    if (m_loadedSnapshot && !m_loadedSnapshot->historyChanged()) {
        // The history's own day order, latest first: the walk ends at the first day too old to matter.
        m_loadedWallet->transactionHistory().forEachNewestDayFirst(
            [&](qint64 day, std::uint64_t position, const std::shared_ptr<TransactionInfo>& entry) {
                return consider(day, std::size_t(position), entry);
            });
    } else {
        // The history changed since the rebuild: the entries as they were then.
        const auto& loaded = m_loadedSnapshot ? m_loadedSnapshot->entries() : m_loaded;
        const bool daysKnown = m_loadedDays.size() == loaded.size();
        for (std::size_t i = 0; i < loaded.size(); ++i)
            consider(daysKnown ? m_loadedDays[i] : loaded[i]->date().date().toJulianDay(), i, loaded[i]);
    }
    std::vector<Pick> picked = std::move(newest);
    picked.insert(picked.end(), sessions.begin(), sessions.end());
    // In the rows' order.
    std::sort(picked.begin(), picked.end(),
              [](const Pick& a, const Pick& b) { return a.at != b.at ? a.at < b.at : a.index < b.index; });
    for (const Pick& p : picked)
        out.push_back(makeItem(p.entry, TransactionListItem::keyFor(m_loadedType, p.entry->id())));
    return out;
}

DashboardViewModel::ItemList DashboardViewModel::listedItems(const ItemList& ownRows) const {
    const auto w = wallet.get();
    ItemList list;
    {
        ItemList own = ownRows;
        for (const auto& item : anonpayTransactions.get())
            own.push_back(item);
        list = m_services.transactionFilterStore->filtered(own);
    }
    for (const auto& item : m_services.tradeFilterStore->filtered(trades.get(), *w))
        list.push_back(item);
    for (const auto& item : m_services.orderFilterStore->filtered(orders.get(), *w))
        list.push_back(item);
    const auto& payjoins = payjoinTransactions.get();
    if (!payjoins.empty()) {
        std::unordered_set<QString> sessionTransactions;
        for (const auto& p : payjoins) {
            if (p->session.txId)
                sessionTransactions.insert(*p->session.txId);
        }
        std::unordered_set<const PayjoinTransactionListItem*> matched;
        for (const auto& item : list) {
            const auto* row = dynamic_cast<const TransactionListItem*>(item.get());
            if (!row || !sessionTransactions.count(row->transaction->id()))
                continue;
            for (const auto& p : payjoins) {
                if (p->session.txId == row->transaction->id()) {
                    // The session carries the wallet transaction it produced, for its status.
                    p->transaction = row->transaction;
                    break;
                }
            }
        }
        for (const auto& p : payjoins)
            list.push_back(p);
        std::erase_if(list, [&](const ActionListItemPtr& item) {
            const auto* row = dynamic_cast<const TransactionListItem*>(item.get());
            return row && sessionTransactions.count(row->transaction->id());
        });
    }
    return list;
}

DashboardViewModel::ItemList DashboardViewModel::computeItems() const {
    ItemList list = listedItems(ItemList(transactions.values().begin(), transactions.values().end()));
    return formattedItemsList(list, QDateTime::currentDateTime());
}

// The home shows three rows: they are picked from the listed items without ordering and heading the whole
// history, newest first and, between equal dates, in listed order, as the sorted list has them.
DashboardViewModel::ItemList DashboardViewModel::computeItemsShort() const {
    constexpr std::size_t shownRows = 3;
    // Made rows are read as they are; otherwise only the history's newest are made.
    const ItemList list =
        listedItems(transactions.made() ? ItemList(transactions.values().begin(), transactions.values().end())
                                        : newestRows(shownRows));
    std::vector<std::pair<qint64, std::size_t>> keyed;
    keyed.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        keyed.emplace_back(list[i]->instant(), i);
    const auto shown = std::min<std::size_t>(shownRows, keyed.size());
    std::partial_sort(keyed.begin(), keyed.begin() + std::ptrdiff_t(shown), keyed.end(),
                      [](const auto& a, const auto& b) {
                          return a.first != b.first ? a.first > b.first : a.second < b.second;
                      });
    ItemList out;
    for (std::size_t i = 0; i < shown; ++i)
        out.push_back(list[keyed[i].second]);
    return out;
}

// ---- state and actions ----

QCoro::Task<void> DashboardViewModel::reconnect() {
    const auto w = reactive::untracked([&] { return wallet.get(); });
    std::optional<int> chainId;
    if (isEvmWalletType(w->type()) && evm())
        chainId = evm()->getSelectedChainId(*w);
    const Node node = m_services.settingsStore->getCurrentNode(w->type(), chainId);
    co_await w->connectToNode(std::make_shared<Node>(node));
    if (reactive::untracked([&] { return hasSilentPayments.get(); }) && bitcoin()) {
        [[maybe_unused]] auto scanning = bitcoin()->setScanningActive(
            *w, reactive::untracked([&] { return silentPaymentsScanningActive.get(); }));
    }
}

void DashboardViewModel::refreshDashboard() {
    ExceptionHandler::runGuarded(reconnect());
}

QCoro::Task<void> DashboardViewModel::selectChain() {
    const auto w = reactive::untracked([&] { return wallet.get(); });
    if (!isEvmWalletType(w->type()) || !evm())
        co_return;
    const Node node = m_services.settingsStore->getCurrentNode(w->type(), 56);
    co_await evm()->selectChain(*w, 56, std::make_shared<Node>(node));
}

bool DashboardViewModel::showBridge(const CryptoCurrency& currency) const {
    const auto w = reactive::untracked([&] { return wallet.get(); });
    return isEvmWalletType(w->type()) && evm() && evm()->isUSDT0Token(*w, currency);
}

void DashboardViewModel::toggleLightningMode() {
    const bool on = !reactive::untracked([&] { return lightningMode.get(); });
    reactive::runInAction([&] { lightningMode.set(on); });
    if (on) {
        [](DashboardViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
            co_await self->selectPrimaryAccount();
            if (!*alive)
                co_return;
            if (!reactive::untracked([&] { return self->lightningMode.get(); }) &&
                reactive::untracked([&] { return self->isMultiAccountsEnabled.get(); }))
                co_await self->loadCardDesigns();
        }(this, m_alive);
    } else {
        startCardDesigns();
    }
}

void DashboardViewModel::resetLightningMode() {
    reactive::runInAction([&] { lightningMode.set(false); });
}

QCoro::Task<void> DashboardViewModel::selectPrimaryAccount() {
    const auto w = reactive::untracked([&] { return wallet.get(); });
    const auto list = reactive::untracked([&] { return accountListViewModel.get(); });
    if (w->type() != WalletType::bitcoin || !list)
        co_return;
    const auto selected = reactive::untracked([&] { return list->selectedAccount(); });
    if (selected && selected->id == 0)
        co_return;
    for (const AccountListItem& a : reactive::untracked([&] { return list->accounts(); })) {
        if (a.id == 0) {
            co_await list->select(a);
            co_return;
        }
    }
}

QCoro::Task<void> DashboardViewModel::setMultiAccountsEnabled(bool enabled) {
    const auto w = reactive::untracked([&] { return wallet.get(); });
    if (!reactive::untracked([&] { return canToggleMultiAccounts.get(); }))
        co_return;
    const auto alive = m_alive;
    if (!enabled)
        co_await selectPrimaryAccount();
    const auto info = w->walletInfo();
    const auto previous = info->isMultiAccountsEnabled;
    info->isMultiAccountsEnabled = enabled;
    try {
        info->save();
    } catch (...) {
        info->isMultiAccountsEnabled = previous;
        throw;
    }
    if (!*alive)
        co_return;
    reactive::runInAction([&] { isMultiAccountsEnabled.set(enabled); });
    if (const auto list = reactive::untracked([&] { return accountListViewModel.get(); }))
        co_await list->reload();
    co_await loadCardDesigns();
    if (enabled)
        ExceptionHandler::runGuarded(w->startSync());
}

QCoro::Task<bool> DashboardViewModel::isBackgroundSyncEnabled() {
    co_return false;
}

QCoro::Task<bool> DashboardViewModel::isBatteryOptimizationEnabled() {
    co_return false;
}

QCoro::Task<void> DashboardViewModel::enableBackgroundSync() {
    if (!m_services.syncDaemon)
        throw StateError(QStringLiteral("Background sync is not available"));
    const auto alive = m_alive;
    const auto* mode = reactive::untracked([&] { return m_services.settingsStore->currentSyncMode.get(); });
    const int minutes = mode ? int(mode->frequency().count()) : 0;
    const QString answer = co_await m_services.syncDaemon->startBackgroundSync(minutes);
    printV(QStringLiteral("Background sync enabled: ") + answer);
    // A failed start leaves background sync reported off.
    if (*alive && answer != QLatin1String("Failed to start background sync"))
        reactive::runInAction([&] { backgroundSyncEnabled.set(true); });
}

QCoro::Task<void> DashboardViewModel::disableBackgroundSync() {
    if (!m_services.syncDaemon)
        throw StateError(QStringLiteral("Background sync is not available"));
    const auto alive = m_alive;
    const QString answer = co_await m_services.syncDaemon->stopBackgroundSync();
    printV(QStringLiteral("Background sync disabled: ") + answer);
    if (*alive && answer != QLatin1String("Failed to stop background sync"))
        reactive::runInAction([&] { backgroundSyncEnabled.set(false); });
}

QCoro::Task<void> DashboardViewModel::setSyncMode(const SyncMode& mode) {
    reactive::runInAction([&] { m_services.settingsStore->currentSyncMode.set(&mode); });
    co_await enableBackgroundSync();
}

QCoro::Task<void> DashboardViewModel::setBackgroundSyncNotificationsEnabled(bool enabled) {
    const QString key = QStringLiteral("background_sync_notifications_enabled");
    if (!enabled) {
        reactive::runInAction([&] { backgroundSyncNotificationsEnabled.set(false); });
        m_services.preferences->setBool(key, false);
        co_return;
    }
    const auto permission = m_services.notificationPermission;
    if (permission && !permission->isGranted()) {
        const auto alive = m_alive;
        const bool granted = co_await permission->request();
        if (!granted)
            throw SystemPermissionException(QStringLiteral("Notification permission denied"));
        if (!*alive)
            co_return;
    }
    reactive::runInAction([&] { backgroundSyncNotificationsEnabled.set(true); });
    m_services.preferences->setBool(key, true);
}

void DashboardViewModel::checkMweb() {
    if (!reactive::untracked([&] { return hasMweb.get(); }))
        return;
    const auto w = reactive::untracked([&] { return wallet.get(); });
    if (!bitcoin())
        return;
    const bool on = bitcoin()->getMwebEnabled(*w);
    reactive::runInAction([&] {
        mwebEnabled.set(on);
        m_services.balanceViewModel->mwebEnabled.set(on);
    });
}

QString DashboardViewModel::toString() const {
    QStringList lines;
    const auto line = [&](const char* label, const QString& value) {
        lines << QString::fromLatin1(label) + QStringLiteral(": ") + value;
    };
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    const auto count = [](std::size_t n) { return QStringLiteral("[%1 items]").arg(n); };
    line("type", enumToString(type.get()));
    line("name", name.get());
    line("transactions", count(transactions.size()));
    line("subname", subname.get());
    line("isShowFirstYatIntroduction", flag(isShowFirstYatIntroduction.get()));
    line("isShowSecondYatIntroduction", flag(isShowSecondYatIntroduction.get()));
    line("isShowThirdYatIntroduction", flag(isShowThirdYatIntroduction.get()));
    line("cardDesigns", count(cardDesigns.size()));
    QStringList order;
    for (const auto& [position, index] : cardOrder.get())
        order << QStringLiteral("%1: %2").arg(position).arg(index);
    line("cardOrder", QLatin1Char('{') + order.join(QStringLiteral(", ")) + QLatin1Char('}'));
    line("lightningMode", flag(lightningMode.get()));
    line("accountListViewModel",
         accountListViewModel.get() ? QStringLiteral("present") : QStringLiteral("null"));
    line("wallet", wallet.get()->walletInfo()->id);
    line("silentPaymentsScanningActive", flag(silentPaymentsScanningActive.get()));
    line("mwebEnabled", flag(mwebEnabled.get()));
    line("showDecredInfoCard", flag(showDecredInfoCard.get()));
    line("showSeedBackupReminder", flag(showSeedBackupReminder.get()));
    line("isMultiAccountsEnabled", flag(isMultiAccountsEnabled.get()));
    line("backgroundSyncEnabled", flag(backgroundSyncEnabled.get()));
    line("backgroundSyncNotificationsEnabled", flag(backgroundSyncNotificationsEnabled.get()));
    line("backgroundSyncNetworkUnmetered", flag(backgroundSyncNetworkUnmetered.get()));
    line("backgroundSyncBatteryNotLow", flag(backgroundSyncBatteryNotLow.get()));
    line("backgroundSyncCharging", flag(backgroundSyncCharging.get()));
    line("backgroundSyncDeviceIdle", flag(backgroundSyncDeviceIdle.get()));
    line("batteryOptimizationEnabled", flag(batteryOptimizationEnabled.get()));
    line("hasSwapAction", flag(hasSwapAction.get()));
    line("hasTradeAction", flag(hasTradeAction.get()));
    line("isMigratingToIronwood", flag(isMigratingToIronwood.get()));
    line("isSyncHeavy", flag(isSyncHeavy.get()));
    line("isDarkTheme", flag(isDarkTheme.get()));
    line("address", address.get());
    line("isTorEnabled", flag(isTorEnabled.get()));
    line("status", status.get() ? status.get()->toString() : QStringLiteral("null"));
    line("shouldShowMwebAd", flag(shouldShowMwebAd.get()));
    line("syncStatusText", syncStatusText.get());
    line("confirmationProgress", QString::number(confirmationProgress.get()));
    line("balanceDisplayMode", balanceDisplayMode.get() ? balanceDisplayMode.get()->toString() : QString());
    line("shouldShowMarketPlaceInDashboard", flag(shouldShowMarketPlaceInDashboard.get()));
    line("showApps", flag(showApps.get()));
    line("trades", count(trades.get().size()));
    line("orders", count(orders.get().size()));
    line("anonpayTransactions", count(anonpayTransactions.get().size()));
    line("payjoinTransactions", count(payjoinTransactions.get().size()));
    line("shouldShowBalanceHiddenMessage", flag(shouldShowBalanceHiddenMessage.get()));
    line("price", QString::number(price.get()));
    line("isAutoGenerateSubaddressesEnabled", flag(isAutoGenerateSubaddressesEnabled.get()));
    line("items", count(items.get().size()));
    line("itemsShort", count(itemsShort.get().size()));
    line("hasLightning", flag(hasLightning.get()));
    line("hasWalletConnect", flag(hasWalletConnect.get()));
    line("isTestnet", flag(isTestnet.get()));
    line("hasRescan", flag(hasRescan.get()));
    line("hasBackgroundSync", flag(hasBackgroundSync.get()));
    line("isMoneroViewOnly", flag(isMoneroViewOnly.get()));
    line("getMoneroError", getMoneroError.get().value_or(QStringLiteral("null")));
    line("getWowneroError", getWowneroError.get().value_or(QStringLiteral("null")));
    line("showZcashMissingFundsCard", flag(showZcashMissingFundsCard.get()));
    line("hasSilentPayments", flag(hasSilentPayments.get()));
    line("showSilentPaymentsCard", flag(showSilentPaymentsCard.get()));
    line("isEVMWallet", flag(isEVMWallet.get()));
    line("availableChains", count(std::size_t(availableChains.get().size())));
    line("currentChain", currentChain.get() ? currentChain.get()->name : QStringLiteral("null"));
    line("hasMweb", flag(hasMweb.get()));
    line("showMwebCard", flag(showMwebCard.get()));
    line("canToggleMultiAccounts", flag(canToggleMultiAccounts.get()));
    line("visibleAccounts", count(visibleAccounts.get().size()));
    line("hasBalance", flag(hasBalance.get()));
    line("shouldShowSeedBackupReminder", flag(shouldShowSeedBackupReminder.get()));
    line("showPayjoinCard", flag(showPayjoinCard.get()));
    line("hasEnabledMwebBefore", flag(hasEnabledMwebBefore.get()));
    line("isEnabledSwapAction", flag(isEnabledSwapAction.get()));
    line("canSend", flag(canSend.get()));
    line("isEnabledTradeAction", flag(isEnabledTradeAction.get()));
    line("isEnabledBulletinAction", flag(isEnabledBulletinAction.get()));
    line("hasPowNodes", flag(hasPowNodes.get()));
    line("hasSignMessages", flag(hasSignMessages.get()));
    line("syncAll", flag(syncAll.get()));
    line("builtinTor", flag(builtinTor.get()));
    return lines.join(QLatin1Char('\n'));
}

} // namespace qv
