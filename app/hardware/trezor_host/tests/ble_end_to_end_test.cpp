// A Safe 7 reached over the scripted Bluetooth central with the fake THP device behind its
// characteristics: channel, handshake, pairing by the code the device shows and GetFeatures, every
// frame cut into 244-byte chunks and put back together from notifications; then a drop in the middle
// of an answer ends that call with the lost-connection error and leaves nothing pending.

#include "ble_test_support.h"
#include "fake_ble_trezor.h"
#include "fake_trezor_device.h"

#include "hardware/trezor_host/ble/trezor_ble_connection_manager.h"
#include "hardware/trezor_host/client/client_choice.h"
#include "hardware/trezor_host/client/trezor_client_v2.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"

#include <gtest/gtest.h>

namespace qvtrezor {
namespace {

using bletest::errorText;
using bletest::Started;
using qvfakeble::FakeBleCentral;
namespace ftype = qvfaketrezor::type;

// Installs the fake clock as the thread's scheduler for the flow's pause.
struct ClockInstalled {
    explicit ClockInstalled(qv::reactive::Scheduler* clock) : previous(qv::reactive::setDefaultScheduler(clock)) {}
    ~ClockInstalled() { qv::reactive::setDefaultScheduler(previous); }
    qv::reactive::Scheduler* previous;
};

// Lets callbacks and the fake clock run until the task ends.
template <class T> void finish(Started<T>& task, qv::reactive::ManualScheduler& clock) {
    for (int step = 0; step < 100'000 && !task.done(); ++step) {
        bletest::settle();
        if (!task.done())
            clock.advance(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(task.done()) << "the flow is still waiting";
}

TEST(TrezorBleEndToEnd, PairsByTheShownCodeReadsFeaturesAndADropEndsOnlyTheCallItHits) {
    qv::reactive::ManualScheduler clock;
    ClockInstalled installed(&clock);
    qvfaketrezor::FakeTrezorThpDevice trezor;
    auto central = std::make_shared<FakeBleCentral>(clock);
    const auto& peripheral = central->add(qvfakeble::safe7Peripheral("C0:FF:EE", &trezor));
    auto manager = std::make_shared<TrezorBleConnectionManager>(
        central, [](qv::ble::AdapterState) -> QCoro::Task<bool> { co_return true; }, &clock);
    const TrezorDevice device{"C0:FF:EE", "Trezor Safe 7", ConnectionType::ble, TrezorDeviceType::safe7};

    Started<void> linking(manager->connect(device));
    finish(linking, clock);
    ASSERT_EQ(linking.error(), nullptr) << errorText(linking.error());

    auto connection = std::make_shared<TrezorConnection>(manager, device);
    auto state = std::make_shared<ThpState>();
    int asked = 0;
    auto client = getClientForConnection(connection, state, "Computer", [&]() -> QCoro::Task<std::string> {
        ++asked;
        co_return trezor.shownCode().value_or("");
    });
    ASSERT_NE(dynamic_cast<TrezorClientV2*>(client.get()), nullptr);

    Started<void> channel(client->createChannel());
    finish(channel, clock);
    ASSERT_EQ(channel.error(), nullptr) << errorText(channel.error());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state->phase, ThpPhase::paired);
    ASSERT_TRUE(client->features());
    EXPECT_EQ(client->features()->internalModel, std::optional<std::string>("T3W1"));

    Started<TrezorResponse> features(client->call(GetFeatures{}.toBuffer(), TrezorMessageType::getFeatures));
    finish(features, clock);
    ASSERT_EQ(features.error(), nullptr) << errorText(features.error());
    EXPECT_EQ(features.value().messageType, ftype::features);
    EXPECT_EQ(Features::fromBuffer(features.value().payload).internalModel, std::optional<std::string>("T3W1"));
    // Every write was one fixed-size chunk, and the device saw a clean exchange.
    for (const auto& chunk : peripheral.written)
        EXPECT_EQ(chunk.size(), 244u);
    EXPECT_TRUE(trezor.notes().empty()) << trezor.notes().front();

    qvfaketrezor::Script drop;
    drop.dropMidAnswer = true;
    trezor.scriptNext(drop);
    auto gateway = manager->gateway(device.deviceId);
    Started<TrezorResponse> dropped(client->call(GetFeatures{}.toBuffer(), TrezorMessageType::getFeatures));
    finish(dropped, clock);
    EXPECT_EQ(errorText(dropped.error()), "ConnectionLostException(ConnectionType.ble)");
    EXPECT_EQ(gateway->pendingCount(), 0u);
    EXPECT_EQ(central->peripheral(device.deviceId).linkState, qv::ble::LinkState::disconnected);
}

} // namespace
} // namespace qvtrezor
