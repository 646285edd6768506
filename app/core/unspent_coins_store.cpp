#include "core/unspent_coins_store.h"

namespace qv {

// Copies of the decoded records: a caller may change its records without storing them, and the next
// reader must not see that.
std::vector<UnspentCoinsStore::Entry> UnspentCoinsStore::entries() const {
    std::vector<Entry> out;
    for (const auto& [key, record] : decoded())
        out.emplace_back(key, std::make_shared<UnspentCoinsInfo>(*record));
    return out;
}

const std::vector<UnspentCoinsStore::Entry>& UnspentCoinsStore::decoded() const {
    const std::uint64_t revision = m_box->revision();
    if (!m_decoded || m_decoded->revision != revision)
        m_decoded = Decoded{revision, decode()};
    return m_decoded->entries;
}

std::vector<UnspentCoinsStore::Entry> UnspentCoinsStore::decode() const {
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
    for (const auto& [key, record] : decoded()) {
        if (record->walletId == walletId)
            out.emplace_back(key, std::make_shared<UnspentCoinsInfo>(*record));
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
