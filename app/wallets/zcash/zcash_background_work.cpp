#include "wallets/zcash/zcash_background_work.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"

#include <QTimer>

#include <utility>

namespace qv::zcashwallet {

QCoro::Task<void> ZcashBackgroundWork::track(QCoro::Task<void> task, QString what,
                                             std::shared_ptr<State> state) {
    try {
        co_await task;
    } catch (...) {
        printV(what + QStringLiteral(": ") + describeError(std::current_exception()));
    }
    if (--state->running > 0)
        co_return;
    // Resumed from the event loop, never from inside the piece that just ended: the waiter may take the
    // wallet down, and with it whatever this piece's caller still has on the stack.
    for (const std::coroutine_handle<> waiter : std::exchange(state->waiters, {}))
        QTimer::singleShot(0, [waiter] { waiter.resume(); });
}

void ZcashBackgroundWork::start(QCoro::Task<void> task, QString what) {
    ++m_state->running;
    track(std::move(task), std::move(what), m_state);
}

QCoro::Task<void> ZcashBackgroundWork::untilIdle() {
    const std::shared_ptr<State> state = m_state;
    // Checked again once resumed: a piece started between the last end and the resume is waited for too.
    while (state->running > 0) {
        const IdleAwaiter idle{state};
        co_await idle;
    }
}

} // namespace qv::zcashwallet
