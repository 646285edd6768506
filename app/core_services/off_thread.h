#pragma once

#include <qvcommon/thread_state.h>

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>

namespace qv {

namespace detail {
template <class T> struct OffThreadOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};
} // namespace detail

// Runs `work` on the shared thread pool; its result or its exception comes back to the awaiting
// coroutine on the caller's thread, whose event loop keeps running meanwhile.
template <class T, class F> QCoro::Task<T> offThread(F work) {
    using Outcome = detail::OffThreadOutcome<T>;
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        Outcome outcome;
        {
            const qvcommon::ThreadCryptoStateRelease release;
            try {
                outcome.value.emplace(work());
            } catch (...) {
                outcome.error = std::current_exception();
            }
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

} // namespace qv
