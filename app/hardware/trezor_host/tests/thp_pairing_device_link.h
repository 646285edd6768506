#pragma once
// Test stand-in for a Bluetooth link: a connection manager that feeds every written frame to the fake
// THP device and takes its answer as the gateway would (ACK packets and repeats skipped, continuations
// joined), with the channel's pause on a hand-driven clock.

#include "fake_trezor_device.h"

#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/device/trezor_connection_manager.h"
#include "hardware/trezor_host/thp/thp_pairing.h"
#include "hardware/trezor_host/wire/trezor_decoder.h"

#include <qvreactive/scheduler.h>

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace thplink {

using qvcommon::Bytes;
using namespace qvtrezor;

class FakeDeviceManager : public TrezorConnectionManager {
public:
    explicit FakeDeviceManager(qvfaketrezor::FakeTrezorThpDevice& device) : m_device(device) {}

    std::vector<Bytes> written;

    ConnectionType connectionType() const override { return ConnectionType::ble; }
    std::vector<TrezorDevice> devices() const override { return {}; }
    QCoro::Task<void> connect(TrezorDevice) override { co_return; }
    QCoro::Task<void> disconnect(std::string) override { co_return; }

    QCoro::Task<void> sendRawOperation(TrezorDevice, TrezorRawOperation& operation,
                                       const TrezorTransformer& transformer) override {
        const Bytes frame = operation.write();
        written.push_back(frame);
        const std::vector<Bytes> packets = m_device.feed(frame);
        if (!operation.awaitsAnswer()) {
            if (!packets.empty())
                throw std::runtime_error("the device answered an acknowledgement");
            co_return;
        }
        operation.read(transformer.onTransform({whole(packets)}));
    }

private:
    static Bytes whole(const std::vector<Bytes>& packets) {
        std::vector<TrezorPackage> parts;
        std::set<Bytes> taken;
        for (const Bytes& packet : packets) {
            const TrezorPackage package = TrezorDecoder::decodePackage(packet);
            const auto* first = std::get_if<TrezorPackageV2>(&package);
            if ((first && first->headers.controlByte() == THPControlByte::ackMessage) || !taken.insert(packet).second)
                continue;
            parts.push_back(package);
            if (parts.size() == 1 && first && first->isComplete())
                return first->asUint8List();
            if (parts.size() > 1) {
                const TrezorPackageV2 merged = TrezorDecoder::reconstructV2Payload(parts);
                if (merged.isComplete())
                    return merged.asUint8List();
                parts = {merged};
            }
        }
        throw std::runtime_error("no whole answer among " + std::to_string(packets.size()) + " packets");
    }

    qvfaketrezor::FakeTrezorThpDevice& m_device;
};

// One device, one open connection to it and a clock for the pause.
struct Link {
    explicit Link(qvfaketrezor::FakeTrezorThpDevice& device)
        : manager(std::make_shared<FakeDeviceManager>(device)),
          connection(manager, TrezorDevice{"safe-7", "Trezor Safe 7", ConnectionType::ble, TrezorDeviceType::safe7}) {}

    std::shared_ptr<FakeDeviceManager> manager;
    TrezorConnection connection;
    qv::reactive::ManualScheduler clock;
};

template <class T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::string errorText() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};
struct Done {};

template <class T, class R> QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<R>> outcome) {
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

// Lets the clock run while the flow waits on it; returns once the flow waits on nothing timed.
template <class O> void runClock(Link& link, const O& outcome) {
    while (!outcome->done && link.clock.pendingCount() > 0)
        link.clock.advance(std::chrono::milliseconds(1));
}

// The value of a flow that needs nothing but the clock, or its exception rethrown.
template <class T, class R = std::conditional_t<std::is_void_v<T>, Done, T>> R finish(Link& link, QCoro::Task<T> task) {
    auto outcome = start(std::move(task));
    runClock(link, outcome);
    if (!outcome->done)
        throw std::logic_error("the flow is still waiting");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

// A code callback that types what the device shows, counting how often it is asked.
inline ThpCodeEntryCallback typesShownCode(qvfaketrezor::FakeTrezorThpDevice& device, int& asked,
                                           std::function<std::string(std::string)> alter = {}) {
    return [&device, &asked, alter]() -> QCoro::Task<std::string> {
        ++asked;
        std::string code = device.shownCode().value_or("");
        co_return alter ? alter(code) : code;
    };
}

inline ThpCodeEntryCallback neverAsked() {
    return []() -> QCoro::Task<std::string> { throw std::logic_error("the code was asked for"); co_return ""; };
}

} // namespace thplink
