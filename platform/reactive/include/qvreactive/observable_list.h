#pragma once

#include <qvreactive/core.h>
#include <qvreactive/equality.h>
#include <qvreactive/listeners.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qv::reactive {

enum class ListChangeType { splice, update };

// One change of an ObservableList: an update replaces the item at index (removed holds the old
// item, added the new one); a splice removes and inserts items at index.
template <class T> struct ListChange {
    ListChangeType type;
    std::size_t index;
    std::vector<T> removed;
    std::vector<T> added;
};

// An observable sequence. Any read makes the reader depend on the whole list; every change that
// alters the contents notifies.
template <class T, class Equals = DefaultEquals<T>> class ObservableList {
public:
    ObservableList() = default;
    explicit ObservableList(std::vector<T> items) : m_items(std::move(items)) {}
    explicit ObservableList(Name name) : m_atom(name) {}
    ObservableList(const ObservableList&) = delete;
    ObservableList& operator=(const ObservableList&) = delete;

    std::size_t size() const {
        m_atom.reportObserved();
        return m_items.size();
    }
    bool empty() const { return size() == 0; }
    const T& at(std::size_t index) const {
        m_atom.reportObserved();
        return m_items.at(index);
    }
    const T& operator[](std::size_t index) const { return at(index); }
    // The reference shows later changes; copy it to keep a snapshot.
    const std::vector<T>& values() const {
        m_atom.reportObserved();
        return m_items;
    }
    bool contains(const T& item) const {
        m_atom.reportObserved();
        return std::any_of(m_items.begin(), m_items.end(), [&](const T& x) { return Equals{}(x, item); });
    }

    void push_back(T item) { splice(m_items.size(), 0, {std::move(item)}); }
    void insert(std::size_t index, T item) { splice(index, 0, {std::move(item)}); }
    void append(std::vector<T> items) { splice(m_items.size(), 0, std::move(items)); }
    T removeAt(std::size_t index) {
        if (index >= m_items.size())
            throw std::out_of_range("ObservableList::removeAt");
        return std::move(splice(index, 1, {}).front());
    }
    // Removes the first item equal to item; false when there is none.
    bool remove(const T& item) {
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const T& x) { return Equals{}(x, item); });
        if (it == m_items.end())
            return false;
        splice(std::size_t(it - m_items.begin()), 1, {});
        return true;
    }
    void set(std::size_t index, T item) {
        m_atom.checkWritable();
        T& slot = m_items.at(index);
        if (Equals{}(slot, item))
            return;
        Batch batch;
        T old = std::exchange(slot, std::move(item));
        m_atom.reportChanged();
        if (!m_listeners.empty())
            m_listeners.notify(ListChange<T>{ListChangeType::update, index, {std::move(old)}, {slot}});
    }
    void clear() { splice(0, m_items.size(), {}); }
    // Removes every item the predicate holds for, keeping the others in order; returns how many went.
    // In place: observers of changes get one splice of the whole list.
    template <class Pred> std::size_t removeIf(Pred&& pred) {
        m_atom.checkWritable();
        if (!m_listeners.empty()) {
            std::vector<T> kept;
            kept.reserve(m_items.size());
            std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(kept),
                         [&](const T& x) { return !pred(x); });
            const std::size_t gone = m_items.size() - kept.size();
            if (gone)
                splice(0, m_items.size(), std::move(kept));
            return gone;
        }
        const auto first = std::remove_if(m_items.begin(), m_items.end(), pred);
        const std::size_t gone = std::size_t(m_items.end() - first);
        if (!gone)
            return 0;
        Batch batch;
        m_items.erase(first, m_items.end());
        m_atom.reportChanged();
        return gone;
    }
    void replace(std::vector<T> items) { splice(0, m_items.size(), std::move(items)); }

    // Removes deleteCount items at index (clamped to the end) and inserts items there; returns the
    // removed items.
    std::vector<T> splice(std::size_t index, std::size_t deleteCount, std::vector<T> items) {
        m_atom.checkWritable();
        index = std::min(index, m_items.size());
        deleteCount = std::min(deleteCount, m_items.size() - index);
        if (deleteCount == 0 && items.empty())
            return {};
        Batch batch;
        const auto first = m_items.begin() + std::ptrdiff_t(index);
        std::vector<T> removed(std::make_move_iterator(first),
                               std::make_move_iterator(first + std::ptrdiff_t(deleteCount)));
        m_items.erase(first, first + std::ptrdiff_t(deleteCount));
        if (m_listeners.empty()) {
            m_items.insert(m_items.begin() + std::ptrdiff_t(index), std::make_move_iterator(items.begin()),
                           std::make_move_iterator(items.end()));
            m_atom.reportChanged();
            return removed;
        }
        m_items.insert(m_items.begin() + std::ptrdiff_t(index), items.begin(), items.end());
        m_atom.reportChanged();
        m_listeners.notify(ListChange<T>{ListChangeType::splice, index, removed, std::move(items)});
        return removed;
    }

    std::string_view name() const { return m_atom.name(); }
    void setName(Name name) { m_atom.setName(name); }

    Disposer observe(typename Listeners<ListChange<T>>::Listener listener) {
        return m_listeners.add(std::move(listener));
    }

private:
    Atom m_atom;
    std::vector<T> m_items;
    Listeners<ListChange<T>> m_listeners;
};

} // namespace qv::reactive
