#pragma once

#include "core/transaction_history.h"
#include "dashboard/transaction_list_item.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qv {

// An entry as the dashboard's update tells states apart: the short identity (hash and direction), and
// the long one that adds the confirmations and the pending flag.
struct EntryIdentity {
    QString txHash;
    TransactionDirection direction;
    int confirmations;
    bool pending;

    static EntryIdentity of(const TransactionInfo& t) {
        return {t.txHash(), t.direction(), t.confirmations(), t.isPending()};
    }
    bool operator==(const EntryIdentity&) const = default;
};
struct EntryIdentityHash {
    std::size_t operator()(const EntryIdentity& id) const noexcept {
        return qHash(id.txHash) ^ (std::size_t(id.direction) << 1) ^ (std::size_t(id.confirmations) << 3) ^
               std::size_t(id.pending);
    }
};

// What the dashboard's list holds and which history entries it was built from, kept between updates so
// that an update looks only at the entries the history reports changed instead of at all of them.
// It is in step with one history at one revision (and one Monero account); anything else needs a
// look at every entry, after which it is built again.
class HistoryItemIndex {
public:
    struct Item {
        const TransactionListItem* item;
        QString id;
        // As the item was listed, so that a record changed in place cannot unbalance the counts.
        EntryIdentity identity;
    };
    struct Changes {
        // Entries of the selection to list anew, in the order they are looked at.
        std::vector<std::shared_ptr<TransactionInfo>> added;
        // Listed items to take out: replaced by an added one, or their entry left the selection.
        std::vector<Item> dropped;
    };

    bool inStepWith(const TransactionHistoryBase& history, std::optional<int> account) const {
        return m_built && m_history == &history && m_account == account;
    }
    std::uint64_t revision() const { return m_revision; }
    void invalidate();

    // Builds it from the listed items and the whole selection, as of `revision` (read before the
    // selection was).
    void rebuild(const std::vector<std::shared_ptr<TransactionListItem>>& items,
                 const std::vector<std::shared_ptr<TransactionInfo>>& selection,
                 const TransactionHistoryBase& history, std::uint64_t revision, std::optional<int> account);

    // What the changes to `changedIds` (and the entries left to look at again) mean for the list.
    // `entryOf` answers the entry of an id now in the selection, or null. `sameHashReplaces`: an added
    // entry replaces every item of its hash, whatever the direction.
    template <class EntryOf>
    Changes collect(const std::vector<QString>& changedIds, EntryOf&& entryOf, bool sameHashReplaces);

    // Records that `changes` were applied to the list, as of `revision`. Call before the dropped items
    // leave the list, with the added ones already made.
    void applied(const Changes& changes, const std::vector<std::shared_ptr<TransactionListItem>>& addedItems,
                 std::uint64_t revision);

private:
    // The listed items of a hash, and the selection's entries of that hash.
    struct HashSlot {
        std::vector<Item> items;
        std::vector<QString> selectedIds;
    };
    // The listed items of an entry id, and the hash of that entry while it is in the selection.
    struct IdSlot {
        std::vector<Item> items;
        std::optional<QString> selectedHash;
    };

    bool knows(const TransactionInfo& entry) const;
    void addItem(const TransactionListItem* item);
    void setSelected(IdSlot& slot, const QString& id, const TransactionInfo* entry);

    bool m_built = false;
    const TransactionHistoryBase* m_history = nullptr;
    std::uint64_t m_revision = 0;
    std::optional<int> m_account;
    std::unordered_map<QString, HashSlot> m_byHash;
    std::unordered_map<QString, IdSlot> m_byId;
    // Entries of the selection that no listed item may show any more (their hash lost an item): the
    // next update looks at them too, as a look at every entry would.
    std::vector<QString> m_recheck;
};

template <class EntryOf>
HistoryItemIndex::Changes HistoryItemIndex::collect(const std::vector<QString>& changedIds, EntryOf&& entryOf,
                                                    bool sameHashReplaces) {
    Changes out;
    std::unordered_set<QString> seen;
    std::unordered_set<const TransactionListItem*> dropping;
    const auto drop = [&](const Item& item) {
        if (dropping.insert(item.item).second)
            out.dropped.push_back(item);
    };
    const auto look = [&](const QString& id) {
        if (!seen.insert(id).second)
            return;
        std::shared_ptr<TransactionInfo> entry = entryOf(id);
        IdSlot& slot = m_byId[id];
        setSelected(slot, id, entry.get());
        if (!entry) {
            for (const Item& item : slot.items)
                drop(item);
            if (slot.items.empty())
                m_byId.erase(id);
            return;
        }
        if (!knows(*entry))
            out.added.push_back(std::move(entry));
    };
    for (const QString& id : std::exchange(m_recheck, {}))
        look(id);
    for (const QString& id : changedIds)
        look(id);
    for (const auto& entry : out.added) {
        const auto found = m_byHash.find(entry->txHash());
        if (found == m_byHash.end())
            continue;
        for (const Item& item : found->second.items)
            if (sameHashReplaces || item.identity.direction == entry->direction())
                drop(item);
    }
    return out;
}

} // namespace qv
