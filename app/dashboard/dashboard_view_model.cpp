#include "dashboard/dashboard_view_model.h"

#include "core/enum_text.h"
#include "core/wallet_type.h"
#include "core_services/print_v.h"
#include "dashboard/date_section_items.h"
#include "proxies/proxy_globals.h"

#include <coroutine>
#include <unordered_set>

namespace qv {

namespace {

// An entry as the update tells states apart: the short identity (hash and direction), and the long one
// that adds the confirmations and the pending flag.
struct LongIdentity {
    QString txHash;
    TransactionDirection direction;
    int confirmations;
    bool pending;
    bool operator==(const LongIdentity&) const = default;
};
struct LongIdentityHash {
    std::size_t operator()(const LongIdentity& id) const noexcept {
        return qHash(id.txHash) ^ (std::size_t(id.direction) << 1) ^ (std::size_t(id.confirmations) << 3) ^
               std::size_t(id.pending);
    }
};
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

LongIdentity longIdentity(const TransactionInfo& t) {
    return {t.txHash(), t.direction(), t.confirmations(), t.isPending()};
}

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

void DashboardViewModel::reloadTransactions() {
    const auto w = wallet.get();
    if (!w || w->type() == WalletType::monero)
        return;
    auto source = currentAccountSource(*w);
    std::stable_sort(source.begin(), source.end(),
                     [](const auto& a, const auto& b) { return a->date() < b->date(); });
    std::vector<std::shared_ptr<TransactionListItem>> rows;
    rows.reserve(source.size());
    for (auto& entry : source) {
        const QString key = TransactionListItem::keyFor(w->type(), entry->id());
        rows.push_back(makeItem(std::move(entry), key));
    }
    reactive::runInAction([&] { transactions.replace(std::move(rows)); });
    ++m_rebuilds;
}

void DashboardViewModel::onMoneroTransactionsUpdate(const std::shared_ptr<WalletBase>& w) {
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
            setupBitcoinAccountChangeReaction(w);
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
            std::vector<std::shared_ptr<TransactionInfo>> source;
            if (w->type() == WalletType::monero) {
                const auto account = moneroCurrentAccountId(*w);
                current->transactionHistory().transactions.forEach(
                    [&](const QString&, const std::shared_ptr<TransactionInfo>& e) {
                        if (account && monero()->transactionAccountIndex(*e) == account)
                            source.push_back(e);
                    });
            } else if (w->type() == WalletType::bitcoin) {
                source = currentAccountSource(*w);
            } else {
                source = current->transactionHistory().transactions.values();
            }

            const auto& items = transactions.values();
            std::unordered_set<LongIdentity, LongIdentityHash> known;
            known.reserve(items.size());
            for (const auto& item : items)
                known.insert(longIdentity(*item->transaction));
            std::unordered_set<QString> sourceIds;
            sourceIds.reserve(source.size());
            std::vector<std::shared_ptr<TransactionListItem>> added;
            std::unordered_set<ShortIdentity, ShortIdentityHash> replaced;
            std::unordered_set<QString> replacedHashes;
            for (const auto& entry : source) {
                sourceIds.insert(entry->id());
                if (known.count(longIdentity(*entry)))
                    continue;
                replaced.insert({entry->txHash(), entry->direction()});
                replacedHashes.insert(entry->txHash());
                added.push_back(makeItem(entry, TransactionListItem::keyFor(w->type(), entry->id())));
            }
            const bool zcash = w->type() == WalletType::zcash;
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
            if (removed)
                reactive::runInAction([&] { transactions.replace(std::move(kept)); });
            if (!added.empty())
                reactive::runInAction([&] { transactions.append(std::move(added)); });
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
