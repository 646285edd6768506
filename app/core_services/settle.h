#pragma once
// Awaits a task to its end and keeps its failure instead of raising it: tasks started together are all
// awaited before the first failure is raised, so that none outlives the work that started it.

#include <QCoroTask>

#include <exception>
#include <optional>

namespace qv {

// `failure` keeps the first failure of the tasks settled into it.
template <class T>
QCoro::Task<void> settle(QCoro::Task<T>& task, std::optional<T>& result, std::exception_ptr& failure) {
    try {
        result.emplace(co_await task);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

inline QCoro::Task<void> settle(QCoro::Task<void>& task, std::exception_ptr& failure) {
    try {
        co_await task;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
}

} // namespace qv
