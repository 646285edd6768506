#pragma once
// A client for the coin-flow tests: it answers each call with the next scripted response and keeps
// every message it was sent, so a test reads what a flow asked the device.

#include "hardware/trezor_host/client/trezor_client.h"
#include "hardware/trezor_host/messages/message_codec.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <vector>

namespace trezortest {

struct SentMessage {
    qvtrezor::TrezorMessageType type;
    qvcommon::Bytes payload;
};

class ScriptedTrezorClient : public qvtrezor::TrezorClient {
public:
    ScriptedTrezorClient() : TrezorClient(nullptr) {}

    std::deque<qvtrezor::TrezorResponse> answers;
    std::vector<SentMessage> sent;

    // An answer read by its payload alone.
    void answerWith(qvcommon::Bytes payload) { answers.push_back({0, std::move(payload)}); }

    QCoro::Task<qvtrezor::TrezorResponse> call(qvcommon::Bytes message, qvtrezor::TrezorMessageType type) override {
        sent.push_back({type, message});
        if (answers.empty())
            throw std::runtime_error("the script has no answer left");
        qvtrezor::TrezorResponse next = answers.front();
        answers.pop_front();
        co_return next;
    }
    QCoro::Task<void> createChannel() override { co_return; }
    QCoro::Task<qvtrezor::TrezorSessionInfo> createSession(qvtrezor::TrezorPassphrase) override {
        co_return qvtrezor::TrezorSessionInfo{};
    }
};

// The message a flow sent, parsed as `M`.
template <class M> M parsed(const SentMessage& sent) {
    M message;
    EXPECT_TRUE(message.ParsePartialFromArray(sent.payload.data(), static_cast<int>(sent.payload.size())));
    return message;
}

} // namespace trezortest
