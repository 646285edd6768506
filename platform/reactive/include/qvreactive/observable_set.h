#pragma once

#include <qvreactive/core.h>
#include <qvreactive/listeners.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::reactive {

namespace detail {

// Where each value of a set lies in its list, by open addressing with linear probing over a table of a
// power-of-two size at most half full: a lookup is one hash and a few neighbouring slots that hold
// their value's full hash, with no division and no node to follow. A removal shifts the following
// slots back rather than leaving a mark.
template <class T, class Hash, class Equals> class ListIndex {
public:
    using Item = typename std::list<T>::iterator;

    std::size_t size() const { return m_size; }
    const Item* find(const T& value) const {
        const std::size_t i = slotOf(value);
        return i == kNone ? nullptr : &m_slots[i].item;
    }
    // The value must be absent.
    void insert(Item item) {
        if ((m_size + 1) * 2 > m_slots.size())
            grow();
        place(m_hash(*item), item);
        ++m_size;
    }
    // Removes the value's slot, if any.
    void erase(const T& value) {
        std::size_t hole = slotOf(value);
        if (hole == kNone)
            return;
        m_slots[hole].used = false;
        --m_size;
        // Every following slot up to a free one moves into the hole unless its home lies between the hole
        // and itself (cyclically): its lookup would no longer reach it.
        for (std::size_t i = next(hole); m_slots[i].used; i = next(i)) {
            const std::size_t home = start(m_slots[i].hash);
            const bool reachable = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
            if (reachable)
                continue;
            m_slots[hole] = m_slots[i];
            m_slots[i].used = false;
            hole = i;
        }
    }

private:
    struct Slot {
        std::size_t hash = 0;
        Item item{};
        bool used = false;
    };
    static constexpr std::size_t kNone = std::size_t(-1);

    std::size_t slotOf(const T& value) const {
        if (m_size == 0)
            return kNone;
        const std::size_t hash = m_hash(value);
        for (std::size_t i = start(hash);; i = next(i)) {
            const Slot& slot = m_slots[i];
            if (!slot.used)
                return kNone;
            if (slot.hash == hash && m_equals(*slot.item, value))
                return i;
        }
    }
    // The hash's bits mixed, so that hashes differing only in their high bits spread over the table.
    std::size_t start(std::size_t hash) const {
        std::size_t h = hash;
        h ^= h >> 33;
        h *= std::size_t(0xff51afd7ed558ccdULL);
        h ^= h >> 33;
        return h & (m_slots.size() - 1);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }
    void place(std::size_t hash, Item item) {
        std::size_t i = start(hash);
        while (m_slots[i].used)
            i = next(i);
        m_slots[i] = Slot{hash, item, true};
    }
    void grow() {
        std::vector<Slot> old(m_slots.empty() ? 16 : m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.used)
                place(slot.hash, slot.item);
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    Hash m_hash;
    Equals m_equals;
};

} // namespace detail

enum class SetChangeType { add, remove };

template <class T> struct SetChange {
    SetChangeType type;
    T value;
};

// An observable set that iterates in insertion order. Any read depends on the whole set.
template <class T, class Hash = std::hash<T>, class Equals = std::equal_to<T>> class ObservableSet {
public:
    ObservableSet() = default;
    explicit ObservableSet(Name name) : m_atom(name) {}
    ObservableSet(const ObservableSet&) = delete;
    ObservableSet& operator=(const ObservableSet&) = delete;

    std::size_t size() const {
        m_atom.reportObserved();
        return m_items.size();
    }
    bool empty() const { return size() == 0; }
    bool contains(const T& value) const {
        m_atom.reportObserved();
        return m_index.find(value) != nullptr;
    }
    std::vector<T> values() const {
        m_atom.reportObserved();
        return std::vector<T>(m_items.begin(), m_items.end());
    }

    // False when the value was already present.
    bool add(T value) {
        m_atom.checkWritable();
        if (m_index.find(value))
            return false;
        Batch batch;
        m_items.push_back(std::move(value));
        m_index.insert(std::prev(m_items.end()));
        m_atom.reportChanged();
        if (!m_listeners.empty())
            m_listeners.notify(SetChange<T>{SetChangeType::add, m_items.back()});
        return true;
    }
    // False when the value was absent.
    bool remove(const T& value) {
        m_atom.checkWritable();
        const auto* found = m_index.find(value);
        if (!found)
            return false;
        Batch batch;
        const auto item = *found;
        m_index.erase(value);
        T removed = std::move(*item);
        m_items.erase(item);
        m_atom.reportChanged();
        if (!m_listeners.empty())
            m_listeners.notify(SetChange<T>{SetChangeType::remove, std::move(removed)});
        return true;
    }
    void clear() {
        Batch batch;
        while (!m_items.empty())
            remove(T(m_items.front()));
    }
    // Makes the set hold exactly these values, in one batch: values already present keep their
    // place, new ones are appended in the given order.
    void replace(std::vector<T> values) {
        Batch batch;
        std::unordered_map<T, bool, Hash, Equals> wanted;
        for (const T& v : values)
            wanted.emplace(v, true);
        for (const T& v : std::vector<T>(m_items.begin(), m_items.end())) {
            if (wanted.count(v) == 0)
                remove(v);
        }
        for (T& v : values)
            add(std::move(v));
    }

    std::string_view name() const { return m_atom.name(); }
    void setName(Name name) { m_atom.setName(name); }

    Disposer observe(typename Listeners<SetChange<T>>::Listener listener) {
        return m_listeners.add(std::move(listener));
    }

private:
    Atom m_atom;
    std::list<T> m_items;
    detail::ListIndex<T, Hash, Equals> m_index;
    Listeners<SetChange<T>> m_listeners;
};

} // namespace qv::reactive
