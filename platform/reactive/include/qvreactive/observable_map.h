#pragma once

#include <qvreactive/core.h>
#include <qvreactive/equality.h>
#include <qvreactive/flat_index.h>
#include <qvreactive/listeners.h>

#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::reactive {

enum class MapChangeType { add, update, remove };

template <class K, class V> struct MapChange {
    MapChangeType type;
    K key;
    std::optional<V> oldValue; // update, remove
    std::optional<V> newValue; // add, update
};

// An observable map that iterates in insertion order (a re-set key keeps its place).
// Dependencies are fine-grained: reading one present key depends on that entry only; size, keys,
// iteration and looking up an absent key depend on the key set. So a computed value over one entry
// is not woken by inserting another, and one over the whole map is woken by every insert/remove.
template <class K, class V, class Hash = std::hash<K>, class KeyEquals = std::equal_to<K>,
          class ValueEquals = DefaultEquals<V>>
class ObservableMap {
public:
    using Change = MapChange<K, V>;

    ObservableMap() = default;
    // The name is the keys' and every entry's: the spy sees any read or change of the map under it.
    explicit ObservableMap(Name name) : m_keysAtom(name) {}
    ObservableMap(const ObservableMap&) = delete;
    ObservableMap& operator=(const ObservableMap&) = delete;

    std::size_t size() const {
        m_keysAtom.reportObserved();
        return m_entries.size();
    }
    bool empty() const { return size() == 0; }

    bool contains(const K& key) const { return find(key) != nullptr; }

    std::optional<V> get(const K& key) const {
        if (const Entry* e = find(key))
            return e->value;
        return std::nullopt;
    }
    // Throws std::out_of_range for an absent key.
    const V& at(const K& key) const {
        if (const Entry* e = find(key))
            return e->value;
        throw std::out_of_range("ObservableMap::at: no such key");
    }

    std::vector<K> keys() const {
        m_keysAtom.reportObserved();
        std::vector<K> out;
        out.reserve(m_entries.size());
        for (const Entry& e : m_entries)
            out.push_back(e.key);
        return out;
    }
    std::vector<V> values() const {
        std::vector<V> out;
        out.reserve(m_entries.size());
        forEach([&](const K&, const V& v) { out.push_back(v); });
        return out;
    }
    std::vector<std::pair<K, V>> entries() const {
        std::vector<std::pair<K, V>> out;
        out.reserve(m_entries.size());
        forEach([&](const K& k, const V& v) { out.emplace_back(k, v); });
        return out;
    }
    // Calls fn(key, value) for every entry in order; fn must not change this map.
    template <class F> void forEach(F&& fn) const {
        m_keysAtom.reportObserved();
        if (Atom::readsUnobserved()) {
            // Histories run to 100k entries: nothing would record these reads.
            for (const Entry& e : m_entries)
                fn(e.key, e.value);
            return;
        }
        for (const Entry& e : m_entries) {
            e.atom->reportObserved();
            fn(e.key, e.value);
        }
    }

    // Inserts at the end, or replaces the value in place; an equal value notifies nobody.
    void set(const K& key, V value) {
        m_keysAtom.checkWritable();
        // One look-up for both cases: a new key's slot is taken now and pointed at its entry below.
        const auto [slot, isNew] = m_index.findOrTake(key);
        if (!isNew) {
            Entry& e = *m_index.at(slot);
            if (ValueEquals{}(e.value, value))
                return;
            Batch batch;
            V old = std::exchange(e.value, std::move(value));
            e.atom->reportChanged();
            if (!m_listeners.empty())
                m_listeners.notify(Change{MapChangeType::update, key, std::move(old), e.value});
            return;
        }
        Batch batch;
        try {
            auto atom = std::make_unique<Atom>();
            atom->setNameAs(m_keysAtom);
            m_entries.push_back(Entry{key, std::move(value), std::move(atom)});
        } catch (...) {
            m_index.erase(slot);
            throw;
        }
        m_index.at(slot) = std::prev(m_entries.end());
        m_keysAtom.reportChanged();
        if (!m_listeners.empty())
            m_listeners.notify(Change{MapChangeType::add, key, std::nullopt, m_entries.back().value});
    }

    // Sets every pair in order, in one batch.
    void addAll(std::vector<std::pair<K, V>> pairs) {
        Batch batch;
        for (auto& [k, v] : pairs)
            set(k, std::move(v));
    }

    // Returns the removed value, or none when the key was absent.
    std::optional<V> remove(const K& key) {
        m_keysAtom.checkWritable();
        const std::size_t slot = m_index.find(key);
        if (slot == Index::npos)
            return std::nullopt;
        Batch batch;
        const auto entryIt = m_index.at(slot);
        m_index.erase(slot);
        Entry entry = std::move(*entryIt);
        m_entries.erase(entryIt);
        entry.atom->reportChanged();
        m_keysAtom.reportChanged();
        if (!m_listeners.empty())
            m_listeners.notify(Change{MapChangeType::remove, entry.key, entry.value, std::nullopt});
        return std::move(entry.value);
    }

    void clear() {
        m_keysAtom.checkWritable();
        if (m_entries.empty())
            return;
        Batch batch;
        while (!m_entries.empty())
            remove(m_entries.front().key);
    }

    std::string_view name() const { return m_keysAtom.name(); }
    // For a map a base class made: named by the class that knows what it is.
    void setName(Name name) {
        m_keysAtom.setName(name);
        for (Entry& e : m_entries)
            e.atom->setName(name);
    }

    Disposer observe(typename Listeners<Change>::Listener listener) {
        return m_listeners.add(std::move(listener));
    }

private:
    struct Entry {
        K key;
        V value;
        std::unique_ptr<Atom> atom;
    };

    using Position = typename std::list<Entry>::iterator;
    struct KeyOf {
        const K& operator()(const Position& at) const { return at->key; }
    };
    using Index = FlatIndex<K, Position, KeyOf, Hash, KeyEquals>;

    const Entry* find(const K& key) const {
        const std::size_t slot = m_index.find(key);
        if (slot == Index::npos) {
            m_keysAtom.reportObserved();
            return nullptr;
        }
        const Entry& e = *m_index.at(slot);
        e.atom->reportObserved();
        return &e;
    }

    Atom m_keysAtom;
    std::list<Entry> m_entries;
    Index m_index;
    Listeners<Change> m_listeners;
};

} // namespace qv::reactive
