#include "hardware/trezor_host/connection/trezor_request_queue.h"

#include <utility>

namespace qvtrezor {

namespace detail {

void OneShot::fire(std::exception_ptr error) {
    if (m_fired)
        return;
    m_fired = true;
    m_error = std::move(error);
    if (auto waiter = std::exchange(m_waiter, {}))
        waiter.resume();
}

} // namespace detail

namespace {

// Runs the job detached from its caller, so that a cancelled caller does not cut it short.
QCoro::Task<void> runJob(TrezorRequestQueue::Job job, std::shared_ptr<detail::OneShot> done) {
    std::exception_ptr error;
    try {
        auto task = job();
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done->fire(error);
}

std::exception_ptr disposedWhileWaiting() {
    return std::make_exception_ptr(std::logic_error("Pending Request Canceled | RequestQueue disposed"));
}

} // namespace

QCoro::Task<void> TrezorRequestQueue::run(Job job) {
    if (m_disposed)
        throw std::logic_error("RequestQueue disposed");
    if (m_busy) {
        auto turn = std::make_shared<detail::OneShot>();
        m_waiting.push_back(turn);
        // The finished request hands its turn over with `m_busy` still set.
        co_await turn->wait();
    }
    m_busy = true;
    auto done = std::make_shared<detail::OneShot>();
    m_running = done;
    auto runner = runJob(std::move(job), done);
    std::exception_ptr error;
    try {
        co_await done->wait();
    } catch (...) {
        error = std::current_exception();
    }
    finish(done);
    if (error)
        std::rethrow_exception(error);
}

void TrezorRequestQueue::finish(const std::shared_ptr<detail::OneShot>& done) {
    if (m_running == done)
        m_running.reset();
    if (m_waiting.empty()) {
        m_busy = false;
        return;
    }
    auto next = m_waiting.front();
    m_waiting.pop_front();
    next->fire();
}

void TrezorRequestQueue::dispose() {
    m_disposed = true;
    auto waiting = std::exchange(m_waiting, {});
    for (auto& turn : waiting)
        turn->fire(disposedWhileWaiting());
}

bool TrezorRequestQueue::cancelRunning() {
    if (!m_running)
        return false;
    auto running = m_running;
    running->fire(std::make_exception_ptr(TrezorCancelledException()));
    return true;
}

} // namespace qvtrezor
