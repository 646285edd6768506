#pragma once
// Shared by the Bluetooth tests: a coroutine started and watched from the test, THP frames with their
// CRC, and an operation that writes a given frame and records the answer it is handed.

#include "hardware/trezor_host/device/trezor_connection_manager.h"
#include "hardware/trezor_host/wire/crc32.h"

#include "fake_ble_central.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace bletest {

using qvcommon::Bytes;

// A task started now; the test lets the event loop and the fake clock run, then looks.
template <class T> class Started {
public:
    explicit Started(QCoro::Task<T> task) : m_state(std::make_shared<State>()) { m_driver = drive(std::move(task), m_state); }
    bool done() const { return m_state->done; }
    std::exception_ptr error() const { return m_state->error; }
    const auto& value() const { return *m_state->value; }

private:
    struct NoValue {};
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::optional<std::conditional_t<std::is_void_v<T>, NoValue, T>> value;
    };
    static QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value.emplace();
            } else {
                auto value = co_await std::move(task);
                state->value.emplace(std::move(value));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }
    std::shared_ptr<State> m_state;
    QCoro::Task<void> m_driver;
};

// Runs posted callbacks until `condition` holds; false when nothing more can happen.
inline bool settleUntil(const std::function<bool()>& condition) {
    for (int round = 0; round < 1000 && !condition(); ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return condition();
}

inline void settle() { settleUntil([] { return false; }); }

// The text of the error a task ended with.
inline std::string errorText(std::exception_ptr error) {
    if (!error)
        return "no error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "?";
}

template <class E> bool endedWith(std::exception_ptr error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A THP frame: control byte, channel, length, payload and its CRC.
inline Bytes thpFrame(std::uint8_t control, std::uint16_t channel, const Bytes& payload, bool goodCrc = true) {
    const std::size_t length = payload.size() + 4;
    Bytes frame{control, static_cast<std::uint8_t>(channel >> 8), static_cast<std::uint8_t>(channel),
                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::uint32_t crc = qvtrezor::CRC32::compute(frame);
    if (!goodCrc)
        crc ^= 1;
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(crc >> shift));
    return frame;
}

class RecordingOperation final : public qvtrezor::TrezorRawOperation {
public:
    RecordingOperation(Bytes frame, bool answers) : m_frame(std::move(frame)), m_answers(answers) {}
    Bytes write() override { return m_frame; }
    bool awaitsAnswer() const override { return m_answers; }
    void read(qvcommon::ByteView answer) override { answers.emplace_back(answer.begin(), answer.end()); }
    std::vector<Bytes> answers;

private:
    Bytes m_frame;
    bool m_answers;
};

} // namespace bletest
