#pragma once

#include <qvreactive/core.h>
#include <qvreactive/listeners.h>

#include <functional>
#include <iterator>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::reactive {

enum class SetChangeType { add, remove };

template <class T> struct SetChange {
    SetChangeType type;
    T value;
};

// An observable set that iterates in insertion order. Any read depends on the whole set.
template <class T, class Hash = std::hash<T>, class Equals = std::equal_to<T>> class ObservableSet {
public:
    ObservableSet() = default;
    ObservableSet(const ObservableSet&) = delete;
    ObservableSet& operator=(const ObservableSet&) = delete;

    std::size_t size() const {
        m_atom.reportObserved();
        return m_items.size();
    }
    bool empty() const { return size() == 0; }
    bool contains(const T& value) const {
        m_atom.reportObserved();
        return m_index.count(value) != 0;
    }
    std::vector<T> values() const {
        m_atom.reportObserved();
        return std::vector<T>(m_items.begin(), m_items.end());
    }

    // False when the value was already present.
    bool add(T value) {
        m_atom.checkWritable();
        if (m_index.count(value) != 0)
            return false;
        Batch batch;
        m_items.push_back(std::move(value));
        m_index.emplace(m_items.back(), std::prev(m_items.end()));
        m_atom.reportChanged();
        if (!m_listeners.empty())
            m_listeners.notify(SetChange<T>{SetChangeType::add, m_items.back()});
        return true;
    }
    // False when the value was absent.
    bool remove(const T& value) {
        m_atom.checkWritable();
        auto it = m_index.find(value);
        if (it == m_index.end())
            return false;
        Batch batch;
        T removed = std::move(*it->second);
        m_items.erase(it->second);
        m_index.erase(it);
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

    Disposer observe(typename Listeners<SetChange<T>>::Listener listener) {
        return m_listeners.add(std::move(listener));
    }

private:
    Atom m_atom;
    std::list<T> m_items;
    std::unordered_map<T, typename std::list<T>::iterator, Hash, Equals> m_index;
    Listeners<SetChange<T>> m_listeners;
};

} // namespace qv::reactive
