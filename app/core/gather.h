#pragma once
// The answers of calls made at the same time, in the order they were asked, awaited together. A slot
// stays empty for a call that failed or did not answer in time; `errors` holds a failure's text, so a
// failure is told from a late answer. The first settlement of a slot holds.

#include <QString>

#include <coroutine>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

template <class T> class Gather {
public:
    explicit Gather(std::size_t count)
        : results(count), errors(count), m_settled(count, false), m_remaining(count) {}

    std::vector<std::optional<T>> results;
    std::vector<std::optional<QString>> errors;

    void settle(std::size_t index, std::optional<T> value, std::optional<QString> error = std::nullopt) {
        if (m_settled[index])
            return;
        m_settled[index] = true;
        results[index] = std::move(value);
        errors[index] = std::move(error);
        if (--m_remaining == 0 && m_waiter)
            std::exchange(m_waiter, {}).resume();
    }
    // Every call still out counts as late.
    void expire() {
        for (std::size_t i = 0; i < m_settled.size(); ++i)
            settle(i, std::nullopt);
    }
    bool anyFailed() const {
        for (const std::optional<QString>& error : errors)
            if (error)
                return true;
        return false;
    }

    struct Awaiter {
        Gather* gather;
        bool await_ready() const noexcept { return gather->m_remaining == 0; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { gather->m_waiter = handle; }
        void await_resume() const noexcept {}
    };
    Awaiter all() { return Awaiter{this}; }

private:
    std::vector<bool> m_settled;
    std::size_t m_remaining;
    std::coroutine_handle<> m_waiter;
};

} // namespace qv
