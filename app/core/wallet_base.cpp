#include "wallet_base.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

bool isConnectedHardwareWalletType(const std::optional<HardwareWalletType>& type) {
    return type == HardwareWalletType::ledger || type == HardwareWalletType::bitbox ||
           type == HardwareWalletType::trezor;
}

WalletBase::WalletBase(std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<DerivationInfo> derivationInfo,
                       WalletType type, std::optional<HardwareWalletType> hardwareWalletType)
    : syncStatus(std::make_shared<NotConnectedSyncStatus>()), m_walletInfo(std::move(walletInfo)),
      m_derivationInfo(std::move(derivationInfo)), m_type(type), m_hardwareWalletType(hardwareWalletType) {}

WalletBase::~WalletBase() = default;

TransactionHistoryBase& WalletBase::transactionHistory() const {
    if (!m_transactionHistory)
        throw std::logic_error("WalletBase.transactionHistory read before the engine set it");
    return *m_transactionHistory;
}

void WalletBase::setTransactionHistory(std::shared_ptr<TransactionHistoryBase> history) {
    if (m_transactionHistory)
        throw std::logic_error("WalletBase.transactionHistory is set once");
    m_transactionHistory = std::move(history);
}

CryptoCurrency::Ptr WalletBase::currency() const {
    return walletTypeToCryptoCurrency(m_type, chainId(), isTestnet());
}

bool WalletBase::isHardwareWallet() const {
    return isConnectedHardwareWalletType(m_hardwareWalletType);
}

bool WalletBase::canSignMessages() const {
    return !m_hardwareWalletType || isHardwareWallet();
}

QCoro::Task<void> WalletBase::stopSync() {
    co_return;
}

QCoro::Task<void> WalletBase::startBackgroundSync() {
    co_await startSync();
}

QCoro::Task<void> WalletBase::stopBackgroundSync(QString password) {
    (void)password;
    co_await stopSync();
}

QCoro::Task<void> WalletBase::updateTransactionsHistory() {
    co_return;
}

QCoro::Task<bool> WalletBase::checkSocketHealth() {
    co_return true;
}

QString WalletBase::idFor(const QString& name, WalletType type) {
    return walletTypeToDisplayName(type).toLower() + QLatin1Char('_') + name;
}

} // namespace qv

namespace qv {

// The entries sorted by day and, within a day, against the map's order, so that the newest are at the
// end: a sync's changes, mostly to recent entries, move little of it. An entry is found by its record
// (the change names the old one) among the entries of its day, which keeps no index of ids.
struct TransactionHistoryBase::DayOrder {
    struct Item {
        qint64 day;
        std::uint64_t position;
        std::shared_ptr<TransactionInfo> entry;
    };
    static bool before(const Item& a, const Item& b) {
        return a.day != b.day ? a.day < b.day : a.position > b.position;
    }
    std::vector<Item> items;
    std::uint64_t next = 0;

    // An entry without a date yet goes with the invalid dates: the history takes it all the same.
    static qint64 dayOf(const std::shared_ptr<TransactionInfo>& entry) {
        try {
            if (entry)
                return entry->date().date().toJulianDay();
        } catch (const std::exception&) {
        }
        return QDate().toJulianDay();
    }

    // The map's entries in its order.
    void make(std::vector<std::shared_ptr<TransactionInfo>> entries) {
        items.reserve(entries.size());
        for (auto& entry : entries) {
            const qint64 day = dayOf(entry);
            items.push_back(Item{day, next++, std::move(entry)});
        }
        std::sort(items.begin(), items.end(), before);
    }
    void insert(Item item) {
        items.insert(std::upper_bound(items.begin(), items.end(), item, before), std::move(item));
    }
    std::vector<Item>::iterator find(const std::shared_ptr<TransactionInfo>& entry) {
        const qint64 day = dayOf(entry);
        auto it = std::lower_bound(items.begin(), items.end(), day,
                                   [](const Item& i, qint64 d) { return i.day < d; });
        for (; it != items.end() && it->day == day; ++it)
            if (it->entry == entry)
                return it;
        // A record whose date was changed in place after it was filed is looked for everywhere.
        return std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.entry == entry; });
    }
    void apply(const Change& change) {
        std::uint64_t position = 0;
        if (change.type == reactive::MapChangeType::add) {
            position = next++;
        } else {
            const auto found = find(*change.oldValue);
            if (found == items.end()) {
                if (change.type == reactive::MapChangeType::remove)
                    return;
                position = next++;
            } else {
                position = found->position;
                items.erase(found);
            }
        }
        if (change.type != reactive::MapChangeType::remove)
            insert(Item{dayOf(*change.newValue), position, *change.newValue});
    }
    // The entries in the map's order, as of the last change applied.
    std::vector<std::shared_ptr<TransactionInfo>> inMapOrder() const {
        std::vector<const Item*> byPosition;
        byPosition.reserve(items.size());
        for (const Item& item : items)
            byPosition.push_back(&item);
        std::sort(byPosition.begin(), byPosition.end(),
                  [](const Item* a, const Item* b) { return a->position < b->position; });
        std::vector<std::shared_ptr<TransactionInfo>> out;
        out.reserve(items.size() + 1);
        for (const Item* item : byPosition)
            out.push_back(item->entry);
        return out;
    }
};

TransactionHistoryBase::TransactionHistoryBase()
    : m_counting(transactions.observe([this](const Change& change) { onChange(change); })) {}

TransactionHistoryBase::~TransactionHistoryBase() {
    for (const auto& held : m_snapshots)
        if (const auto s = held.lock(); s && !s->m_entries)
            s->m_entries = currentEntries();
    // A history that is gone has changed for its readers: they go by the copies.
    for (const auto& held : m_snapshots)
        if (const auto s = held.lock()) {
            s->m_history = nullptr;
            s->m_historyChanged = true;
        }
}

void TransactionHistoryBase::onChange(const Change& change) {
    if (!m_snapshots.empty()) {
        std::optional<std::vector<std::shared_ptr<TransactionInfo>>> before;
        for (const auto& held : m_snapshots) {
            const auto s = held.lock();
            if (!s)
                continue;
            s->m_historyChanged = true;
            if (!s->m_entries) {
                if (!before)
                    before = entriesBefore(change);
                s->m_entries = *before;
            }
        }
        m_snapshots.clear();
    }
    if (m_byDay)
        m_byDay->apply(change);
    record(change.key);
}

TransactionHistoryBase::DayOrder& TransactionHistoryBase::dayOrder() const {
    if (!m_byDay) {
        auto made = std::make_unique<DayOrder>();
        made->make(currentEntries());
        m_byDay = std::move(made);
    }
    return *m_byDay;
}

void TransactionHistoryBase::forEachNewestDayFirst(const ByDayVisitor& fn) const {
    const auto& items = dayOrder().items;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (!fn(it->day, it->position, it->entry))
            return;
}

std::shared_ptr<const HistorySnapshot> TransactionHistoryBase::snapshot() const {
    // A removed entry's place in the map is known from the day order alone.
    dayOrder();
    auto s = std::make_shared<HistorySnapshot>();
    s->m_history = this;
    std::erase_if(m_snapshots, [](const auto& held) { return held.expired(); });
    m_snapshots.push_back(s);
    return s;
}

std::vector<std::shared_ptr<TransactionInfo>> TransactionHistoryBase::currentEntries() const {
    return reactive::untracked([&] { return transactions.values(); });
}

std::vector<std::shared_ptr<TransactionInfo>>
TransactionHistoryBase::entriesBefore(const Change& change) const {
    std::vector<std::shared_ptr<TransactionInfo>> out;
    reactive::untracked([&] {
        out.reserve(transactions.size() + 1);
        // The day order has not seen the change yet: it holds a removed entry at its place.
        if (change.type == reactive::MapChangeType::remove) {
            out = m_byDay->inMapOrder();
            return;
        }
        const bool added = change.type == reactive::MapChangeType::add;
        transactions.forEach([&](const QString& id, const std::shared_ptr<TransactionInfo>& entry) {
            if (id != change.key)
                out.push_back(entry);
            else if (!added)
                out.push_back(*change.oldValue);
        });
    });
    return out;
}

const std::vector<std::shared_ptr<TransactionInfo>>& HistorySnapshot::entries() const {
    if (!m_entries)
        m_entries = m_history ? m_history->currentEntries() : std::vector<std::shared_ptr<TransactionInfo>>{};
    return *m_entries;
}

void TransactionHistoryBase::record(const QString& id) {
    if (m_changes.size() == kChangesKept) {
        m_changes.pop_front();
        ++m_firstChange;
    }
    m_changes.push_back(id);
    revision.set(reactive::untracked([this] { return revision.get(); }) + 1);
}

std::optional<std::vector<QString>> TransactionHistoryBase::changedSince(std::uint64_t since) const {
    const std::uint64_t now = reactive::untracked([this] { return revision.get(); });
    if (since > now || since + 1 < m_firstChange)
        return std::nullopt;
    const auto first = m_changes.begin() + std::ptrdiff_t(since + 1 - m_firstChange);
    return std::vector<QString>(first, m_changes.end());
}

} // namespace qv
