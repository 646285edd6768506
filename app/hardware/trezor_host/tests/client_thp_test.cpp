// The THP call and the version-2 client against a device end on OpenSSL and libsodium alone (no host
// code): it decrypts what the host sends, checks every acknowledgement, and answers from a script.
// The client choice by model is here too.
#include "connection_test_manager.h"
#include "thp_test_peer.h"

#include "hardware/trezor_host/client/client_choice.h"
#include "hardware/trezor_host/client/thp_call.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/trezor_v1_operation.h"

#include <trezor_messages/messages_common.pb.h>
#include <trezor_messages/messages_management.pb.h>
#include <trezor_messages/messages_thp.pb.h>

#include <gtest/gtest.h>

#include <deque>

using namespace trezortest;
using thptestpeer::Message;
namespace pb = hw::trezor::messages;

namespace {

constexpr std::uint16_t kChannel = 0x0A0B;

Message message(TrezorMessageType type, const std::string& body = "") {
    return {0, rawValue(type), Bytes(body.begin(), body.end())};
}

// A paired channel: host state and device end share the transport keys, the counters as a handshake
// leaves them.
struct Fixture {
    std::shared_ptr<TestManager> manager = std::make_shared<TestManager>();
    std::shared_ptr<TrezorConnection> connection =
        std::make_shared<TrezorConnection>(manager, testDevice(TrezorDeviceType::safe7));
    std::shared_ptr<ThpState> state = std::make_shared<ThpState>();
    Bytes hostToDevice = thptestpeer::randomBuffer(32);
    Bytes deviceToHost = thptestpeer::randomBuffer(32);
    thptestpeer::ThpTestPeer peer{kChannel, hostToDevice, deviceToHost};

    std::deque<Message> answers;      // of the encrypted requests, in order
    std::vector<Message> received;    // the decrypted requests
    std::vector<std::string> log;     // "request <type>", "ack", "other"

    Fixture() {
        state->channel = kChannel;
        state->phase = ThpPhase::paired;
        state->recvAckBit = 1;
        ThpHandshakeCredentials keys;
        keys.hostToDeviceKey = qvcommon::SecureBytes(hostToDevice.begin(), hostToDevice.end());
        keys.deviceToHostKey = qvcommon::SecureBytes(deviceToHost.begin(), deviceToHost.end());
        state->updateHandshakeCredentials(keys);
        manager->type = ConnectionType::ble;
        manager->onWrite = [this](const Bytes& frame) {
            if ((frame.at(0) & 0xE7) == 0x20) {
                peer.readAck(frame);
                log.push_back("ack");
            } else if ((frame.at(0) & 0xEF) == 0x04) {
                received.push_back(peer.readEncrypted(frame));
                log.push_back("request " + std::to_string(received.back().type));
            } else {
                log.push_back("other");
            }
        };
        manager->device = [this](const Bytes& frame) -> Bytes {
            if ((frame.at(0) & 0xEF) != 0x04)
                return v1Frame(2, {});
            if (answers.empty())
                throw std::runtime_error("the script has no answer left");
            Message next = answers.front();
            answers.pop_front();
            return peer.writeEncrypted(next);
        };
    }
    ~Fixture() {
        while (manager->heldCount() > 0)
            manager->release();
    }

    ThpCallResponse call(TrezorMessageType type, const Bytes& body) {
        return finished(thpCall(*connection, state, body, type));
    }
};

std::string entry(TrezorMessageType type) {
    return "request " + std::to_string(rawValue(type));
}

pb::thp::ThpCreateNewSession sessionRequest(const Message& received) {
    EXPECT_EQ(received.type, rawValue(TrezorMessageType::thpCreateNewSession));
    pb::thp::ThpCreateNewSession request;
    EXPECT_TRUE(request.ParseFromArray(received.body.data(), static_cast<int>(received.body.size())));
    return request;
}

std::string featuresBody(bool alwaysOnDevice) {
    pb::management::Features features;
    features.set_internal_model("T3W1");
    features.set_passphrase_always_on_device(alwaysOnDevice);
    return features.SerializeAsString();
}

} // namespace

TEST(TrezorThpCall, AcknowledgesEveryAnswerAndConfirmsAButtonRequestWithinTheCall) {
    Fixture f;
    f.answers = {message(TrezorMessageType::buttonRequest), message(TrezorMessageType::address, "bc1")};
    const ThpCallResponse result = f.call(TrezorMessageType::getAddress, {0x08, 0x01});
    EXPECT_EQ(result, (ThpCallResponse{TrezorMessageType::address, {'b', 'c', '1'}}));
    EXPECT_EQ(f.log, (std::vector<std::string>{entry(TrezorMessageType::getAddress), "ack",
                                               entry(TrezorMessageType::buttonAck), "ack"}));
    EXPECT_EQ(f.received.at(0).body, (Bytes{0x08, 0x01}));
    EXPECT_TRUE(f.received.at(1).body.empty());
    EXPECT_EQ(f.state->sendNonce, f.peer.recvNonce());
    EXPECT_EQ(f.state->recvNonce, f.peer.sendNonce());
}

TEST(TrezorThpCall, FailureIsAcknowledgedThenRaisedAndAChannelErrorPassesUnchanged) {
    Fixture f;
    pb::common::Failure failure;
    failure.set_code(pb::common::Failure_DataError);
    failure.set_message("bad path");
    f.answers = {message(TrezorMessageType::failure, failure.SerializeAsString())};
    try {
        f.call(TrezorMessageType::getAddress, {});
        ADD_FAILURE() << "no failure";
    } catch (const TrezorFailureException& e) {
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(e.message(), "bad path");
    }
    EXPECT_EQ(f.log, (std::vector<std::string>{entry(TrezorMessageType::getAddress), "ack"}));

    // An error frame, checked by the default CRC validator, reaches the caller as it is.
    const std::uint8_t lockedCode = *code(TrezorChannelError::deviceLocked);
    f.manager->device = [lockedCode](const Bytes&) { return thptestpeer::buildFrame(0x42, kChannel, Bytes{lockedCode}); };
    try {
        f.call(TrezorMessageType::getAddress, {});
        ADD_FAILURE() << "no channel error";
    } catch (const TrezorChannelException& e) {
        EXPECT_EQ(e.error(), TrezorChannelError::deviceLocked);
    }
}

TEST(TrezorThpCall, TheAcknowledgementQueuesOnlyOnceTheAnswerHasArrived) {
    Fixture f;
    f.manager->hold = true;
    f.answers = {message(TrezorMessageType::success)};
    auto exchange = start(thpCall(*f.connection, f.state, {}, TrezorMessageType::ping));
    auto other = start(f.connection->sendOperation(TrezorV1Operation(1, {}), std::make_shared<V1Transformer>()));
    f.manager->release();
    f.manager->release();
    ASSERT_TRUE(exchange->done && other->done);
    EXPECT_FALSE(exchange->error);
    EXPECT_EQ(f.log, (std::vector<std::string>{entry(TrezorMessageType::ping), "other", "ack"}));
}

TEST(TrezorClientV2, ChannelOnAPairedStateReadsFeaturesAndOpensAnEmptyPassphraseSession) {
    Fixture f;
    f.answers = {message(TrezorMessageType::features, featuresBody(false)),
                 message(TrezorMessageType::success)};
    TrezorClientV2 client(f.connection, f.state, "Computer", {});
    finished(client.createChannel());
    // No allocation, no handshake: the first frame is already encrypted.
    EXPECT_EQ(f.log, (std::vector<std::string>{entry(TrezorMessageType::getFeatures), "ack",
                                               entry(TrezorMessageType::thpCreateNewSession), "ack"}));
    ASSERT_TRUE(client.features());
    EXPECT_EQ(client.features()->internalModel, std::optional<std::string>("T3W1"));
    EXPECT_EQ(f.received.at(0).sessionId, 0);
    EXPECT_EQ(f.received.at(1).sessionId, 1);
    const auto request = sessionRequest(f.received.at(1));
    EXPECT_TRUE(request.has_passphrase());
    EXPECT_EQ(request.passphrase(), "");
    EXPECT_FALSE(request.has_on_device());
}

TEST(TrezorClientV2, SessionsGoOnTheDeviceWhenTheFeaturesSaySoAndLaterCallsCarryTheNewId) {
    for (const bool alwaysOnDevice : {true, false}) {
        SCOPED_TRACE(alwaysOnDevice ? "always on the device" : "typed on the host");
        Fixture f;
        f.answers = {message(TrezorMessageType::features, featuresBody(alwaysOnDevice)),
                     message(TrezorMessageType::success), message(TrezorMessageType::success),
                     message(TrezorMessageType::address, "x")};
        TrezorClientV2 client(f.connection, f.state, "Computer", {});
        finished(client.createChannel());
        finished(client.createSession(TrezorPassphraseValue{"secret"}));
        const TrezorResponse answer = finished(client.call({}, TrezorMessageType::getAddress));
        EXPECT_EQ(answer, (TrezorResponse{rawValue(TrezorMessageType::address), {'x'}}));

        const auto request = sessionRequest(f.received.at(2));
        EXPECT_EQ(f.received.at(2).sessionId, 2);
        EXPECT_EQ(request.has_on_device(), alwaysOnDevice);
        EXPECT_EQ(request.has_passphrase(), !alwaysOnDevice);
        if (alwaysOnDevice)
            EXPECT_TRUE(request.on_device());
        else
            EXPECT_EQ(request.passphrase(), "secret");
        EXPECT_EQ(f.received.at(3).sessionId, 2);
    }
}

TEST(TrezorClientV2, SessionRequestCarriesOnlyTheChosenField) {
    EXPECT_EQ(buildThpCreateNewSession(TrezorPassphraseValue{"secret"}),
              (ThpCreateNewSession{"secret", std::nullopt, std::nullopt}));
    EXPECT_EQ(buildThpCreateNewSession(TrezorPassphraseOnDevice{}),
              (ThpCreateNewSession{std::nullopt, true, std::nullopt}));
    EXPECT_EQ(buildThpCreateNewSession(TrezorPassphraseEmpty{}),
              (ThpCreateNewSession{std::string(), std::nullopt, std::nullopt}));
}

TEST(TrezorClientChoice, OnlyATHPModelGetsTheVersionTwoClientAndNothingIsSent) {
    for (const auto type : {TrezorDeviceType::modelOne, TrezorDeviceType::modelT, TrezorDeviceType::safe3,
                            TrezorDeviceType::safe5, TrezorDeviceType::safe7}) {
        SCOPED_TRACE(toString(type));
        auto manager = std::make_shared<TestManager>();
        auto connection = std::make_shared<TrezorConnection>(manager, testDevice(type));
        auto state = std::make_shared<ThpState>();
        int codeRequests = 0;
        auto client = getClientForConnection(connection, state, "Computer", [&codeRequests]() -> QCoro::Task<std::string> {
            ++codeRequests;
            co_return "123456";
        });
        EXPECT_TRUE(manager->written.empty());
        EXPECT_EQ(client->connection(), connection);
        auto* v2 = dynamic_cast<TrezorClientV2*>(client.get());
        if (type != TrezorDeviceType::safe7) {
            EXPECT_NE(dynamic_cast<TrezorClientV1*>(client.get()), nullptr);
            EXPECT_EQ(v2, nullptr);
            continue;
        }
        ASSERT_NE(v2, nullptr);
        EXPECT_EQ(v2->state(), state);
        EXPECT_EQ(v2->appName(), "Corvane Wallet");
        EXPECT_EQ(v2->hostName(), "Computer");
        EXPECT_EQ(finished(v2->codeEntry()()), "123456");
        EXPECT_EQ(codeRequests, 1);
    }
}
