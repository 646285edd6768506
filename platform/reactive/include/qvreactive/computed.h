#pragma once

#include <qvreactive/core.h>
#include <qvreactive/equality.h>

#include <functional>
#include <optional>
#include <utility>

namespace qv::reactive {

// A value derived from observable state. Evaluated lazily on first read, then cached; its
// dependencies are whatever the function read on its last run, and it re-evaluates only after one
// of them changed. An observer of it is woken only when the new result differs (Equals).
// An exception of the function is kept and rethrown by get() until a dependency changes.
// The function must not write observable state.
template <class T, class Equals = DefaultEquals<T>> class Computed {
public:
    explicit Computed(std::function<T()> fn) : m_node(std::move(fn)) {}
    Computed(Name name, std::function<T()> fn) : m_node(name, std::move(fn)) {}
    Computed(const Computed&) = delete;
    Computed& operator=(const Computed&) = delete;

    // The reference stays valid for the lifetime of this object; it shows the latest value.
    const T& get() const {
        m_node.reportObserved();
        m_node.refreshValue();
        return *m_node.value;
    }
    const T& operator()() const { return get(); }
    std::string_view name() const { return m_node.name(); }

private:
    struct Node : ComputedBase {
        explicit Node(std::function<T()> f) : fn(std::move(f)) {}
        Node(Name name, std::function<T()> f) : ComputedBase(name), fn(std::move(f)) {}
        void refreshValue() {
            refresh();
            rethrowIfFailed();
        }
        bool evaluate() override {
            T next = fn();
            if (value && Equals{}(*value, next))
                return false;
            value = std::move(next);
            return true;
        }
        std::function<T()> fn;
        std::optional<T> value;
    };
    mutable Node m_node;
};

} // namespace qv::reactive
