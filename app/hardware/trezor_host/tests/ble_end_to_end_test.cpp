// A Safe 7 reached over the scripted Bluetooth central with the fake THP device behind its
// characteristics, every frame cut into 244-byte chunks and put back together from notifications: a
// first pairing by the code the device shows, then a reconnection on the restored state through the
// autoconnect credential with no code, both reading the features and opening sessions; a locked
// device, a wrong code, a forged commitment and a drop in the middle of an answer each end with their
// own error and leave nothing pending.

#include "ble_test_support.h"
#include "fake_ble_trezor.h"
#include "fake_trezor_device.h"

#include "hardware/trezor_host/ble/trezor_ble_connection_manager.h"
#include "hardware/trezor_host/client/client_choice.h"
#include "hardware/trezor_host/client/trezor_client_v2.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "qvcommon/encoding.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qvtrezor {
namespace {

using bletest::errorText;
using bletest::Started;
using qvfakeble::FakeBleCentral;
using qvfaketrezor::FakeTrezorThpDevice;
namespace ftype = qvfaketrezor::type;

// Installs the fake clock as the thread's scheduler for the flow's pause.
struct ClockInstalled {
    explicit ClockInstalled(qv::reactive::Scheduler* clock) : previous(qv::reactive::setDefaultScheduler(clock)) {}
    ~ClockInstalled() { qv::reactive::setDefaultScheduler(previous); }
    qv::reactive::Scheduler* previous;
};

// Lets callbacks and the fake clock run until the task ends, and the events it caused arrive.
template <class T> void finish(Started<T>& task, qv::reactive::ManualScheduler& clock) {
    bletest::settle();
    for (int step = 0; step < 20'000 && !task.done(); ++step) {
        bletest::settle();
        if (!task.done())
            clock.advance(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(task.done()) << "the flow is still waiting";
}

struct BleSafe7 {
    explicit BleSafe7(FakeTrezorThpDevice& device) : trezor(device) {
        central->add(qvfakeble::safe7Peripheral(device_.deviceId, &trezor));
    }

    // A new link and connection on it, with a client for `state` that types `code()`.
    std::shared_ptr<TrezorClient> connect(std::shared_ptr<ThpState> state, std::function<std::string()> code) {
        Started<void> linking(manager->connect(device_));
        finish(linking, clock);
        EXPECT_EQ(linking.error(), nullptr) << errorText(linking.error());
        connection = std::make_shared<TrezorConnection>(manager, device_);
        return getClientForConnection(connection, std::move(state), "Computer",
                                      [this, code]() -> QCoro::Task<std::string> {
                                          ++asked;
                                          co_return code();
                                      });
    }

    std::string shownCode() const { return trezor.shownCode().value_or(""); }
    std::size_t pending() const { return manager->gateway(device_.deviceId)->pendingCount(); }

    qv::reactive::ManualScheduler clock;
    ClockInstalled installed{&clock};
    FakeTrezorThpDevice& trezor;
    TrezorDevice device_{"C0:FF:EE", "Trezor Safe 7", ConnectionType::ble, TrezorDeviceType::safe7};
    std::shared_ptr<FakeBleCentral> central = std::make_shared<FakeBleCentral>(clock);
    std::shared_ptr<TrezorBleConnectionManager> manager = std::make_shared<TrezorBleConnectionManager>(
        central, [](qv::ble::AdapterState) -> QCoro::Task<bool> { co_return true; }, &clock);
    std::shared_ptr<TrezorConnection> connection;
    int asked = 0;
};

TEST(TrezorBleEndToEnd, PairsByTheShownCodeThenReconnectsOnTheRestoredStateWithoutACode) {
    FakeTrezorThpDevice trezor;
    BleSafe7 rig(trezor);
    auto state = std::make_shared<ThpState>();
    auto client = rig.connect(state, [&] { return rig.shownCode(); });
    ASSERT_NE(dynamic_cast<TrezorClientV2*>(client.get()), nullptr);

    Started<void> channel(client->createChannel());
    finish(channel, rig.clock);
    ASSERT_EQ(channel.error(), nullptr) << errorText(channel.error());
    EXPECT_EQ(rig.asked, 1);
    EXPECT_EQ(state->phase, ThpPhase::paired);
    ASSERT_TRUE(client->features());
    EXPECT_EQ(client->features()->internalModel, std::optional<std::string>("T3W1"));
    Started<TrezorResponse> features(client->call(GetFeatures{}.toBuffer(), TrezorMessageType::getFeatures));
    finish(features, rig.clock);
    ASSERT_EQ(features.error(), nullptr) << errorText(features.error());
    EXPECT_EQ(features.value().messageType, ftype::features);
    EXPECT_EQ(Features::fromBuffer(features.value().payload).internalModel, std::optional<std::string>("T3W1"));

    Started<ThpCredentials> credentials(dynamic_cast<TrezorClientV2&>(*client).getAutoPairingCredentials());
    finish(credentials, rig.clock);
    ASSERT_EQ(credentials.error(), nullptr) << errorText(credentials.error());
    state->setPairingCredentials({credentials.value()});
    const std::string saved = QJsonDocument(state->toMap()).toJson().toStdString();

    Started<void> closing(rig.connection->disconnect());
    finish(closing, rig.clock);
    auto restored = std::make_shared<ThpState>(ThpState::fromJson(saved));
    auto again = rig.connect(restored, [] { return std::string("000000"); });
    const std::size_t before = trezor.messageTypes().size();
    Started<void> reconnected(again->createChannel());
    finish(reconnected, rig.clock);
    ASSERT_EQ(reconnected.error(), nullptr) << errorText(reconnected.error());
    EXPECT_EQ(rig.asked, 1); // no code this time
    EXPECT_EQ(trezor.lastPairingState(), std::optional<std::uint8_t>(2));
    const auto types = trezor.messageTypes();
    EXPECT_EQ(std::vector<std::uint16_t>(types.begin() + static_cast<std::ptrdiff_t>(before), types.end()),
              (std::vector<std::uint16_t>{ftype::thpEndRequest, ftype::getFeatures, ftype::thpCreateNewSession}));
    Started<TrezorSessionInfo> typed(again->createSession(TrezorPassphraseValue{"typed"}));
    finish(typed, rig.clock);
    Started<TrezorSessionInfo> onDevice(again->createSession(TrezorPassphraseOnDevice{}));
    finish(onDevice, rig.clock);
    ASSERT_EQ(onDevice.error(), nullptr) << errorText(onDevice.error());
    const auto& sessions = trezor.sessions();
    ASSERT_EQ(sessions.size(), 4u);
    EXPECT_EQ(sessions[2].passphrase, std::optional<std::string>("typed"));
    EXPECT_EQ(sessions[3].onDevice, std::optional<bool>(true));

    for (const auto& chunk : rig.central->peripheral(rig.device_.deviceId).written)
        EXPECT_EQ(chunk.size(), 244u);
    EXPECT_EQ(rig.pending(), 0u);
    EXPECT_TRUE(trezor.notes().empty()) << trezor.notes().front();
}

TEST(TrezorBleEndToEnd, EachFailureEndsWithItsOwnErrorAndLeavesNothingPending) {
    struct Case {
        const char* name;
        std::function<void(FakeTrezorThpDevice&)> setUp;
        bool wrongCode;
        // The exact error, from the state the flow left.
        std::function<std::string(const ThpState&)> error;
    };
    const std::vector<Case> cases{
        {"a locked device", [](FakeTrezorThpDevice& d) { d.setLocked(true); }, false,
         [](const ThpState&) { return TrezorChannelException(TrezorChannelError::deviceLocked).toString(); }},
        {"a wrong code", [](FakeTrezorThpDevice&) {}, true,
         [](const ThpState&) { return std::string("TrezorFailureException(3, Code entry tag mismatch)"); }},
        {"a forged commitment", [](FakeTrezorThpDevice& d) { d.setForgedCommitment(true); }, false,
         [](const ThpState& s) {
             return "HP5: commitment mismatch " + qvcommon::toHex(*s.handshakeCredentials->codeCommitment) + " != ";
         }},
        {"a drop in the middle of the first answer",
         [](FakeTrezorThpDevice& d) {
             qvfaketrezor::Script drop;
             drop.dropMidAnswer = true;
             d.scriptNext(drop);
         },
         false, [](const ThpState&) { return ConnectionLostException(ConnectionType::ble).toString(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTrezorThpDevice trezor;
        c.setUp(trezor);
        BleSafe7 rig(trezor);
        auto state = std::make_shared<ThpState>();
        auto client = rig.connect(state, [&] {
            std::string code = rig.shownCode();
            if (c.wrongCode)
                code[5] = code[5] == '0' ? '1' : '0';
            return code;
        });
        Started<void> channel(client->createChannel());
        finish(channel, rig.clock);
        const std::string text = errorText(channel.error());
        const std::string expected = c.error(*state);
        // The forged commitment's text ends with the hash the device revealed, unknown here.
        EXPECT_EQ(text.substr(0, expected.size()), expected);
        EXPECT_EQ(text.size(), expected.back() == ' ' ? expected.size() + 64 : expected.size()) << text;
        EXPECT_EQ(rig.pending(), 0u);
        EXPECT_FALSE(rig.connection->cancelPending()); // nothing left running
        EXPECT_TRUE(state->credentials.empty());
    }
}

} // namespace
} // namespace qvtrezor
