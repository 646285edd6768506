#pragma once
// A value or the text of what went wrong, for operations whose failures are part of their contract.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace zcash_trees {

template <class T> class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    static Result failure(std::string message) {
        Result r;
        r.m_error = std::move(message);
        return r;
    }

    bool has_value() const { return m_value.has_value(); }
    explicit operator bool() const { return has_value(); }
    // Throws std::logic_error when there is no value: callers check first.
    const T& value() const {
        if (!m_value)
            throw std::logic_error("no value: " + m_error);
        return *m_value;
    }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return m_error; }

private:
    Result() = default;
    std::optional<T> m_value;
    std::string m_error;
};

} // namespace zcash_trees
