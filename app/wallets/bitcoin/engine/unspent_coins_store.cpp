#include "wallets/bitcoin/engine/unspent_coins_store.h"

namespace qv {

std::vector<UnspentCoinsStore::Entry> UnspentCoinsStore::entries() const {
    std::vector<Entry> out;
    for (const qvbox::Key& key : m_box->keys()) {
        const auto* index = std::get_if<std::int64_t>(&key);
        if (!index)
            continue;
        const auto value = m_box->get(key);
        if (auto record = value ? value->as<UnspentCoinsInfo>() : nullptr)
            out.emplace_back(*index, std::move(record));
    }
    return out;
}

std::vector<UnspentCoinsStore::Entry> UnspentCoinsStore::entriesOf(const QString& walletId) const {
    std::vector<Entry> out;
    for (auto& entry : entries()) {
        if (entry.second->walletId == walletId)
            out.push_back(std::move(entry));
    }
    return out;
}

std::int64_t UnspentCoinsStore::add(const UnspentCoinsInfo& record) {
    return m_box->add(qvbox::Value::object(record));
}

void UnspentCoinsStore::addAll(const std::vector<UnspentCoinsInfo>& records) {
    std::vector<qvbox::Value> values;
    values.reserve(records.size());
    for (const UnspentCoinsInfo& record : records)
        values.push_back(qvbox::Value::object(record));
    m_box->addAll(values);
}

void UnspentCoinsStore::put(std::int64_t key, const UnspentCoinsInfo& record) {
    m_box->put(key, qvbox::Value::object(record));
}

void UnspentCoinsStore::removeAll(const std::vector<std::int64_t>& keys) {
    std::vector<qvbox::Key> boxKeys(keys.begin(), keys.end());
    m_box->removeAll(boxKeys);
}

} // namespace qv
