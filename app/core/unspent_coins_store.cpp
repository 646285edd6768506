#include "core/unspent_coins_store.h"

namespace qv {

// Copies of the decoded records: a caller may change its records without storing them, and the next
// reader must not see that.
std::vector<UnspentCoinsStore::Entry> UnspentCoinsStore::entries() const {
    std::vector<Entry> out;
    for (const auto& [key, record] : decoded().entries)
        out.emplace_back(key, std::make_shared<UnspentCoinsInfo>(*record));
    return out;
}

const UnspentCoinsStore::Decoded& UnspentCoinsStore::decoded() const {
    const std::uint64_t revision = m_box->revision();
    if (!m_decoded || m_decoded->revision != revision) {
        Decoded made{revision, decode(), {}};
        for (std::size_t i = 0; i < made.entries.size(); ++i)
            made.byWallet[made.entries[i].second->walletId].push_back(i);
        m_decoded = std::move(made);
    }
    return *m_decoded;
}

std::vector<UnspentCoinsStore::Entry> UnspentCoinsStore::decode() const {
    std::vector<Entry> out;
    for (const qvbox::Key& key : m_box->keys()) {
        const auto* index = std::get_if<std::int64_t>(&key);
        if (!index)
            continue;
        if (auto record = decodeOne(*index))
            out.emplace_back(*index, std::move(record));
    }
    return out;
}

std::shared_ptr<UnspentCoinsInfo> UnspentCoinsStore::decodeOne(std::int64_t key) const {
    const auto value = m_box->get(key);
    return value ? value->as<UnspentCoinsInfo>() : nullptr;
}

std::optional<std::uint64_t> UnspentCoinsStore::currentRevision() const {
    if (!m_decoded)
        return std::nullopt;
    const std::uint64_t revision = m_box->revision();
    return m_decoded->revision == revision ? std::optional(revision) : std::nullopt;
}

// Added records take the next integer keys, above every key the box holds, so they follow the decoded
// ones in box order: appending them keeps what a full decode would give, without decoding the rest.
void UnspentCoinsStore::appendDecoded(std::optional<std::uint64_t> before,
                                      const std::vector<std::int64_t>& keys) {
    if (keys.empty() || !before || !m_decoded || m_decoded->revision != *before)
        return;
    try {
        // Each write moves the revision by one: more means another change (a watcher's, another
        // thread's) came between, which only a full decode sees.
        const std::uint64_t after = m_box->revision();
        if (after != *before + 1) {
            m_decoded.reset();
            return;
        }
        for (const std::int64_t key : keys) {
            if (auto record = decodeOne(key)) {
                m_decoded->byWallet[record->walletId].push_back(m_decoded->entries.size());
                m_decoded->entries.emplace_back(key, std::move(record));
            }
        }
        if (m_box->revision() != after) {
            m_decoded.reset();
            return;
        }
        m_decoded->revision = after;
    } catch (const std::exception&) {
        // The write is done; a record that cannot be read here fails the next read as it did before.
        m_decoded.reset();
    }
}

std::vector<UnspentCoinsStore::Entry> UnspentCoinsStore::entriesOf(const QString& walletId) const {
    // Copies of the shared records, which their callers may change.
    const std::vector<SharedEntry> shared = sharedEntriesOf(walletId);
    std::vector<Entry> out;
    out.reserve(shared.size());
    for (const auto& [key, record] : shared)
        out.emplace_back(key, std::make_shared<UnspentCoinsInfo>(*record));
    return out;
}

const std::vector<std::size_t>* UnspentCoinsStore::positionsOf(const Decoded& all, const QString& walletId) {
    const auto positions = all.byWallet.constFind(walletId);
    return positions == all.byWallet.constEnd() ? nullptr : &*positions;
}

std::vector<UnspentCoinsStore::SharedEntry>
UnspentCoinsStore::sharedEntriesOf(const QString& walletId) const {
    std::vector<SharedEntry> out;
    const Decoded& all = decoded();
    const std::vector<std::size_t>* const positions = positionsOf(all, walletId);
    if (positions == nullptr)
        return out;
    // A change of the store decodes new records and leaves these to their holders.
    out.reserve(positions->size());
    for (const std::size_t i : *positions)
        out.emplace_back(all.entries[i].first, all.entries[i].second);
    return out;
}

void UnspentCoinsStore::forEachOf(
    const QString& walletId, const std::function<void(std::int64_t, const UnspentCoinsInfo&)>& visit) const {
    const Decoded& all = decoded();
    if (const std::vector<std::size_t>* const positions = positionsOf(all, walletId))
        for (const std::size_t i : *positions)
            visit(all.entries[i].first, *all.entries[i].second);
}

std::int64_t UnspentCoinsStore::add(const UnspentCoinsInfo& record) {
    const std::optional<std::uint64_t> before = currentRevision();
    const std::int64_t key = m_box->add(qvbox::Value::object(record));
    appendDecoded(before, {key});
    return key;
}

void UnspentCoinsStore::addAll(const std::vector<UnspentCoinsInfo>& records) {
    std::vector<qvbox::Value> values;
    values.reserve(records.size());
    for (const UnspentCoinsInfo& record : records)
        values.push_back(qvbox::Value::object(record));
    const std::optional<std::uint64_t> before = currentRevision();
    const std::vector<std::int64_t> keys = m_box->addAll(values);
    appendDecoded(before, keys);
}

void UnspentCoinsStore::put(std::int64_t key, const UnspentCoinsInfo& record) {
    m_box->put(key, qvbox::Value::object(record));
}

void UnspentCoinsStore::removeAll(const std::vector<std::int64_t>& keys) {
    std::vector<qvbox::Key> boxKeys(keys.begin(), keys.end());
    m_box->removeAll(boxKeys);
}

} // namespace qv
