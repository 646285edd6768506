// The Bluetooth transport over the scripted central: the 244-byte chunks written, answers put back
// together from notifications (acknowledgements, repeats and unreadable packets dropped), the link made
// within its time limits with each failure's own error, scans reporting each device once, and a request
// still awaited when the link goes failing with the lost-connection error while the queue goes on.

#include "ble_test_support.h"
#include "fake_ble_trezor.h"

#include "hardware/trezor_host/ble/ble_time_limit.h"
#include "hardware/trezor_host/ble/trezor_ble_connection_manager.h"
#include "hardware/trezor_host/ble/trezor_ble_search_manager.h"
#include "hardware/trezor_host/ble/trezor_interface.h"
#include "hardware/trezor_host/ble/trezor_packer.h"
#include "hardware/trezor_host/connection/trezor_connection.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"
#include "hardware/trezor_usb_transport/trezor_usb_platform.h"

#include "channels/messenger.h"
#include "channels/method_channel.h"

#include <gtest/gtest.h>

#include <numeric>

namespace qvtrezor {
namespace {

using bletest::endedWith;
using bletest::errorText;
using bletest::RecordingOperation;
using bletest::settle;
using bletest::settleUntil;
using bletest::Started;
using bletest::thpFrame;
using qv::ble::AdapterState;
using qv::ble::LinkState;
using qvcommon::Bytes;
using qvfakeble::FakeBleCentral;
using qvfakeble::PeripheralScript;
using namespace std::chrono_literals;

Bytes counting(std::size_t size) {
    Bytes bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

Bytes padded(Bytes bytes) {
    bytes.resize(244, 0);
    return bytes;
}

// The device's side of the chunking, written out here.
std::vector<Bytes> deviceChunks(const Bytes& frame) {
    std::vector<Bytes> chunks{padded(Bytes(frame.begin(), frame.begin() + std::min<std::size_t>(244, frame.size())))};
    for (std::size_t at = 244; at < frame.size(); at += 241) {
        Bytes chunk{0x80, frame[1], frame[2]};
        chunk.insert(chunk.end(), frame.begin() + static_cast<long>(at),
                     frame.begin() + static_cast<long>(std::min(frame.size(), at + 241)));
        chunks.push_back(padded(chunk));
    }
    return chunks;
}

TEST(TrezorPacker, CutsFramesIntoFixedChunks) {
    const Bytes f245 = counting(245);
    Bytes second{0x80, f245[1], f245[2], f245[244]};
    second.resize(244, 0);
    const Bytes ack{0x20, 0x12, 0x34, 0x00, 0x04, 0xAA, 0xBB, 0xCC, 0xDD};
    struct Case {
        const char* name;
        Bytes frame;
        std::vector<Bytes> chunks;
    };
    const std::vector<Case> cases{
        {"245 bytes: two chunks, the second 0x80, channel, byte 244, zeros",
         f245, {Bytes(f245.begin(), f245.begin() + 244), second}},
        {"exactly 244 bytes: one chunk, no padding", counting(244), {counting(244)}},
        {"a 9-byte ACK: one chunk with 235 zero bytes", ack, {padded(ack)}},
        {"600 bytes: 244 + 241 + 115", counting(600), deviceChunks(counting(600))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrezorPacker::pack(c.frame), c.chunks);
    }
    EXPECT_EQ(cases[1].chunks[0].size(), 244u);
    EXPECT_EQ(std::count(cases[2].chunks[0].begin() + 9, cases[2].chunks[0].end(), 0), 235);
}

struct BleRig {
    qv::reactive::ManualScheduler clock;
    std::shared_ptr<FakeBleCentral> central = std::make_shared<FakeBleCentral>(clock);
    bool permitted = true;
    std::vector<AdapterState> asked;
    TrezorBlePermissionCheck permission = [this](AdapterState state) -> QCoro::Task<bool> {
        asked.push_back(state);
        co_return permitted;
    };
    std::shared_ptr<TrezorBleConnectionManager> manager =
        std::make_shared<TrezorBleConnectionManager>(central, permission, &clock);
    TrezorDevice device{"AA:BB", "Trezor Safe 7", ConnectionType::ble, TrezorDeviceType::safe7};
    std::vector<Bytes> sentAnswers;

    qvfakeble::FakePeripheral& add(PeripheralScript script) { return central->add(std::move(script)); }

    qvfakeble::FakePeripheral& addSafe7() { return add(qvfakeble::safe7Peripheral(device.deviceId)); }

    // Connects, the clock standing still; the error when it fails.
    std::exception_ptr connect() {
        Started<void> connecting(manager->connect(device));
        settleUntil([&] { return connecting.done(); });
        EXPECT_TRUE(connecting.done());
        return connecting.error();
    }

    TrezorGattGateway& gateway() { return *manager->gateway(device.deviceId); }

    // The device notifies each of these values.
    void notify(const std::vector<Bytes>& values) {
        for (const auto& value : values)
            central->notify(device.deviceId, value);
        settle();
    }
};

const CrcValidator kCrc;

TEST(TrezorGattGateway, PutsAnswersTogetherDroppingAcksRepeatsAndUnreadablePackets) {
    BleRig rig;
    rig.addSafe7();
    rig.add(qvfakeble::safe7Peripheral("other-device"));
    ASSERT_EQ(rig.connect(), nullptr);
    const Bytes answer = thpFrame(0x04, 0x1234, counting(300));
    const std::vector<Bytes> parts = deviceChunks(answer);
    ASSERT_EQ(parts.size(), 2u);
    const Bytes ack = padded(thpFrame(0x20, 0x1234, {}));

    struct Case {
        const char* name;
        std::vector<Bytes> notified;
        std::size_t answersRead; // by the operation
        bool stillWaiting;
    };
    const std::vector<Case> cases{
        {"the answer's own packets", parts, 1, false},
        {"an ACK from the device is never delivered", {ack, parts[0], ack, parts[1]}, 1, false},
        {"a repeated packet of the answer being collected is dropped", {parts[0], parts[0], parts[1]}, 1, false},
        {"a packet of another device's id only: nothing", {}, 0, true},
        {"a bad CRC keeps the request waiting", deviceChunks(thpFrame(0x04, 0x1234, counting(300), false)), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOperation operation(thpFrame(0x04, 0x1234, {1, 2, 3}), true);
        Started<void> sending(rig.manager->sendRawOperation(rig.device, operation, kCrc));
        settle();
        rig.central->notify("other-device", parts[0]);
        rig.notify(c.notified);
        EXPECT_EQ(operation.answers.size(), c.answersRead);
        EXPECT_EQ(sending.done(), !c.stillWaiting) << errorText(sending.error());
        if (c.answersRead == 1) {
            EXPECT_EQ(operation.answers[0], answer);
            EXPECT_EQ(sending.error(), nullptr);
        }
        if (c.stillWaiting) {
            // The same request takes a fresh, good answer: the taken packets were let go.
            EXPECT_EQ(rig.gateway().pendingCount(), 1u);
            rig.notify(parts);
            ASSERT_TRUE(sending.done());
            EXPECT_EQ(operation.answers, std::vector<Bytes>{answer});
        }
        EXPECT_EQ(rig.gateway().pendingCount(), 0u);
    }
}

TEST(TrezorGattGateway, TheSameBytesAreAcceptedForTheNextAnswer) {
    BleRig rig;
    rig.addSafe7();
    ASSERT_EQ(rig.connect(), nullptr);
    const Bytes answer = padded(thpFrame(0x04, 0x1234, {9, 9}));
    for (int round = 0; round < 2; ++round) {
        RecordingOperation operation(thpFrame(0x04, 0x1234, {1}), true);
        Started<void> sending(rig.manager->sendRawOperation(rig.device, operation, kCrc));
        rig.notify({answer});
        ASSERT_TRUE(sending.done()) << "round " << round;
        EXPECT_EQ(operation.answers.size(), 1u);
    }
}

TEST(TrezorGattGateway, WritesChunksAndCompletesAnAckOnceWritten) {
    BleRig rig;
    auto& peripheral = rig.addSafe7();
    ASSERT_EQ(rig.connect(), nullptr);
    EXPECT_EQ(peripheral.mtuRequests, std::vector<int>{244});
    EXPECT_EQ(rig.gateway().mtu(), 244);
    EXPECT_TRUE(peripheral.notifying);
    EXPECT_EQ(rig.central->operationTimeout, 60s);

    const Bytes ackFrame = thpFrame(0x20, 0x1234, {});
    RecordingOperation ack(ackFrame, false);
    Started<void> sending(rig.manager->sendRawOperation(rig.device, ack, kCrc));
    settle();
    ASSERT_TRUE(sending.done());
    EXPECT_EQ(sending.error(), nullptr);
    EXPECT_EQ(peripheral.written, std::vector<Bytes>{padded(ackFrame)});
    EXPECT_EQ(rig.gateway().pendingCount(), 0u);

    const Bytes big = thpFrame(0x04, 0x1234, counting(400));
    RecordingOperation request(big, true);
    Started<void> longer(rig.manager->sendRawOperation(rig.device, request, kCrc));
    settle();
    EXPECT_EQ(std::vector<Bytes>(peripheral.written.begin() + 1, peripheral.written.end()), deviceChunks(big));
    // Each send looks the service up again.
    EXPECT_GE(peripheral.discoveries, 3);
    EXPECT_FALSE(longer.done());
}

TEST(TrezorGattGateway, AChannelErrorFrameFailsTheRequestAndTheNextOneGoesOn) {
    BleRig rig;
    rig.addSafe7();
    ASSERT_EQ(rig.connect(), nullptr);
    RecordingOperation failing(thpFrame(0x04, 0x1234, {1}), true);
    Started<void> first(rig.manager->sendRawOperation(rig.device, failing, kCrc));
    rig.notify({padded(thpFrame(0x42, 0x1234, {0x05}))});
    ASSERT_TRUE(first.done());
    EXPECT_EQ(errorText(first.error()), "TrezorChannelException(ThpDeviceLocked)");
    EXPECT_EQ(rig.gateway().pendingCount(), 0u);

    RecordingOperation next(thpFrame(0x04, 0x1234, {2}), true);
    Started<void> second(rig.manager->sendRawOperation(rig.device, next, kCrc));
    rig.notify({padded(thpFrame(0x04, 0x1234, {7}))});
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.error(), nullptr);
}

// The request awaited when the link goes ends with the lost-connection error, nothing stays pending
// and the connection's queue runs the next request.
TEST(TrezorGattGateway, ARequestAwaitedWhenTheLinkGoesFailsAndTheQueueGoesOn) {
    const Bytes answer = thpFrame(0x04, 0x1234, counting(600));
    struct Case {
        const char* name;
        std::function<void(BleRig&)> before; // once connected
        std::function<void(BleRig&)> loseLink;
    };
    const std::vector<Case> cases{
        {"the link drops at a byte of the answer's second packet",
         [&](BleRig& rig) {
             auto& script = rig.central->peripheral(rig.device.deviceId).script;
             script.device = [&](const Bytes&) { return deviceChunks(answer); };
             script.dropAtByte = 244 + 100;
         },
         [](BleRig&) {}},
        {"the link drops", [](BleRig&) {}, [](BleRig& rig) { rig.central->dropLink(rig.device.deviceId); }},
        {"the gateway is disconnected", [](BleRig&) {}, [](BleRig& rig) { auto closing = rig.gateway().disconnect(); }},
        {"the manager disconnects the device", [](BleRig&) {},
         [](BleRig& rig) { auto closing = rig.manager->disconnect(rig.device.deviceId); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BleRig rig;
        rig.addSafe7();
        ASSERT_EQ(rig.connect(), nullptr);
        c.before(rig);
        auto gateway = rig.manager->gateway(rig.device.deviceId);
        TrezorConnection connection(rig.manager, rig.device);
        auto first = std::make_shared<RecordingOperation>(thpFrame(0x04, 0x1234, {1}), true);
        auto second = std::make_shared<RecordingOperation>(thpFrame(0x04, 0x1234, {2}), true);
        Started<void> awaited(connection.sendRawOperation(first));
        Started<void> queued(connection.sendRawOperation(second));
        settle();
        if (!rig.central->peripheral(rig.device.deviceId).script.device) {
            rig.central->notify(rig.device.deviceId, deviceChunks(answer)[0]);
            settle();
            ASSERT_FALSE(awaited.done());
        }
        c.loseLink(rig);
        settleUntil([&] { return awaited.done() && queued.done(); });
        ASSERT_TRUE(awaited.done());
        EXPECT_TRUE(endedWith<ConnectionLostException>(awaited.error())) << errorText(awaited.error());
        EXPECT_EQ(errorText(awaited.error()), "ConnectionLostException(ConnectionType.ble)");
        EXPECT_TRUE(first->answers.empty());
        EXPECT_EQ(gateway->pendingCount(), 0u);
        // The next request ran: with no link it is refused, not left waiting.
        ASSERT_TRUE(queued.done());
        EXPECT_NE(queued.error(), nullptr);
        EXPECT_TRUE(second->answers.empty());
    }
}

TEST(TrezorBleConnectionManager, ConnectsWithinItsLimitsOrFailsWithItsOwnError) {
    const std::string notFound = "Required service not supported. Write characteristic: true, Notify characteristic: false";
    struct Case {
        const char* name;
        std::function<void(PeripheralScript&)> script;
        std::chrono::milliseconds clockAdvance;
        std::string error; // empty: connected
        int connectCalls;
        int disconnectCalls; // a failed gateway start closes the link, then the manager closes it
    };
    const std::vector<Case> cases{
        {"a disconnected link is connected", [](PeripheralScript&) {}, 0ms, "", 1, 0},
        {"a link already connecting is not connected again",
         [](PeripheralScript& s) { s.linkState = LinkState::connecting; }, 0ms, "", 0, 0},
        {"a connected link is used as it is", [](PeripheralScript& s) { s.linkState = LinkState::connected; }, 0ms, "", 0, 0},
        {"a disconnecting link is connected", [](PeripheralScript& s) { s.linkState = LinkState::disconnecting; }, 0ms, "", 1, 0},
        {"an unanswered state query reads as disconnected after 5 s",
         [](PeripheralScript& s) { s.linkStateSilent = true; }, 5s, "", 1, 0},
        {"a slow link within the limits", [](PeripheralScript& s) { s.connectDelay = 20s; }, 20s, "", 1, 0},
        {"a refused MTU still connects", [](PeripheralScript& s) { s.mtuAnswer.reset(); }, 0ms, "", 1, 0},
        {"a link that cannot be made",
         [](PeripheralScript& s) { s.connectError = "GATT 133"; }, 0ms,
         "EstablishConnectionException(ConnectionType.ble, GATT 133)", 1, 1},
        {"service discovery past 30 s", [](PeripheralScript& s) { s.discoveryDelay = 31s; }, 30s, "discoverServices", 1, 0},
        {"a gateway start past 60 s", [](PeripheralScript& s) { s.mtuDelay = 61s; }, 60s, "gateway.start", 1, 0},
        {"no notify characteristic",
         [](PeripheralScript& s) { s.services[0].characteristics.pop_back(); }, 0ms,
         "ServiceNotSupportedException(ConnectionType.ble, " + notFound + ")\nnull", 1, 2},
        {"a notify characteristic that cannot notify",
         [](PeripheralScript& s) { s.services[0].characteristics[1].canNotify = false; }, 0ms,
         "ServiceNotSupportedException(ConnectionType.ble, Required service not supported. Write characteristic: "
         "true, Notify characteristic: true)\nnull", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BleRig rig;
        PeripheralScript script = qvfakeble::safe7Peripheral(rig.device.deviceId);
        c.script(script);
        auto& peripheral = rig.add(script);
        Started<void> connecting(rig.manager->connect(rig.device));
        settle();
        if (c.clockAdvance.count() > 0) {
            EXPECT_FALSE(connecting.done());
            rig.clock.advance(c.clockAdvance);
        }
        settleUntil([&] { return connecting.done(); });
        ASSERT_TRUE(connecting.done());
        EXPECT_EQ(errorText(connecting.error()), c.error.empty() ? "no error" : c.error);
        EXPECT_EQ(peripheral.connectCalls, c.connectCalls);
        EXPECT_EQ(peripheral.disconnectCalls, c.disconnectCalls);
        EXPECT_EQ(rig.manager->devices().size(), c.error.empty() ? 1u : 0u);
        if (c.error.empty()) {
            EXPECT_EQ(rig.gateway().mtu(), script.mtuAnswer ? 244 : 23);
        }
        // A step past its limit ran on; it ends now, still held by no one.
        rig.clock.advance(120s);
        settle();
        EXPECT_EQ(rig.manager->devices().size(), c.error.empty() ? 1u : 0u);
    }
}

TEST(TrezorBleConnectionManager, RefusedPermissionMakesNoLinkAndASendIsNotConnected) {
    BleRig rig;
    auto& peripheral = rig.addSafe7();
    rig.permitted = false;
    rig.central->adapter = AdapterState::poweredOff;
    ASSERT_EQ(rig.connect(), nullptr);
    EXPECT_EQ(rig.asked, std::vector<AdapterState>{AdapterState::poweredOff});
    EXPECT_EQ(peripheral.connectCalls, 0);
    RecordingOperation operation(thpFrame(0x04, 0x1234, {1}), true);
    Started<void> sending(rig.manager->sendRawOperation(rig.device, operation, kCrc));
    ASSERT_TRUE(sending.done());
    EXPECT_EQ(errorText(sending.error()), "DeviceNotConnectedException(ConnectionType.ble, ble_manager: sendOperation)");
    EXPECT_TRUE(peripheral.written.empty());
}

TEST(TrezorBleConnectionManager, LinkEventsReachOneSubscriberAndTheDevicesStream) {
    BleRig rig;
    rig.addSafe7();
    std::vector<LinkState> states;
    rig.manager->deviceStateChanges().listen([&](const LinkState& state) { states.push_back(state); });
    EXPECT_THROW(rig.manager->deviceStateChanges().listen([](const LinkState&) {}), std::logic_error);
    ASSERT_EQ(rig.connect(), nullptr);
    settle();
    rig.central->dropLink(rig.device.deviceId);
    settle();
    EXPECT_EQ(states, (std::vector<LinkState>{LinkState::connected, LinkState::disconnected}));
}

struct SearchRig {
    qv::reactive::ManualScheduler clock;
    std::shared_ptr<FakeBleCentral> central = std::make_shared<FakeBleCentral>(clock);
    bool permitted = true;
    TrezorBleSearchManager search{central,
                                  [this](AdapterState) -> QCoro::Task<bool> { co_return permitted; }, 300s, &clock};
};

TEST(TrezorBleSearchManager, ReportsEachDeviceOnceReplaysThemAndStopsAfterItsDuration) {
    SearchRig rig;
    rig.central->add(qvfakeble::safe7Peripheral("dev-1"));
    PeripheralScript bare = qvfakeble::safe7Peripheral("dev-2");
    bare.advertisedUuids.clear();
    bare.name.reset();
    rig.central->add(bare);

    Started<std::shared_ptr<TrezorBleSearchManager::Stream>> scanning(rig.search.scan());
    settleUntil([&] { return scanning.done(); });
    ASSERT_EQ(scanning.error(), nullptr);
    ASSERT_EQ(rig.central->scanFilters.size(), 1u);
    EXPECT_EQ(rig.central->scanFilters[0], std::vector<std::string>{"8c000001-a59b-4d58-a9ad-073df69fa1b1"});

    std::vector<TrezorDevice> early;
    scanning.value()->listen([&](const TrezorDevice& d) { early.push_back(d); }, [](std::exception_ptr) {});
    for (const char* id : {"dev-1", "dev-2", "dev-1", "dev-2"})
        rig.central->advertise(id);
    settle();
    ASSERT_EQ(early.size(), 2u);
    EXPECT_EQ(early[0].name, "Trezor Safe 7");
    EXPECT_EQ(early[1].deviceId, "dev-2");
    EXPECT_EQ(early[1].name, "");
    for (const auto& device : early) {
        EXPECT_EQ(device.deviceType, TrezorDeviceType::safe7);
        EXPECT_EQ(device.connectionType, ConnectionType::ble);
    }

    // A second scan while one runs shares it; its late listener gets everything found so far.
    Started<std::shared_ptr<TrezorBleSearchManager::Stream>> again(rig.search.scan());
    settleUntil([&] { return again.done(); });
    std::vector<TrezorDevice> late;
    again.value()->listen([&](const TrezorDevice& d) { late.push_back(d); }, [](std::exception_ptr) {});
    EXPECT_EQ(late.size(), 2u);
    EXPECT_EQ(rig.central->scanFilters.size(), 1u);

    rig.clock.advance(299s);
    settle();
    EXPECT_TRUE(rig.search.isScanning());
    rig.clock.advance(1s);
    settleUntil([&] { return !rig.search.isScanning(); });
    EXPECT_FALSE(rig.central->scanning);
    EXPECT_EQ(rig.central->stopScanCalls, 1);
    EXPECT_TRUE(scanning.value()->isClosed());
}

TEST(TrezorBleSearchManager, RefusedPermissionAndAFailingScanReachTheCaller) {
    {
        SearchRig rig;
        rig.permitted = false;
        Started<std::shared_ptr<TrezorBleSearchManager::Stream>> scanning(rig.search.scan());
        settleUntil([&] { return scanning.done(); });
        EXPECT_EQ(errorText(scanning.error()), "PermissionException(ConnectionType.ble)");
        EXPECT_TRUE(rig.central->scanFilters.empty());
    }
    {
        SearchRig rig;
        rig.central->scanError = "scan throttled";
        Started<std::shared_ptr<TrezorBleSearchManager::Stream>> scanning(rig.search.scan());
        settleUntil([&] { return scanning.done(); });
        ASSERT_EQ(scanning.error(), nullptr);
        std::exception_ptr failure;
        scanning.value()->listen([](const TrezorDevice&) {}, [&](std::exception_ptr e) { failure = e; });
        EXPECT_EQ(errorText(failure), "scan throttled");
        EXPECT_FALSE(rig.search.isScanning());
    }
}

TEST(TrezorInterface, BluetoothIsMadeOnceAndConnectStopsTheScan) {
    static qv::reactive::ManualScheduler clock;
    static auto central = std::make_shared<FakeBleCentral>(clock);
    auto yes = [](AdapterState) -> QCoro::Task<bool> { co_return true; };
    auto no = [](AdapterState) -> QCoro::Task<bool> { co_return false; };
    TrezorInterface& first = TrezorInterface::ble(TrezorBleOptions{300s, central, &clock}, yes);
    TrezorInterface& second = TrezorInterface::ble(TrezorBleOptions{1s, nullptr, nullptr}, no);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.connectionType(), ConnectionType::ble);

    central->add(qvfakeble::safe7Peripheral("dev-9"));
    std::vector<TrezorDevice> found;
    auto subscription = first.scan([&](const TrezorDevice& d) { found.push_back(d); }, [](std::exception_ptr) {});
    settle();
    central->advertise("dev-9");
    settleUntil([&] { return !found.empty(); });
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(central->scanning);

    Started<std::shared_ptr<TrezorConnection>> connecting(first.connect(found[0]));
    settleUntil([&] { return connecting.done(); });
    ASSERT_EQ(connecting.error(), nullptr) << errorText(connecting.error());
    EXPECT_FALSE(central->scanning);
    EXPECT_EQ(connecting.value()->device(), found[0]);
    EXPECT_EQ(first.devices(), std::vector<TrezorDevice>{found[0]});
    Started<void> closing(connecting.value()->disconnect());
    settleUntil([&] { return closing.done(); });
    EXPECT_TRUE(first.devices().empty());

    // Cancelling a scan's subscription stops the scan.
    auto again = first.scan([](const TrezorDevice&) {}, [](std::exception_ptr) {});
    settleUntil([&] { return central->scanning; });
    ASSERT_TRUE(central->scanning);
    again->cancel();
    settleUntil([&] { return !central->scanning; });
    EXPECT_FALSE(central->scanning);
}

TEST(TrezorInterface, UsbIsMadeOnceAndItsListingPassesTheMissingHandlerErrorOn) {
    qv::channels::LocalMessenger messenger;
    qv::trezor_usb::TrezorUsbPlatform::setInstance(std::make_shared<qv::trezor_usb::MethodChannelTrezorUsb>(&messenger));
    TrezorInterface& usb = TrezorInterface::usb();
    EXPECT_EQ(&usb, &TrezorInterface::usb());
    EXPECT_EQ(usb.connectionType(), ConnectionType::usb);
    std::exception_ptr failure;
    int found = 0;
    auto scan = usb.scan([&](const TrezorDevice&) { ++found; }, [&](std::exception_ptr e) { failure = e; });
    settleUntil([&] { return failure != nullptr; });
    EXPECT_TRUE(endedWith<qv::channels::MissingPluginException>(failure)) << errorText(failure);
    EXPECT_EQ(found, 0);
    Started<void> stopping(usb.stopScanning());
    EXPECT_TRUE(stopping.done());
    qv::trezor_usb::TrezorUsbPlatform::setInstance(nullptr);
}

} // namespace
} // namespace qvtrezor
