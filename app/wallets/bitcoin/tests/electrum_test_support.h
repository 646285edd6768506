#pragma once
// A client connected to an in-process Electrum server, and helpers to follow tasks that run
// side by side.

#include "electrum/fake_electrum_server.h"
#include "run_task.h"
#include "wait_until.h"
#include "wallets/bitcoin/electrum/electrum_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv::test {

// The shared waitUntil with the time as a duration.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return waitUntil(done, static_cast<int>(timeout.count()));
}

inline void spin(std::chrono::milliseconds time) {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= time.count(); }, time + std::chrono::milliseconds(1000));
}

// The outcome of a task started without waiting for it.
template <class T> struct Pending {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};

template <class T> QCoro::Task<> track(QCoro::Task<T> task, std::shared_ptr<Pending<T>> pending) {
    try {
        pending->value.emplace(co_await task);
    } catch (...) {
        pending->error = std::current_exception();
    }
    pending->done = true;
}

template <class T> std::shared_ptr<Pending<T>> start(QCoro::Task<T> task) {
    auto pending = std::make_shared<Pending<T>>();
    track(std::move(task), pending);
    return pending;
}

class ElectrumFixture : public ::testing::Test {
protected:
    void connectClient(ElectrumClient& target) {
        target.onConnectionStatusChange = [this](ConnectionStatus status) { statuses.append(status); };
        runTask(target.connectToUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port())), false));
        ASSERT_TRUE(target.isConnected());
    }
    void connectClient() { connectClient(client); }

    FakeElectrumServer server;
    ElectrumClient client;
    QList<ConnectionStatus> statuses;
};

} // namespace qv::test
