#pragma once
// Runs the requests of one connection strictly one after another, in the order they were queued. A
// failing request does not stop the queue, and no request has a time limit (a device prompt may last
// minutes): `cancelRunning` ends the one running instead.

#include "hardware/trezor_host/messages/trezor_exception.h"

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qvtrezor {

// The running request was given up by the caller.
class TrezorCancelledException : public TrezorException {
public:
    TrezorCancelledException() : TrezorException("Cancelled") {}
};

namespace detail {

// Resumes its one waiter once, with or without an error; later firings are ignored. Awaited through
// `wait()`, an awaiter that only points at it (the compiler may copy what `co_await` is given).
class OneShot {
public:
    void fire(std::exception_ptr error = nullptr);
    bool fired() const { return m_fired; }

    struct Awaiter {
        OneShot* shot;
        bool await_ready() const noexcept { return shot->m_fired; }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { shot->m_waiter = waiter; }
        void await_resume() const {
            if (shot->m_error)
                std::rethrow_exception(shot->m_error);
        }
    };
    Awaiter wait() { return Awaiter{this}; }

private:
    bool m_fired = false;
    std::exception_ptr m_error;
    std::coroutine_handle<> m_waiter;
};

} // namespace detail

class TrezorRequestQueue {
public:
    // Starts the request's work. What it captures must stay valid until its task ends, which may be
    // after a cancelled request has been given back to its caller.
    using Job = std::function<QCoro::Task<void>()>;

    // Completes when the job has, once every earlier request has ended. Fails with `std::logic_error`
    // "RequestQueue disposed" after `dispose`, with "Pending Request Canceled | RequestQueue disposed"
    // when disposed while waiting, and with `TrezorCancelledException` when cancelled while running.
    QCoro::Task<void> run(Job job);

    // Refuses new requests and fails the waiting ones; the running one goes on to its end.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // Fails the running request at once and lets the next one start; the abandoned job's own outcome
    // is dropped when it comes. False when nothing was running.
    bool cancelRunning();

private:
    void finish(const std::shared_ptr<detail::OneShot>& done);

    std::deque<std::shared_ptr<detail::OneShot>> m_waiting;
    std::shared_ptr<detail::OneShot> m_running;
    bool m_busy = false;
    bool m_disposed = false;
};

} // namespace qvtrezor
