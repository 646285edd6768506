#pragma once
// The market settings pointed at the loopback market server, and a way to await two tasks at once.

#include "corvane/corvane_config.h"

#include "kvn_market/kvn_market_server.h"
#include "run_task.h"

#include <QCoroTask>
#include <QDateTime>

#include <exception>
#include <optional>
#include <utility>

namespace qv::test {

inline void useMarket(const KvnMarketServer& server) {
    CorvaneConfig config;
    config.kvnToken = kKvnToken;
    config.wbnbToken = kWbnbToken;
    config.pair = kKvnPair;
    config.marketDataHost = server.host();
    config.explorerHost = QStringLiteral("explorer.test");
    CorvaneConfig::replace(config);
}

template <class T> struct Outcome {
    std::optional<T> value;
    QString error; // the message of the failure, if any
};

// The value, or the failure's message, of a task.
template <class T> QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

template <class T> Outcome<T> settle(QCoro::Task<T> task) {
    return runTask(outcomeOf(std::move(task)));
}

// Both tasks started before either is awaited.
template <class T>
std::pair<Outcome<T>, Outcome<T>> settleBoth(QCoro::Task<T> first, QCoro::Task<T> second) {
    auto a = outcomeOf(std::move(first));
    auto b = outcomeOf(std::move(second));
    auto both = [](QCoro::Task<Outcome<T>> x, QCoro::Task<Outcome<T>> y) -> QCoro::Task<std::pair<Outcome<T>, Outcome<T>>> {
        Outcome<T> p = co_await std::move(x);
        Outcome<T> q = co_await std::move(y);
        co_return std::pair{p, q};
    };
    return runTask(both(std::move(a), std::move(b)));
}

} // namespace qv::test
