#pragma once

#include "transaction_info.h"

#include <QCoroTask>
#include <qvreactive/observable.h>
#include <qvreactive/observable_map.h>

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// What an engine reports as history: an observable map from transaction id to transaction. Each
// engine keeps and persists it in its own encrypted file.
class TransactionHistoryBase {
public:
    TransactionHistoryBase();
    virtual ~TransactionHistoryBase() = default;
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

    virtual void addOne(std::shared_ptr<TransactionInfo> transaction) = 0;
    virtual void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) = 0;
    virtual QCoro::Task<void> save() = 0;

private:
    void record(const QString& id);

    // m_changes[i] is the id whose change made the revision m_firstChange + i.
    std::deque<QString> m_changes;
    std::uint64_t m_firstChange = 1;
    reactive::Disposer m_counting;
};

} // namespace qv
