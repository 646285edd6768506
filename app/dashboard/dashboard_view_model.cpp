#include "dashboard/dashboard_view_model.h"

#include "core/enum_text.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "dashboard/date_section_items.h"
#include "dashboard/local_instant.h"
#include "proxies/proxy_globals.h"

#include <coroutine>
#include <unordered_set>

namespace qv {

namespace {

// The short identity of an entry: its hash and direction.
struct ShortIdentity {
    QString txHash;
    TransactionDirection direction;
    bool operator==(const ShortIdentity&) const = default;
};
struct ShortIdentityHash {
    std::size_t operator()(const ShortIdentity& id) const noexcept {
        return qHash(id.txHash) ^ std::size_t(id.direction);
    }
};

// The items an update takes out, asked about once for every listed item: open addressing over a
// power-of-two table keeps each question to a shift, a mask and a compare or two.
class ItemSet {
public:
    explicit ItemSet(const std::vector<HistoryItemIndex::Item>& items) {
        std::size_t size = 16;
        while (size < items.size() * 4)
            size *= 2;
        m_slots.assign(size, nullptr);
        m_mask = size - 1;
        for (const auto& item : items) {
            std::size_t at = slotOf(item.item);
            while (m_slots[at] && m_slots[at] != item.item)
                at = (at + 1) & m_mask;
            m_slots[at] = item.item;
        }
    }
    bool contains(const TransactionListItem* item) const {
        for (std::size_t at = slotOf(item);; at = (at + 1) & m_mask) {
            if (m_slots[at] == item)
                return true;
            if (!m_slots[at])
                return false;
        }
    }

private:
    std::size_t slotOf(const TransactionListItem* item) const {
        const auto bits = reinterpret_cast<std::uintptr_t>(item);
        return std::size_t((bits >> 4) ^ (bits >> 12)) & m_mask;
    }
    std::vector<const TransactionListItem*> m_slots;
    std::size_t m_mask = 0;
};

// Every change of the current-account value runs the effect, equal or not.
struct NeverEqual {
    bool operator()(const Account&, const Account&) const { return false; }
};

// Resumes the awaiting coroutine from the scheduler, after the running reaction has ended.
struct YieldTo {
    reactive::Scheduler* scheduler;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        scheduler->schedule(std::chrono::milliseconds(0), [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

std::optional<int> moneroCurrentAccountId(WalletBase& w) {
    if (!monero())
        return std::nullopt;
    try {
        return monero()->getCurrentAccount(w).id;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

QString moneroTransactionKey(const QString& id) {
    return QStringLiteral("monero_transaction_history_item_") + id + QStringLiteral("_key");
}

DashboardViewModel::~DashboardViewModel() {
    *m_alive = false;
}

std::shared_ptr<TransactionListItem> DashboardViewModel::makeItem(std::shared_ptr<TransactionInfo> entry,
                                                                  const QString& key) const {
    return std::make_shared<TransactionListItem>(std::move(entry), m_services.balanceViewModel,
                                                 m_services.appStore, key);
}

QString DashboardViewModel::walletId() const {
    const auto w = reactive::untracked([&] { return wallet.get(); });
    return w ? w->walletInfo()->id : QString();
}

void DashboardViewModel::setWalletFields(const WalletBase& w) {
    type.set(w.type());
    name.set(w.walletInfo()->name);
    isMultiAccountsEnabled.set(w.accountsAlwaysEnabled() ||
                               w.walletInfo()->isMultiAccountsEnabled.value_or(false));
}

std::vector<std::shared_ptr<TransactionInfo>>
DashboardViewModel::currentAccountSource(const WalletBase& w) const {
    if (w.type() == WalletType::bitcoin && bitcoin())
        return bitcoin()->currentAccountBitcoinTransactions(const_cast<WalletBase&>(w));
    return w.transactionHistory().transactions.values();
}

// ---- binding ----

std::vector<std::shared_ptr<TransactionListItem>> DashboardViewModel::buildRows() const {
    // Oldest first, each date turned into its instant once rather than at every comparison.
    std::vector<std::pair<qint64, std::shared_ptr<TransactionInfo>>> source;
    {
        const LocalInstantBatch batch;
        if (const auto snapshot = std::exchange(m_loadedSnapshot, nullptr))
            m_loaded = snapshot->entries();
        m_loadedWallet.reset();
        source.reserve(m_loaded.size());
        m_loadedDays.clear();
        for (auto& entry : std::exchange(m_loaded, {}))
            source.emplace_back(itemInstant(entry->date()), std::move(entry));
    }
    std::stable_sort(source.begin(), source.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<TransactionListItem>> rows;
    rows.reserve(source.size());
    for (auto& [at, entry] : source) {
        const QString key = TransactionListItem::keyFor(m_loadedType, entry->id());
        rows.push_back(makeItem(std::move(entry), key));
    }
    return rows;
}

void DashboardViewModel::reloadTransactions() {
    const auto w = wallet.get();
    if (!w || w->type() == WalletType::monero)
        return;
    m_loaded.clear();
    m_loadedDays.clear();
    m_loadedSnapshot.reset();
    m_loadedWallet.reset();
    // Dates are converted when the rows are made, or for the few the home may show.
    if (w->type() == WalletType::bitcoin && bitcoin()) {
        m_loaded = currentAccountSource(*w);
        m_loadedDays.reserve(m_loaded.size());
        for (const auto& entry : m_loaded)
            m_loadedDays.push_back(entry->date().date().toJulianDay());
    } else {
        // The whole history: nothing of it is copied or read until the rows or the home's newest are.
        m_loadedSnapshot = w->transactionHistory().snapshot();
        m_loadedWallet = w;
    }
    m_loadedType = w->type();
    reactive::runInAction([&] { transactions.discard(); });
    m_historyIndex.invalidate();
    ++m_rebuilds;
}

void DashboardViewModel::onMoneroTransactionsUpdate(const std::shared_ptr<WalletBase>& w) {
    m_loaded.clear();
    m_loadedDays.clear();
    m_loadedSnapshot.reset();
    m_loadedWallet.reset();
    std::vector<std::shared_ptr<TransactionListItem>> rows;
    if (w->type() == WalletType::monero && monero()) {
        const auto current = moneroCurrentAccountId(*w);
        w->transactionHistory().transactions.forEach(
            [&](const QString&, const std::shared_ptr<TransactionInfo>& e) {
                if (current && monero()->transactionAccountIndex(*e) == current)
                    rows.push_back(makeItem(e, moneroTransactionKey(e->id())));
            });
    }
    reactive::runInAction([&] { transactions.replace(std::move(rows)); });
    m_historyIndex.invalidate();
    ++m_rebuilds;
}

void DashboardViewModel::onMoneroAccountChange(const std::shared_ptr<WalletBase>& w) {
    reactive::runInAction([&] {
        if (w->type() == WalletType::monero && monero()) {
            try {
                subname.set(monero()->getCurrentAccount(*w).label);
            } catch (const std::exception&) {
                subname.set(QString());
            }
        }
        onMoneroTransactionsUpdate(w);
    });
}

void DashboardViewModel::installMoneroAccountReaction(const std::shared_ptr<WalletBase>& w) {
    if (!monero())
        return;
    auto expression = [w] { return monero()->getMoneroWalletDetails(w)->account(); };
    auto effect = [this, w](const Account&) { onMoneroAccountChange(w); };
    m_accountReaction = reactive::reaction<decltype(expression), decltype(effect), Account, NeverEqual>(
        std::move(expression), std::move(effect), {.name = "dashboard monero account"});
}

void DashboardViewModel::setupBitcoinAccountChangeReaction(const std::shared_ptr<WalletBase>& w) {
    if (!w || w->type() != WalletType::bitcoin)
        return;
    m_accountReaction.dispose();
    m_accountReaction = reactive::reaction(
        [this]() -> std::optional<int> {
            const auto list = accountListViewModel.get();
            if (!list)
                return std::nullopt;
            const auto selected = list->selectedAccount();
            return selected ? std::optional<int>(selected->id) : std::nullopt;
        },
        [this](const std::optional<int>&) { reloadTransactions(); },
        {.name = "dashboard bitcoin account", .fireImmediately = true});
}

void DashboardViewModel::installHistoryReaction() {
    m_historyReaction.dispose();
    reactive::ReactionOptions options;
    options.name = "dashboard history";
    options.delay = std::chrono::milliseconds(300);
    options.scheduler = m_services.scheduler;
    m_historyReaction = reactive::reaction(
        [appStore = m_services.appStore]() -> std::uint64_t {
            const auto current = appStore->wallet.get();
            if (!current)
                return 0;
            try {
                return current->transactionHistory().revision.get();
            } catch (const std::exception&) {
                return 0;
            }
        },
        [this](std::uint64_t) { [[maybe_unused]] auto update = transactionDisposerCallback(); }, options);
}

void DashboardViewModel::onWalletChange(const std::shared_ptr<WalletBase>& w) {
    if (!w)
        return;
    reactive::runInAction([&] {
        wallet.set(w);
        setWalletFields(*w);
        m_accountReaction.dispose();
        loadFilterItems();
        if (w->type() == WalletType::monero) {
            subname.set(monero() ? monero()->getCurrentAccount(*w).label : QString());
            installMoneroAccountReaction(w);
            onMoneroTransactionsUpdate(w);
        } else {
            subname.set(QString());
            // A Bitcoin wallet's account reaction loads the history as it starts.
            if (w->type() == WalletType::bitcoin)
                setupBitcoinAccountChangeReaction(w);
            else
                reloadTransactions();
        }
        m_historyReaction.dispose();
        m_chainReaction.dispose();
        if (isEvmWalletType(w->type()) && evm()) {
            m_chainReaction = reactive::reaction([w] { return evm()->getSelectedChainId(*w); },
                                                 [this](const std::optional<int>&) { reloadTransactions(); },
                                                 {.name = "dashboard chain"});
        }
        installHistoryReaction();
    });
}

void DashboardViewModel::walletChangeHandler(const std::shared_ptr<WalletBase>& w) {
    // A fresh account list for the new wallet, before it is bound.
    accountListViewModel.set(m_services.accountListFactory ? m_services.accountListFactory() : nullptr);
    onWalletChange(w);
    resetLightningMode();
    checkMweb();
    startCardDesigns();
    const bool decred = w && w->type() == WalletType::decred;
    showDecredInfoCard.set(
        decred && m_services.preferences->getBool(QStringLiteral("show_decred_info_card")).value_or(true));
    loadSeedBackupReminder();
    m_services.tradeMonitor->stopTradeMonitoring();
    if (w)
        m_services.tradeMonitor->monitorActiveTrades(w->walletInfo()->id);
}

// ---- the incremental update ----

void DashboardViewModel::updateTransactions(WalletBase& w, WalletBase& current) {
    // The update is a change of the rows as they were last made: it makes them if nothing read them yet.
    transactions.values();
    const bool isMonero = w.type() == WalletType::monero;
    const bool isBitcoin = w.type() == WalletType::bitcoin;
    // Bitcoin's selection is the engine's list of the current account, read from the shown wallet.
    TransactionHistoryBase& history = (isBitcoin ? w : current).transactionHistory();
    const std::optional<int> account = isMonero ? moneroCurrentAccountId(w) : std::nullopt;
    const auto selected = [&](const TransactionInfo& e) {
        return !isMonero || (account && monero()->transactionAccountIndex(e) == account);
    };
    // A Bitcoin account's entries follow from its addresses, which the history does not report on.
    const bool entryWise = !isBitcoin || !w.hasAccountsSupport() || !bitcoin();
    // Read before the entries, so that a change made meanwhile is looked at again next time.
    const std::uint64_t revision = reactive::untracked([&] { return history.revision.get(); });
    const bool zcash = w.type() == WalletType::zcash;
    std::optional<std::vector<QString>> changed;
    if (entryWise && m_historyIndex.inStepWith(history, account))
        changed = history.changedSince(m_historyIndex.revision());

    if (changed) {
        try {
            auto changes = m_historyIndex.collect(
                *changed,
                [&](const QString& id) -> std::shared_ptr<TransactionInfo> {
                    auto entry = history.transactions.get(id);
                    return entry && *entry && selected(**entry) ? *entry : nullptr;
                },
                zcash);
            std::vector<std::shared_ptr<TransactionListItem>> added;
            added.reserve(changes.added.size());
            for (const auto& entry : changes.added)
                added.push_back(makeItem(entry, TransactionListItem::keyFor(w.type(), entry->id())));
            m_historyIndex.applied(changes, added, revision);
            const bool altered = !changes.dropped.empty() || !added.empty();
            if (!changes.dropped.empty()) {
                const ItemSet dropped(changes.dropped);
                std::erase_if(transactions.edit(),
                              [&](const auto& item) { return dropped.contains(item.get()); });
            }
            if (!added.empty()) {
                auto& rows = transactions.edit();
                rows.insert(rows.end(), std::make_move_iterator(added.begin()),
                            std::make_move_iterator(added.end()));
            }
            if (altered)
                reactive::runInAction([&] { transactions.changed(); });
        } catch (...) {
            m_historyIndex.invalidate();
            throw;
        }
        return;
    }

    // Every entry of the selection, when the changes since the last look are not all known.
    std::vector<std::shared_ptr<TransactionInfo>> source;
    if (isBitcoin) {
        source = currentAccountSource(w);
    } else {
        history.transactions.forEach([&](const QString&, const std::shared_ptr<TransactionInfo>& e) {
            if (selected(*e))
                source.push_back(e);
        });
    }
    const auto& items = transactions.values();
    std::unordered_set<EntryIdentity, EntryIdentityHash> known;
    known.reserve(items.size());
    for (const auto& item : items)
        known.insert(EntryIdentity::of(*item->transaction));
    std::unordered_set<QString> sourceIds;
    sourceIds.reserve(source.size());
    std::vector<std::shared_ptr<TransactionListItem>> added;
    std::unordered_set<ShortIdentity, ShortIdentityHash> replaced;
    std::unordered_set<QString> replacedHashes;
    for (const auto& entry : source) {
        sourceIds.insert(entry->id());
        if (known.count(EntryIdentity::of(*entry)))
            continue;
        replaced.insert({entry->txHash(), entry->direction()});
        replacedHashes.insert(entry->txHash());
        added.push_back(makeItem(entry, TransactionListItem::keyFor(w.type(), entry->id())));
    }
    std::vector<std::shared_ptr<TransactionListItem>> kept;
    kept.reserve(items.size());
    bool removed = false;
    for (const auto& item : items) {
        const TransactionInfo& t = *item->transaction;
        // An entry that left the history goes with its item.
        const bool gone =
            !sourceIds.count(t.id()) || (zcash ? replacedHashes.count(t.txHash()) != 0
                                               : replaced.count({t.txHash(), t.direction()}) != 0);
        if (gone)
            removed = true;
        else
            kept.push_back(item);
    }
    m_historyIndex.invalidate();
    const bool altered = removed || !added.empty();
    if (removed)
        transactions.edit() = std::move(kept);
    if (!added.empty()) {
        auto& rows = transactions.edit();
        rows.insert(rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    }
    if (altered)
        reactive::runInAction([&] { transactions.changed(); });
    if (entryWise)
        m_historyIndex.rebuild(transactions.values(), source, history, revision, account);
}

QCoro::Task<void> DashboardViewModel::transactionDisposerCallback() {
    if (m_updating) {
        // Caught up by one more run once the running update ends.
        m_updateAgain = true;
        co_return;
    }
    m_updating = true;
    const auto alive = m_alive;
    reactive::Scheduler* scheduler =
        m_services.scheduler ? m_services.scheduler : reactive::defaultScheduler();
    co_await YieldTo{scheduler};
    if (!*alive)
        co_return;
    try {
        bool more = false;
        do {
            const auto w = wallet.get();
            const auto current = m_services.appStore->wallet.get();
            if (!w || !current) {
                m_updateAgain = false;
                break;
            }
            updateTransactions(*w, *current);
            ++m_updates;
            // A signal that came while this update was pending or running gets an update of its own.
            more = std::exchange(m_updateAgain, false);
        } while (more && *alive);
    } catch (...) {
        m_updating = false;
        reactive::reportError(std::current_exception(), "dashboard history");
        co_return;
    }
    if (*alive)
        m_updating = false;
}

} // namespace qv
