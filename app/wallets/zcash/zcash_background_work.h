#pragma once
// The work a Zcash wallet starts without awaiting it (its sync loop and runs, the refreshes they start):
// counted while it runs, so that closing the wallet can wait until all of it has ended rather than leave
// it suspended on an engine reply that no event loop will deliver any more.

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <memory>
#include <vector>

namespace qv::zcashwallet {

class ZcashBackgroundWork {
public:
    // Runs `task` on by itself; a failure is logged with `what` and ends only that piece.
    void start(QCoro::Task<void> task, QString what);
    // Pieces started and not yet ended.
    int running() const { return m_state->running; }
    // Ends once nothing started here runs, including what was started meanwhile.
    QCoro::Task<void> untilIdle();

private:
    struct State {
        int running = 0;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct IdleAwaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->running == 0; }
        void await_suspend(std::coroutine_handle<> h) const { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    static QCoro::Task<void> track(QCoro::Task<void> task, QString what, std::shared_ptr<State> state);
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace qv::zcashwallet
