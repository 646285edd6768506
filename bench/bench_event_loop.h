#pragma once
// Driving the Qt event loop from a benchmark: spinning until a condition holds, and running a
// coroutine task to its end.

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>

#include <memory>
#include <optional>

namespace qv::bench {

// Runs the event loop until done() holds; false when the limit passed first.
template <class Done> bool spinUntil(Done done, qint64 limitMs = 600'000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The task's result; none when it threw or did not end within the limit.
template <class T> std::optional<T> result(QCoro::Task<T> task, qint64 limitMs = 600'000) {
    auto out = std::make_shared<std::optional<T>>();
    auto failed = std::make_shared<bool>(false);
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out,
       std::shared_ptr<bool> failed) -> QCoro::Task<> {
        try {
            *out = co_await t;
        } catch (...) {
            *failed = true;
        }
    }(std::move(task), out, failed);
    spinUntil([&] { return out->has_value() || *failed; }, limitMs);
    return *out;
}

// Whether the task ended without throwing within the limit.
inline bool finish(QCoro::Task<void> task, qint64 limitMs = 600'000) {
    auto state = std::make_shared<int>(0); // 1 ended, 2 threw
    [](QCoro::Task<void> t, std::shared_ptr<int> state) -> QCoro::Task<> {
        try {
            co_await t;
            *state = 1;
        } catch (...) {
            *state = 2;
        }
    }(std::move(task), state);
    spinUntil([&] { return *state != 0; }, limitMs);
    return *state == 1;
}

} // namespace qv::bench
