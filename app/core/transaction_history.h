#pragma once

#include "transaction_info.h"

#include <QCoroTask>
#include <qvreactive/observable.h>
#include <qvreactive/observable_map.h>

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

class TransactionHistoryBase;

// A history's entries as they were when it was taken, in the map's order, without copying them then: the
// history copies them at its next change, or they are copied when first read.
class HistorySnapshot {
public:
    const std::vector<std::shared_ptr<TransactionInfo>>& entries() const;
    // Whether the history changed since: until then its own day order reads the same entries.
    bool historyChanged() const { return m_historyChanged; }

private:
    friend class TransactionHistoryBase;
    const TransactionHistoryBase* m_history = nullptr;
    mutable std::optional<std::vector<std::shared_ptr<TransactionInfo>>> m_entries;
    bool m_historyChanged = false;
};

// What an engine reports as history: an observable map from transaction id to transaction. Each
// engine keeps and persists it in its own encrypted file.
class TransactionHistoryBase {
public:
    TransactionHistoryBase();
    virtual ~TransactionHistoryBase();
    TransactionHistoryBase(const TransactionHistoryBase&) = delete;
    TransactionHistoryBase& operator=(const TransactionHistoryBase&) = delete;

    // Engines replace an entry (a new record) when its state changes, so that readers see the change.
    reactive::ObservableMap<QString, std::shared_ptr<TransactionInfo>> transactions;
    // Bumped by every add, replacement and removal of an entry: one cheap value that changes whenever
    // the history does, wherever in the map.
    reactive::Observable<std::uint64_t> revision{0};

    // The ids of the entries added, replaced or removed after `since` (a value `revision` had), one per
    // change, oldest first; an id appears again for each later change. None when `since` lies before
    // the recent changes kept (or after the current revision): the reader then has to look at every
    // entry. Reading it registers no dependency.
    std::optional<std::vector<QString>> changedSince(std::uint64_t since) const;
    // How many recent changes are kept for changedSince.
    static constexpr std::size_t kChangesKept = 16384;

    // Calls fn(day, position, entry) for the entries by the calendar day of their date (its Julian day
    // as the date's own time spec reads it; an invalid date last), the latest day first and, within a
    // day, in the map's order, until fn returns false. `position` grows with the map's order. The order
    // is made at the first call and kept in step with the map after, so that a reader of the newest few
    // entries passes over no others. Entries are replaced, never changed in place, when their date
    // changes. fn must not change the history. Reading it registers no dependency.
    using ByDayVisitor =
        std::function<bool(qint64 day, std::uint64_t position, const std::shared_ptr<TransactionInfo>&)>;
    void forEachNewestDayFirst(const ByDayVisitor& fn) const;
    // The entries as they are now, for a reader that looks at them later; reading it registers no
    // dependency.
    std::shared_ptr<const HistorySnapshot> snapshot() const;

    virtual void addOne(std::shared_ptr<TransactionInfo> transaction) = 0;
    virtual void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) = 0;
    virtual QCoro::Task<void> save() = 0;

private:
    void record(const QString& id);

    friend class HistorySnapshot;
    struct DayOrder;
    using Change = reactive::MapChange<QString, std::shared_ptr<TransactionInfo>>;
    DayOrder& dayOrder() const;
    std::vector<std::shared_ptr<TransactionInfo>> currentEntries() const;
    // The entries as they were before `change`, which the map has made.
    std::vector<std::shared_ptr<TransactionInfo>> entriesBefore(const Change& change) const;
    void onChange(const Change& change);

    // Made at the first forEachNewestDayFirst or snapshot.
    mutable std::unique_ptr<DayOrder> m_byDay;
    // The snapshots that have not copied their entries yet.
    mutable std::vector<std::weak_ptr<HistorySnapshot>> m_snapshots;

    // m_changes[i] is the id whose change made the revision m_firstChange + i.
    std::deque<QString> m_changes;
    std::uint64_t m_firstChange = 1;
    reactive::Disposer m_counting;
};

} // namespace qv
