#pragma once
// Test stand-in for a transport: a connection manager whose device answers each written frame from a
// script, at once or when the test releases it, and which records what the connection asked of it.

#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/device/trezor_connection_manager.h"

#include <QCoroTask>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace trezortest {

using qvcommon::Bytes;
using namespace qvtrezor;

class TestManager : public TrezorConnectionManager {
public:
    // The answer frame to a written frame that awaits one; throwing stands for a transport error.
    using Device = std::function<Bytes(const Bytes& frame)>;

    ConnectionType type = ConnectionType::usb;
    Device device;
    // Sees every written frame first, answered or not.
    std::function<void(const Bytes& frame)> onWrite;
    // When set, every answer waits for `release`.
    bool hold = false;

    std::vector<Bytes> written;
    std::vector<std::string> disconnects;
    int inFlight = 0;
    int maxInFlight = 0;

    ConnectionType connectionType() const override { return type; }
    std::vector<TrezorDevice> devices() const override { return {}; }
    QCoro::Task<void> connect(TrezorDevice) override { co_return; }

    QCoro::Task<void> sendRawOperation(TrezorDevice, TrezorRawOperation& operation,
                                       const TrezorTransformer& transformer) override {
        const Bytes frame = operation.write();
        written.push_back(frame);
        if (onWrite)
            onWrite(frame);
        if (!operation.awaitsAnswer())
            co_return;
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        if (hold) {
            auto gate = std::make_shared<Gate>();
            m_held.push_back(gate);
            co_await GateAwaiter{gate.get()};
        }
        --inFlight;
        const Bytes checked = transformer.onTransform({device(frame)});
        operation.read(checked);
    }

    QCoro::Task<void> disconnect(std::string deviceId) override {
        disconnects.push_back(deviceId);
        co_return;
    }

    std::size_t heldCount() const { return m_held.size(); }
    // Lets the oldest held request take its answer.
    void release() {
        if (m_held.empty())
            throw std::logic_error("no request is held");
        auto gate = m_held.front();
        m_held.pop_front();
        gate->handle.resume();
    }

private:
    struct Gate {
        std::coroutine_handle<> handle;
    };
    // Points at its gate: the compiler may copy what `co_await` is given.
    struct GateAwaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { gate->handle = h; }
        void await_resume() const noexcept {}
    };
    std::deque<std::shared_ptr<Gate>> m_held;
};

// Answers frames in the given order, whatever they are.
inline TestManager::Device answersInOrder(std::vector<Bytes> answers) {
    auto queue = std::make_shared<std::deque<Bytes>>(answers.begin(), answers.end());
    return [queue](const Bytes&) {
        if (queue->empty())
            throw std::runtime_error("the script has no answer left");
        Bytes next = queue->front();
        queue->pop_front();
        return next;
    };
}

// The outcome of a task started now and perhaps finished later.
template <class T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    // The exception's text, or "" when the task did not fail.
    std::string errorText() const {
        if (!error)
            return "";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

using Done = std::monostate;

template <class T, class R = std::conditional_t<std::is_void_v<T>, Done, T>>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<R>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

template <class T, class R = std::conditional_t<std::is_void_v<T>, Done, T>>
std::shared_ptr<Outcome<R>> start(QCoro::Task<T> task) {
    auto outcome = std::make_shared<Outcome<R>>();
    drive<T, R>(std::move(task), outcome);
    return outcome;
}

// For a manager that answers at once: the finished task's value, or its exception rethrown.
template <class T, class R = std::conditional_t<std::is_void_v<T>, Done, T>> R finished(QCoro::Task<T> task) {
    auto outcome = start(std::move(task));
    if (!outcome->done)
        throw std::logic_error("the task is still waiting");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

// A version-1 message frame: magic, type, length, payload.
inline Bytes v1Frame(std::uint16_t type, const Bytes& payload) {
    Bytes frame = {0x3F, 0x23, 0x23, static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type)};
    const auto size = static_cast<std::uint32_t>(payload.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(size >> shift));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

inline TrezorDevice testDevice(TrezorDeviceType type = TrezorDeviceType::modelT) {
    return TrezorDevice{"device-1", "My Trezor", ConnectionType::usb, type};
}

} // namespace trezortest
