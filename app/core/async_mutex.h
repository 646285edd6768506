#pragma once
// Lets one coroutine at a time through a section that awaits, in arrival order. For the UI thread's
// event loop only: it is not thread-safe.

#include <coroutine>
#include <deque>
#include <utility>

namespace qv {

class AsyncMutex {
public:
    // Held while the section runs; hands the mutex to the next waiter when it goes.
    class Lock {
    public:
        explicit Lock(AsyncMutex* mutex) : m_mutex(mutex) {}
        Lock(Lock&& other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (m_mutex)
                m_mutex->release();
        }

    private:
        AsyncMutex* m_mutex;
    };

    struct Awaiter {
        AsyncMutex* mutex;
        bool await_ready() {
            if (mutex->m_locked)
                return false;
            mutex->m_locked = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { mutex->m_waiting.push_back(handle); }
        Lock await_resume() { return Lock(mutex); }
    };

    // co_await mutex.lock() gives the Lock once it is this coroutine's turn.
    Awaiter lock() { return Awaiter{this}; }
    // Some section holds it (a caller that would only repeat work under way can skip it).
    bool isLocked() const { return m_locked; }

private:
    void release() {
        if (m_waiting.empty()) {
            m_locked = false;
            return;
        }
        // The next waiter takes the mutex over directly; it stays locked.
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        next.resume();
    }

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

} // namespace qv
