#include "wallets/bitcoin/addresses/address_text_set.h"

#include <QHashFunctions>

#include <stdexcept>

namespace qv {
namespace {

std::size_t hashOf(const QString& text) {
    return qHash(text, QHashSeed::globalSeed());
}

std::uint32_t tagOf(std::size_t hash) {
    return std::uint32_t(std::uint64_t(hash) >> 32);
}

} // namespace

AddressTextSet::AddressTextSet(std::initializer_list<QString> texts) {
    for (const QString& text : texts)
        insert(text);
}

const AddressTextSet::Entry* AddressTextSet::find(const QString& text) const {
    return m_d && !m_d->entries.empty() ? find(text, hashOf(text)) : nullptr;
}

const AddressTextSet::Entry* AddressTextSet::find(const QString& text, std::size_t hash) const {
    const std::uint32_t tag = tagOf(hash);
    const std::size_t mask = m_d->buckets.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = m_d->buckets[at];
        if (slot.entry == kFree)
            return nullptr;
        if (slot.tag == tag) {
            const Entry& entry = m_d->entries[slot.entry];
            if (entry.hash == hash && entry.text == text)
                return &entry;
        }
    }
}

std::optional<int> AddressTextSet::valueOf(const QString& text) const {
    const Entry* entry = find(text);
    return entry ? std::optional<int>(entry->value) : std::nullopt;
}

void AddressTextSet::place(Data& d, std::uint32_t entry) {
    const std::size_t hash = d.entries[entry].hash;
    const std::size_t mask = d.buckets.size() - 1;
    std::size_t at = hash & mask;
    while (d.buckets[at].entry != kFree)
        at = (at + 1) & mask;
    d.buckets[at] = Slot{tagOf(hash), entry};
}

bool AddressTextSet::insert(const QString& text, int value) {
    const std::size_t hash = hashOf(text);
    if (m_d && !m_d->entries.empty() && find(text, hash))
        return false;
    if (!m_d)
        m_d = std::make_shared<Data>();
    else if (m_d.use_count() > 1)
        m_d = std::make_shared<Data>(*m_d);
    Data& d = *m_d;
    if (d.entries.size() >= kFree - 1)
        throw std::length_error("Too many address texts");
    d.entries.push_back(Entry{text, hash, value});
    if (d.entries.size() * 2 > d.buckets.size()) {
        // Grown from the entries' kept hashes, in their order: no text is read again. The entries
        // grow with the buckets rather than on their own.
        d.buckets.assign(std::max<std::size_t>(16, d.buckets.size() * 2), Slot{});
        d.entries.reserve(d.buckets.size() / 2);
        for (std::uint32_t i = 0; i < std::uint32_t(d.entries.size()); ++i)
            place(d, i);
    } else {
        place(d, std::uint32_t(d.entries.size() - 1));
    }
    return true;
}

QSet<QString> AddressTextSet::toQSet() const {
    QSet<QString> out;
    out.reserve(size());
    for (const QString& text : *this)
        out.insert(text);
    return out;
}

const std::vector<AddressTextSet::Entry>& AddressTextSet::entries() const {
    static const std::vector<Entry> none;
    return m_d ? m_d->entries : none;
}

AddressTextSet::const_iterator AddressTextSet::begin() const {
    return const_iterator(entries().cbegin());
}

AddressTextSet::const_iterator AddressTextSet::end() const {
    return const_iterator(entries().cend());
}

bool operator==(const AddressTextSet& a, const AddressTextSet& b) {
    if (a.size() != b.size())
        return false;
    for (const QString& text : a)
        if (!b.contains(text))
            return false;
    return true;
}

} // namespace qv
