#include "ledger_transport/desktop_ledger_transport.h"
#include "ledger_transport/ledger_transport.h"

#include "ledger/fake_ledger.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvcommon::Bytes;
using test::FakeLedgerBackend;
using test::FakeLedgerFault;
using test::ledgerStatus;
using test::runTask;

// Answers each APDU with its own first data byte and 90 00.
class EchoApp final : public test::FakeLedgerApp {
public:
    Bytes answer(qvcommon::ByteView apdu) override {
        return {apdu.size() > 5 ? apdu[5] : std::uint8_t{0}, 0x90, 0x00};
    }
};

class RawOperation final : public LedgerOperation<Bytes> {
public:
    explicit RawOperation(std::vector<Bytes> apdus) : m_apdus(std::move(apdus)) {}
    std::vector<Bytes> write() override { return m_apdus; }
    Bytes read(const Bytes& data) override { return data; }

private:
    std::vector<Bytes> m_apdus;
};

// Hands on how many replies it got, then the replies joined.
class CountingTransformer final : public LedgerTransformer {
public:
    Bytes onTransform(const std::vector<Bytes>& replies) const override {
        Bytes out{static_cast<std::uint8_t>(replies.size())};
        for (const Bytes& r : replies)
            out.insert(out.end(), r.begin(), r.end());
        return out;
    }
};

Bytes apdu(std::uint8_t tag) {
    return {0xE0, 0x01, 0x00, 0x00, 0x01, tag};
}

QCoro::Task<Bytes> send(std::shared_ptr<LedgerConnection> connection, std::vector<Bytes> apdus,
                        const LedgerTransformer* transformer) {
    RawOperation operation(std::move(apdus));
    co_return co_await connection->sendOperation(operation, transformer);
}

struct Bench {
    FakeLedgerBackend backend;
    std::shared_ptr<test::FakeLedgerDevice> device =
        backend.addDevice({"ble-1", "Nano X", LedgerConnectionType::ble});
    std::unique_ptr<LedgerInterface> ble = backend.createBle({}, [] { return true; });
    std::shared_ptr<LedgerConnection> connection;
    Bench() {
        device->installApp("Echo", std::make_shared<EchoApp>());
        device->openApp("Echo");
        connection = runTask(ble->connect(device->record()));
    }
};

TEST(LedgerConnection, RunsOneOperationAtATimeInTheOrderSent) {
    Bench b;
    auto first = send(b.connection, {apdu(1), apdu(2)}, nullptr);
    auto second = send(b.connection, {apdu(3), apdu(4)}, nullptr);
    EXPECT_EQ(runTask(std::move(second)), (Bytes{3, 0x90, 0x00, 4, 0x90, 0x00}));
    EXPECT_EQ(runTask(std::move(first)), (Bytes{1, 0x90, 0x00, 2, 0x90, 0x00}));
    std::vector<std::uint8_t> order;
    for (const auto& e : b.device->exchanges())
        order.push_back(e.apdu[5]);
    EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST(LedgerConnection, ScriptedRepliesReachTheTransformer) {
    const CountingTransformer counting;
    struct Case {
        const char* name;
        FakeLedgerFault fault;
        Bytes expected; // what the transformer made of the replies
        std::size_t apdusSeen;
    };
    const std::vector<Case> cases = {
        // A refused first chunk ends the operation: the second is never sent.
        {"refused", FakeLedgerFault::status(0x6985), {1, 0x69, 0x85}, 1},
        {"locked", FakeLedgerFault::status(0x5515), {1, 0x55, 0x15}, 1},
        {"wrong app", FakeLedgerFault::status(0x6E01), {1, 0x6E, 0x01}, 1},
        {"incorrect data", FakeLedgerFault::status(0x6A80), {1, 0x6A, 0x80}, 1},
        {"silence", FakeLedgerFault::silence(), {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.device->script(c.fault);
        EXPECT_EQ(runTask(send(b.connection, {apdu(1), apdu(2)}, &counting)), c.expected);
        EXPECT_EQ(b.device->exchanges().size(), c.apdusSeen);
        // The fault answered once; the device answers the next operation itself.
        EXPECT_EQ(runTask(send(b.connection, {apdu(7)}, &counting)), (Bytes{1, 7, 0x90, 0x00}));
    }
}

TEST(LedgerConnection, AFaultCanWaitForItsMoment) {
    Bench b;
    bool armed = false;
    b.device->script(FakeLedgerFault::status(0x6985), [&] { return armed; });
    EXPECT_EQ(runTask(send(b.connection, {apdu(1)}, nullptr)), (Bytes{1, 0x90, 0x00}));
    armed = true;
    EXPECT_EQ(runTask(send(b.connection, {apdu(2)}, nullptr)), ledgerStatus(0x6985));
}

TEST(LedgerConnection, UnpluggingFailsTheOperationAndReportsTheState) {
    Bench b;
    std::vector<LedgerDeviceState> states;
    auto subscription = b.ble->deviceStateChanges("ble-1", [&](LedgerDeviceState s) { states.push_back(s); });
    b.device->script(FakeLedgerFault::unplug());
    EXPECT_THROW(runTask(send(b.connection, {apdu(1)}, nullptr)), LedgerTransportError);
    EXPECT_TRUE(b.connection->isDisconnected());
    EXPECT_EQ(states, std::vector<LedgerDeviceState>{LedgerDeviceState::disconnected});
    EXPECT_EQ(toString(states.front()), "BleConnectionState.disconnected");
    EXPECT_THROW(runTask(send(b.connection, {apdu(2)}, nullptr)), LedgerTransportError);
    EXPECT_TRUE(runTask(b.ble->getConnectedDevices()).empty());
    EXPECT_THROW(runTask(b.ble->connect(b.device->record())), LedgerTransportError);
}

TEST(LedgerInterface, ScansListsAndDisconnectsByLinkKind) {
    FakeLedgerBackend backend;
    auto bleDevice = backend.addDevice({"ble-1", "Nano X", LedgerConnectionType::ble});
    backend.addDevice({"usb-1", "Nano S Plus", LedgerConnectionType::usb});
    auto ble = backend.createBle({std::chrono::seconds(300)}, [] { return true; });
    auto usb = backend.createUsb();
    EXPECT_EQ(backend.lastBleOptions.scanDuration, std::chrono::seconds(300));

    std::vector<std::string> found;
    auto scan = ble->scan([&](const LedgerDevice& d) { found.push_back(d.id); });
    EXPECT_EQ(found, std::vector<std::string>{"ble-1"});
    runTask(ble->stopScanning());

    std::vector<LedgerDeviceState> states;
    auto watch = ble->deviceStateChanges("ble-1", [&](LedgerDeviceState s) { states.push_back(s); });
    auto connection = runTask(ble->connect(bleDevice->record()));
    EXPECT_EQ(runTask(ble->getConnectedDevices()), std::vector<LedgerDevice>{bleDevice->record()});
    EXPECT_TRUE(runTask(usb->getConnectedDevices()).empty());
    EXPECT_THROW(runTask(usb->connect(bleDevice->record())), LedgerTransportError);

    connection->disconnect();
    EXPECT_TRUE(connection->isDisconnected());
    EXPECT_EQ(states, (std::vector<LedgerDeviceState>{LedgerDeviceState::connected,
                                                      LedgerDeviceState::disconnected}));
    EXPECT_TRUE(runTask(ble->getConnectedDevices()).empty());
    EXPECT_THROW(runTask(send(connection, {apdu(1)}, nullptr)), LedgerTransportError);
    // A USB device reports no states.
    std::vector<LedgerDeviceState> usbStates;
    auto usbWatch = usb->deviceStateChanges("usb-1", [&](LedgerDeviceState s) { usbStates.push_back(s); });
    auto usbConnection = runTask(usb->connect(backend.find("usb-1")->record()));
    usbConnection->disconnect();
    EXPECT_TRUE(usbStates.empty());
}

TEST(DesktopLedgerTransport, FindsNoDevice) {
    auto backend = desktopLedgerTransport();
    std::vector<std::unique_ptr<LedgerInterface>> interfaces;
    interfaces.push_back(backend->createUsb());
    interfaces.push_back(backend->createBle({}, [] { return true; }));
    for (const auto& interface : interfaces) {
        int found = 0;
        auto scan = interface->scan([&](const LedgerDevice&) { ++found; });
        EXPECT_EQ(found, 0);
        EXPECT_TRUE(runTask(interface->getConnectedDevices()).empty());
        EXPECT_THROW(runTask(interface->connect({"any", "Nano X", interface->connectionType()})),
                     LedgerTransportError);
    }
}

// A test's backend stands in for the desktop one until it is taken away again.
TEST(DesktopLedgerTransport, AnInstalledBackendIsTheProcesssUntilRemoved) {
    EXPECT_EQ(ledgerTransport(), desktopLedgerTransport());
    const auto fake = std::make_shared<FakeLedgerBackend>();
    EXPECT_EQ(installLedgerTransport(fake), nullptr);
    EXPECT_EQ(ledgerTransport(), fake);
    EXPECT_EQ(installLedgerTransport(nullptr), fake);
    EXPECT_EQ(ledgerTransport(), desktopLedgerTransport());
}

} // namespace
} // namespace qv
