#include "dashboard/history_item_index.h"

#include <algorithm>

namespace qv {

void HistoryItemIndex::invalidate() {
    m_built = false;
    m_history = nullptr;
    m_revision = 0;
    m_account.reset();
    m_byHash.clear();
    m_byId.clear();
    m_recheck.clear();
}

void HistoryItemIndex::rebuild(const std::vector<std::shared_ptr<TransactionListItem>>& items,
                               const std::vector<std::shared_ptr<TransactionInfo>>& selection,
                               const TransactionHistoryBase& history, std::uint64_t revision,
                               std::optional<int> account) {
    invalidate();
    m_byHash.reserve(std::max(items.size(), selection.size()));
    m_byId.reserve(std::max(items.size(), selection.size()));
    for (const auto& item : items)
        addItem(item.get());
    for (const auto& entry : selection) {
        setSelected(m_byId[entry->id()], entry->id(), entry.get());
        if (!knows(*entry))
            m_recheck.push_back(entry->id());
    }
    m_built = true;
    m_history = &history;
    m_revision = revision;
    m_account = account;
}

void HistoryItemIndex::applied(const Changes& changes,
                               const std::vector<std::shared_ptr<TransactionListItem>>& addedItems,
                               std::uint64_t revision) {
    std::unordered_set<QString> addedIds;
    for (const auto& entry : changes.added)
        addedIds.insert(entry->id());
    std::vector<QString> hashesLost;
    for (const Item& dropped : changes.dropped) {
        const auto same = [&](const Item& item) { return item.item == dropped.item; };
        if (const auto slot = m_byHash.find(dropped.identity.txHash); slot != m_byHash.end()) {
            std::erase_if(slot->second.items, same);
            // An entry whose only matching item went may need an item of its own now.
            for (const QString& id : slot->second.selectedIds)
                if (!addedIds.count(id))
                    m_recheck.push_back(id);
            if (slot->second.items.empty() && slot->second.selectedIds.empty())
                m_byHash.erase(slot);
        }
        if (const auto slot = m_byId.find(dropped.id); slot != m_byId.end()) {
            std::erase_if(slot->second.items, same);
            if (slot->second.items.empty() && !slot->second.selectedHash)
                m_byId.erase(slot);
        }
    }
    for (const auto& item : addedItems)
        addItem(item.get());
    m_revision = revision;
}

bool HistoryItemIndex::knows(const TransactionInfo& entry) const {
    const auto slot = m_byHash.find(entry.txHash());
    if (slot == m_byHash.end())
        return false;
    const EntryIdentity identity = EntryIdentity::of(entry);
    return std::any_of(slot->second.items.begin(), slot->second.items.end(),
                       [&](const Item& item) { return item.identity == identity; });
}

void HistoryItemIndex::addItem(const TransactionListItem* item) {
    Item record{item, item->transaction->id(), EntryIdentity::of(*item->transaction)};
    m_byHash[record.identity.txHash].items.push_back(record);
    m_byId[record.id].items.push_back(std::move(record));
}

void HistoryItemIndex::setSelected(IdSlot& slot, const QString& id, const TransactionInfo* entry) {
    if (slot.selectedHash && entry && *slot.selectedHash == entry->txHash())
        return;
    if (slot.selectedHash) {
        if (const auto old = m_byHash.find(*slot.selectedHash); old != m_byHash.end()) {
            std::erase(old->second.selectedIds, id);
            if (old->second.items.empty() && old->second.selectedIds.empty())
                m_byHash.erase(old);
        }
        slot.selectedHash.reset();
    }
    if (!entry)
        return;
    slot.selectedHash = entry->txHash();
    m_byHash[entry->txHash()].selectedIds.push_back(id);
}

} // namespace qv
