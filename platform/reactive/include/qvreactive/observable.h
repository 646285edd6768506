#pragma once

#include <qvreactive/core.h>
#include <qvreactive/equality.h>

#include <concepts>
#include <utility>

namespace qv::reactive {

// One observable value. Reading it inside a computed value or a reaction makes that derivation
// depend on it; writing a value that Equals finds equal to the current one notifies nobody.
template <class T, class Equals = DefaultEquals<T>> class Observable {
public:
    Observable() requires std::default_initializable<T> : m_value{} {}
    explicit Observable(T value) : m_value(std::move(value)) {}
    explicit Observable(Name name) requires std::default_initializable<T> : m_atom(name), m_value{} {}
    Observable(Name name, T value) : m_atom(name), m_value(std::move(value)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& get() const {
        m_atom.reportObserved();
        return m_value;
    }
    const T& operator()() const { return get(); }

    void set(T value) {
        m_atom.checkWritable();
        if (Equals{}(m_value, value))
            return;
        m_value = std::move(value);
        m_atom.reportChanged();
    }
    Observable& operator=(T value) {
        set(std::move(value));
        return *this;
    }

    std::string_view name() const { return m_atom.name(); }
    // For a value a base class made: named by the class that knows what it is.
    void setName(Name name) { m_atom.setName(name); }

private:
    Atom m_atom;
    T m_value;
};

} // namespace qv::reactive
