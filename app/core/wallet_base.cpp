#include "wallet_base.h"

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

// Ordered latest day first, then by position: a walk from the start meets the newest entries first.
struct TransactionHistoryBase::DayOrder {
    struct Key {
        qint64 day;
        std::uint64_t position;
        bool operator<(const Key& o) const { return day != o.day ? day > o.day : position < o.position; }
    };
    std::map<Key, std::shared_ptr<TransactionInfo>> order;
    std::unordered_map<QString, Key> keys;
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

    void add(const QString& id, const std::shared_ptr<TransactionInfo>& entry) {
        const Key key{dayOf(entry), next++};
        keys.emplace(id, key);
        order.emplace(key, entry);
    }
    // A replaced entry keeps its place in the map, so its position.
    void replace(const QString& id, const std::shared_ptr<TransactionInfo>& entry) {
        const auto found = keys.find(id);
        if (found == keys.end())
            return add(id, entry);
        const Key key{dayOf(entry), found->second.position};
        order.erase(found->second);
        found->second = key;
        order.emplace(key, entry);
    }
    void remove(const QString& id) {
        const auto found = keys.find(id);
        if (found == keys.end())
            return;
        order.erase(found->second);
        keys.erase(found);
    }
};

TransactionHistoryBase::TransactionHistoryBase()
    : m_counting(transactions.observe([this](const Change& change) { onChange(change); })) {}

TransactionHistoryBase::~TransactionHistoryBase() {
    for (const auto& held : m_snapshots)
        if (const auto s = held.lock(); s && !s->m_entries)
            s->m_entries = currentEntries();
    for (const auto& held : m_snapshots)
        if (const auto s = held.lock())
            s->m_history = nullptr;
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
    if (m_byDay) {
        if (change.type == reactive::MapChangeType::remove)
            m_byDay->remove(change.key);
        else
            m_byDay->replace(change.key, *change.newValue);
    }
    record(change.key);
}

TransactionHistoryBase::DayOrder& TransactionHistoryBase::dayOrder() const {
    if (!m_byDay) {
        auto made = std::make_unique<DayOrder>();
        reactive::untracked([&] {
            made->keys.reserve(transactions.size());
            transactions.forEach([&](const QString& id, const std::shared_ptr<TransactionInfo>& entry) {
                made->add(id, entry);
            });
        });
        m_byDay = std::move(made);
    }
    return *m_byDay;
}

void TransactionHistoryBase::forEachNewestDayFirst(const ByDayVisitor& fn) const {
    for (const auto& [key, entry] : dayOrder().order)
        if (!fn(key.day, key.position, entry))
            return;
}

std::shared_ptr<const HistorySnapshot> TransactionHistoryBase::snapshot() const {
    // A removal's place in the map is known from the day order's positions alone.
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
        if (change.type == reactive::MapChangeType::remove) {
            // Back at its place: before the first entry that came into the map after it.
            const auto positionOf = [&](const QString& id) {
                const auto found = m_byDay->keys.find(id);
                return found == m_byDay->keys.end() ? UINT64_MAX : found->second.position;
            };
            const std::uint64_t removedAt = positionOf(change.key);
            bool placed = false;
            transactions.forEach([&](const QString& id, const std::shared_ptr<TransactionInfo>& entry) {
                if (!placed && positionOf(id) > removedAt) {
                    out.push_back(*change.oldValue);
                    placed = true;
                }
                out.push_back(entry);
            });
            if (!placed)
                out.push_back(*change.oldValue);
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
    if (!m_entries) {
        m_entries = m_history ? m_history->currentEntries() : std::vector<std::shared_ptr<TransactionInfo>>{};
    }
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
