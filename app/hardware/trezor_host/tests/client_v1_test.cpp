// The version-1 client against a scripted device: prompts answered within one call, the passphrase
// choice as the device sees it, and the features read when the channel and a session open.
#include "connection_test_manager.h"

#include "hardware/trezor_host/client/trezor_client_v1.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include <trezor_messages/messages_common.pb.h>
#include <trezor_messages/messages_management.pb.h>

#include <gtest/gtest.h>

using namespace trezortest;
namespace pb = hw::trezor::messages;

namespace {

struct Written {
    std::uint16_t type;
    Bytes payload;
};

Written parse(const Bytes& frame) {
    return {static_cast<std::uint16_t>(frame.at(3) << 8 | frame.at(4)), Bytes(frame.begin() + 9, frame.end())};
}

Bytes answer(TrezorMessageType type, const std::string& payload = "") {
    return v1Frame(rawValue(type), Bytes(payload.begin(), payload.end()));
}

Bytes featuresAnswer(const std::string& sessionId, bool alwaysOnDevice) {
    pb::management::Features features;
    features.set_session_id(sessionId);
    features.set_passphrase_always_on_device(alwaysOnDevice);
    features.set_internal_model("T2T1");
    return answer(TrezorMessageType::features, features.SerializeAsString());
}

pb::common::PassphraseAck passphraseAck(const Written& written) {
    EXPECT_EQ(written.type, rawValue(TrezorMessageType::passphraseAck));
    pb::common::PassphraseAck ack;
    EXPECT_TRUE(ack.ParseFromArray(written.payload.data(), static_cast<int>(written.payload.size())));
    return ack;
}

struct Fixture {
    std::shared_ptr<TestManager> manager = std::make_shared<TestManager>();
    std::shared_ptr<TrezorConnection> connection = std::make_shared<TrezorConnection>(manager, testDevice());
    TrezorClientV1 client{connection};

    void script(std::vector<Bytes> answers) { manager->device = answersInOrder(std::move(answers)); }
    Written written(std::size_t index) const { return parse(manager->written.at(index)); }
    TrezorResponse call() { return finished(client.call({0x08, 0x01}, TrezorMessageType::getAddress)); }
};

} // namespace

TEST(TrezorClientV1, TwoButtonRequestsInARowAreConfirmedAndTheThirdAnswerReturned) {
    Fixture f;
    f.script({answer(TrezorMessageType::buttonRequest), answer(TrezorMessageType::buttonRequest),
              answer(TrezorMessageType::address, "addr")});
    const TrezorResponse result = f.call();
    EXPECT_EQ(result, (TrezorResponse{rawValue(TrezorMessageType::address), {'a', 'd', 'd', 'r'}}));
    ASSERT_EQ(f.manager->written.size(), 3u);
    EXPECT_EQ(f.written(0).type, rawValue(TrezorMessageType::getAddress));
    EXPECT_EQ(f.written(0).payload, (Bytes{0x08, 0x01}));
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(f.written(i).type, rawValue(TrezorMessageType::buttonAck));
        EXPECT_TRUE(f.written(i).payload.empty());
    }
}

TEST(TrezorClientV1, DeviceFailureEndsTheCallAndTheNextCallStillRuns) {
    Fixture f;
    pb::common::Failure failure;
    failure.set_code(pb::common::Failure_ActionCancelled);
    failure.set_message("Cancelled by user");
    f.script({answer(TrezorMessageType::buttonRequest), answer(TrezorMessageType::failure, failure.SerializeAsString()),
              answer(TrezorMessageType::success)});
    try {
        f.call();
        ADD_FAILURE() << "no failure";
    } catch (const TrezorFailureException& e) {
        EXPECT_EQ(e.code(), 4);
        EXPECT_EQ(e.message(), "Cancelled by user");
    }
    EXPECT_EQ(f.call().messageType, rawValue(TrezorMessageType::success));
}

TEST(TrezorClientV1, PassphraseRequestsAreAnsweredFromTheSessionsChoice) {
    struct Row {
        const char* name;
        std::optional<TrezorPassphrase> session; // none: only the channel was created
        pb::common::PassphraseAck first;
        bool secondExpires;
    };
    pb::common::PassphraseAck typed, onDevice, empty;
    typed.set_passphrase("secret");
    onDevice.set_on_device(true);
    empty.set_passphrase("");
    const std::vector<Row> rows = {
        {"typed: sent once, asked again it expires", TrezorPassphraseValue{"secret"}, typed, true},
        {"on the device: never expires", TrezorPassphraseOnDevice{}, onDevice, false},
        {"empty after the channel", std::nullopt, empty, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.script({featuresAnswer("s1", false), answer(TrezorMessageType::passphraseRequest),
                  answer(TrezorMessageType::address, "a1"), answer(TrezorMessageType::passphraseRequest),
                  answer(TrezorMessageType::address, "a2")});
        if (row.session)
            finished(f.client.createSession(*row.session));
        else
            finished(f.client.createChannel());

        EXPECT_EQ(f.call().payload, (Bytes{'a', '1'}));
        ASSERT_EQ(f.manager->written.size(), 3u);
        EXPECT_EQ(passphraseAck(f.written(2)).SerializeAsString(), row.first.SerializeAsString());

        if (row.secondExpires) {
            EXPECT_THROW(f.call(), TrezorSessionExpiredException);
            // The request went out; no answer to the second passphrase request did.
            EXPECT_EQ(f.manager->written.size(), 4u);
            continue;
        }
        EXPECT_EQ(f.call().payload, (Bytes{'a', '2'}));
        ASSERT_EQ(f.manager->written.size(), 5u);
        EXPECT_EQ(passphraseAck(f.written(4)).SerializeAsString(), row.first.SerializeAsString());
    }
}

TEST(TrezorClientV1, ChannelReadsFeaturesOnceAndEverySessionInitializesAgain) {
    Fixture f;
    f.script({featuresAnswer("s1", true), featuresAnswer("s2", false)});
    EXPECT_FALSE(f.client.passphraseAlwaysOnDevice());
    finished(f.client.createChannel());
    ASSERT_EQ(f.manager->written.size(), 1u);
    EXPECT_EQ(f.written(0).type, rawValue(TrezorMessageType::initialize));
    EXPECT_TRUE(f.written(0).payload.empty());
    EXPECT_EQ(f.client.sessionId(), std::optional<Bytes>(Bytes{'s', '1'}));
    EXPECT_TRUE(f.client.passphraseAlwaysOnDevice());
    EXPECT_EQ(f.client.passphraseSlot().intent(), std::optional<TrezorPassphrase>(TrezorPassphraseEmpty{}));

    // A known session: nothing is sent.
    finished(f.client.createChannel());
    EXPECT_EQ(f.manager->written.size(), 1u);

    finished(f.client.createSession(TrezorPassphraseOnDevice{}));
    ASSERT_EQ(f.manager->written.size(), 2u);
    EXPECT_EQ(f.written(1).type, rawValue(TrezorMessageType::initialize));
    EXPECT_EQ(f.client.sessionId(), std::optional<Bytes>(Bytes{'s', '2'}));
    EXPECT_FALSE(f.client.passphraseAlwaysOnDevice());
}
