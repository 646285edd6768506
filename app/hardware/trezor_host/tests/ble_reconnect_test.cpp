// A device that the manager disconnects and links again in the same event-loop turn: the closing link's
// own disconnected event must not reach the new link, and a drop of the new link is still reported.

#include "ble_test_support.h"
#include "fake_ble_trezor.h"

#include "hardware/trezor_host/ble/trezor_ble_connection_manager.h"
#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qvtrezor {
namespace {

using bletest::endedWith;
using bletest::errorText;
using bletest::RecordingOperation;
using bletest::settle;
using bletest::settleUntil;
using bletest::Started;
using qvcommon::Bytes;
using qvfakeble::FakeBleCentral;

const CrcValidator kCrc;

Bytes padded(Bytes bytes) {
    bytes.resize(244, 0);
    return bytes;
}

// A THP frame on channel 0x1234 with its CRC, built byte by byte (g++ 12 misreads the shared helper's
// insert into a five-byte vector here).
Bytes frameOf(const Bytes& payload) {
    const std::size_t length = payload.size() + 4;
    Bytes frame;
    frame.reserve(5 + length);
    for (const std::uint8_t byte : {std::uint8_t{0x04}, std::uint8_t{0x12}, std::uint8_t{0x34},
                                    static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)})
        frame.push_back(byte);
    for (const std::uint8_t byte : payload)
        frame.push_back(byte);
    const std::uint32_t crc = CRC32::compute(frame);
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(crc >> shift));
    return frame;
}

// Disconnects, connects again and sends one request, without giving the event loop a turn between.
QCoro::Task<void> dropAndRelink(std::shared_ptr<TrezorBleConnectionManager> manager, TrezorDevice device,
                                std::shared_ptr<RecordingOperation> operation, std::function<void()> between) {
    auto closing = manager->disconnect(device.deviceId);
    co_await std::move(closing);
    between();
    auto linking = manager->connect(device);
    co_await std::move(linking);
    TrezorConnection connection(manager, device);
    auto sending = connection.sendRawOperation(operation);
    co_await std::move(sending);
}

TEST(TrezorBleReconnect, TheNewLinkServesItsFirstRequestAndReportsItsOwnDrop) {
    using Step = std::function<void(FakeBleCentral&, qv::reactive::ManualScheduler&, const std::string& id)>;
    const Step nothing = [](FakeBleCentral&, qv::reactive::ManualScheduler&, const std::string&) {};
    const Step dropped = [](FakeBleCentral& central, qv::reactive::ManualScheduler&, const std::string& id) {
        central.dropLink(id);
        settle();
    };
    struct Case {
        const char* name;
        Step beforeRelink;
        Step betweenDisconnectAndConnect;
        Step beforeTheDrop;
    };
    const std::vector<Case> cases{
        {"the link was up when it was disconnected", nothing, nothing, nothing},
        {"the link had already dropped", dropped, nothing, nothing},
        // No event answers the disconnect and none announces the link found up again: only the time
        // limit lets the later drop through.
        {"the link had dropped and is found up again", dropped,
         [](FakeBleCentral& central, qv::reactive::ManualScheduler&, const std::string& id) {
             central.peripheral(id).linkState = qv::ble::LinkState::connected;
         },
         [](FakeBleCentral&, qv::reactive::ManualScheduler& clock, const std::string&) {
             clock.advance(TrezorBleConnectionManager::kOwnDropLimit);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qv::reactive::ManualScheduler clock;
        auto central = std::make_shared<FakeBleCentral>(clock);
        auto manager = std::make_shared<TrezorBleConnectionManager>(
            central, [](qv::ble::AdapterState) -> QCoro::Task<bool> { co_return true; }, &clock);
        const TrezorDevice device{"AA:BB", "Trezor Safe 7", ConnectionType::ble, TrezorDeviceType::safe7};
        const Bytes answer = frameOf({9, 8, 7});
        bool answering = true;
        auto script = qvfakeble::safe7Peripheral(device.deviceId);
        script.device = [&](const Bytes&) { return answering ? std::vector<Bytes>{padded(answer)} : std::vector<Bytes>{}; };
        central->add(std::move(script));

        Started<void> first(manager->connect(device));
        ASSERT_TRUE(settleUntil([&] { return first.done(); }));
        ASSERT_EQ(first.error(), nullptr) << errorText(first.error());
        settle();
        c.beforeRelink(*central, clock, device.deviceId);

        auto request = std::make_shared<RecordingOperation>(frameOf({1}), true);
        Started<void> relinked(dropAndRelink(manager, device, request,
                                             [&] { c.betweenDisconnectAndConnect(*central, clock, device.deviceId); }));
        settleUntil([&] { return relinked.done(); });
        ASSERT_TRUE(relinked.done());
        EXPECT_EQ(relinked.error(), nullptr) << errorText(relinked.error());
        EXPECT_EQ(request->answers, std::vector<Bytes>{answer});
        settle();

        // A genuine drop of the new link still fails the request it awaits.
        answering = false;
        auto awaited = std::make_shared<RecordingOperation>(frameOf({2}), true);
        TrezorConnection connection(manager, device);
        Started<void> pending(connection.sendRawOperation(awaited));
        settle();
        ASSERT_FALSE(pending.done());
        c.beforeTheDrop(*central, clock, device.deviceId);
        central->dropLink(device.deviceId);
        settleUntil([&] { return pending.done(); });
        ASSERT_TRUE(pending.done());
        EXPECT_TRUE(endedWith<ConnectionLostException>(pending.error())) << errorText(pending.error());
    }
}

} // namespace
} // namespace qvtrezor
