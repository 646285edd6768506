// The Ledger view model over the fake Ledger transport: the Bluetooth interface made once, the
// connection guards, the loss of a device (also of one connected after another), the current-wallet
// reaction, the services per wallet type and the error-text table.

#include "hardware/view_models/ledger_view_model.h"

#include "core/qova_exception.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "proxies/proxy_globals.h"
#include "proxy_doubles.h"
#include "wallets/evm/hardware/evm_chain_hardware_services.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include <ble/fake_ble_central.h>
#include <ledger/fake_ledger.h>
#include <qvreactive/scheduler.h>
#include <qstring_printer.h>
#include <run_task.h>
#include <stub_wallet.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

// The EVM proxy must be there before anything reads the proxy globals.
const bool kEvmProxy = (registerEvmProxy(), true);

std::shared_ptr<WalletBase> walletOf(WalletType type) {
    return std::make_shared<test::StubWallet>(test::walletInfoFor(QStringLiteral("w"), type), nullptr, type,
                                              HardwareWalletType::ledger);
}

std::shared_ptr<HardwareWalletDevice> deviceOf(const test::FakeLedgerDevice& device) {
    return std::make_shared<LedgerHardwareWalletDevice>(device.record());
}

class LedgerViewModelTest : public ::testing::Test {
protected:
    LedgerViewModelTest() {
        LedgerViewModel::Options options;
        options.transport = backend;
        options.central = central;
        options.currentWallet = &currentWallet;
        options.bitcoin = &bitcoinProxy;
        options.monero = &moneroProxy;
        vm = std::make_unique<LedgerViewModel>(std::move(options));
        vm->setNavigator({[this](const QString& route, ConnectDevicePageParams params) {
                              pushed.push_back(route);
                              pages.push_back(std::move(params));
                          },
                          [] { return true; }, [this] { ++pops; }});
    }

    void enableBle() {
        central->adapter = ble::AdapterState::poweredOn;
        runTask(vm->updateBleState());
    }

    reactive::ManualScheduler clock;
    std::shared_ptr<test::FakeLedgerBackend> backend = std::make_shared<test::FakeLedgerBackend>();
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    reactive::Observable<std::shared_ptr<WalletBase>> currentWallet;
    std::shared_ptr<test::FakeLedgerDevice> first = backend->addDevice({"ble-1", "Nano X 1", LedgerConnectionType::ble});
    std::shared_ptr<test::FakeLedgerDevice> second = backend->addDevice({"ble-2", "Nano X 2", LedgerConnectionType::ble});
    std::shared_ptr<test::FakeLedgerDevice> usb = backend->addDevice({"usb-1", "Nano S", LedgerConnectionType::usb});
    test::BitcoinProxyDouble bitcoinProxy;
    test::MoneroProxyDouble moneroProxy;
    int pops = 0;
    std::vector<QString> pushed;
    std::vector<ConnectDevicePageParams> pages;
    std::unique_ptr<LedgerViewModel> vm;
};

TEST_F(LedgerViewModelTest, TheBluetoothInterfaceIsMadeOnceWhenTheAdapterIsFirstSeenOn) {
    central->adapter = ble::AdapterState::poweredOff;
    runTask(vm->updateBleState());
    EXPECT_FALSE(vm->isBleEnabled.get());
    EXPECT_EQ(backend->bleInterfacesMade, 0);
    EXPECT_TRUE(runTask(vm->getConnectedBleDevices()).empty());
    EXPECT_THROW(vm->scanForBleDevices([](auto) {}), std::logic_error);

    for (auto state : {ble::AdapterState::poweredOn, ble::AdapterState::poweredOff, ble::AdapterState::poweredOn}) {
        central->adapter = state;
        runTask(vm->updateBleState());
        EXPECT_EQ(vm->isBleEnabled.get(), state == ble::AdapterState::poweredOn);
    }
    EXPECT_EQ(backend->bleInterfacesMade, 1);
    EXPECT_EQ(backend->lastBleOptions.scanDuration, std::chrono::seconds(300));

    std::vector<std::string> found;
    const reactive::Disposer scan = vm->scanForBleDevices([&found](std::shared_ptr<HardwareWalletDevice> device) {
        auto ledger = std::dynamic_pointer_cast<LedgerHardwareWalletDevice>(device);
        ASSERT_TRUE(ledger);
        found.push_back(ledger->device().id);
    });
    EXPECT_EQ(found, (std::vector<std::string>{"ble-1", "ble-2"})) << "Bluetooth devices only";
}

TEST_F(LedgerViewModelTest, ConnectingIsRefusedForOtherDevicesAndWhileAnAttemptRuns) {
    enableBle();
    bixlet::BitboxDevice bitbox;
    bitbox.productName = QStringLiteral("BitBox02");
    EXPECT_FALSE(runTask(vm->connectDevice(std::make_shared<BitboxHardwareWalletDevice>(bitbox), WalletType::bitcoin)));
    EXPECT_FALSE(vm->isConnecting.get());
    EXPECT_FALSE(vm->lastWalletType());

    vm->isConnecting.set(true);
    EXPECT_FALSE(runTask(vm->connectDevice(deviceOf(*first), WalletType::bitcoin)));
    EXPECT_FALSE(vm->connection());
    EXPECT_FALSE(first->connected());
    vm->isConnecting.set(false);

    // A device that is gone fails the attempt and clears the flag.
    second->unplug();
    EXPECT_FALSE(runTask(vm->connectDevice(deviceOf(*second), WalletType::bitcoin)));
    EXPECT_FALSE(vm->isConnecting.get());

    EXPECT_TRUE(runTask(vm->connectDevice(deviceOf(*usb), WalletType::litecoin)));
    EXPECT_TRUE(vm->isConnected(WalletType::monero));
    EXPECT_FALSE(vm->isConnecting.get());
    EXPECT_EQ(vm->lastWalletType(), WalletType::litecoin);
}

TEST_F(LedgerViewModelTest, LosingTheSecondDeviceConnectedIsNoticed) {
    enableBle();
    ASSERT_TRUE(runTask(vm->connectDevice(deviceOf(*first), WalletType::monero)));
    const auto firstConnection = vm->connection();
    ASSERT_TRUE(runTask(vm->connectDevice(deviceOf(*second), WalletType::monero)));
    // The open connection was closed first; its disconnection during the attempt was ignored.
    EXPECT_TRUE(firstConnection->isDisconnected());
    EXPECT_EQ(moneroProxy.ledgerRelayStops, 0);

    first->unplug();
    EXPECT_TRUE(vm->isConnected(WalletType::monero)) << "the first device's listener was dropped";
    second->unplug();
    EXPECT_FALSE(vm->connection());
    EXPECT_EQ(moneroProxy.ledgerRelayStops, 1);
    ASSERT_EQ(pushed, std::vector<QString>{QStringLiteral("/device/connect")});
}

TEST_F(LedgerViewModelTest, ALostDeviceStopsTheMoneroRelayAndOpensTheConnectPageUnlessSuppressed) {
    struct Row {
        WalletType type;
        bool suppress;
        int relayStops;
        bool page;
    };
    for (const Row row : {Row{WalletType::bitcoin, false, 0, false}, Row{WalletType::monero, true, 1, false},
                          Row{WalletType::monero, false, 1, true}}) {
        SCOPED_TRACE((enumToString(row.type) + (row.suppress ? QStringLiteral(" suppressed") : QString())).toStdString());
        moneroProxy.ledgerRelayStops = 0;
        pushed.clear();
        pages.clear();
        auto device = backend->addDevice({"ble-" + std::to_string(backend->devices().size()), "Nano X",
                                          LedgerConnectionType::ble});
        enableBle();
        vm->suppressReconnectPage = row.suppress;
        ASSERT_TRUE(runTask(vm->connectDevice(deviceOf(*device), row.type)));
        device->unplug();
        EXPECT_FALSE(vm->connection());
        EXPECT_EQ(moneroProxy.ledgerRelayStops, row.relayStops);
        ASSERT_EQ(pages.size(), row.page ? 1u : 0u);
        if (!row.page)
            continue;
        const ConnectDevicePageParams& page = pages.front();
        EXPECT_EQ(page.walletType, WalletType::monero);
        EXPECT_EQ(page.hardwareWalletType, HardwareWalletType::ledger);
        EXPECT_TRUE(page.allowChangeWallet);
        EXPECT_TRUE(page.isReconnect);
        QObject context;
        page.onConnectDevice(&context, {});
        EXPECT_EQ(pops, 1);
    }
}

TEST_F(LedgerViewModelTest, AWalletOfAnotherTypeClosesTheConnection) {
    ASSERT_TRUE(runTask(vm->connectDevice(deviceOf(*usb), WalletType::bitcoin)));
    const auto connection = vm->connection();
    currentWallet.set(walletOf(WalletType::bitcoin));
    EXPECT_TRUE(vm->isConnected(WalletType::bitcoin));
    currentWallet.set(walletOf(WalletType::monero));
    EXPECT_FALSE(vm->connection());
    EXPECT_TRUE(connection->isDisconnected());
    EXPECT_FALSE(vm->lastWalletType());
}

TEST_F(LedgerViewModelTest, EachWalletTypeGetsItsService) {
    EXPECT_THROW(vm->getHardwareWalletService(WalletType::bitcoin), std::logic_error) << "no connection yet";
    ASSERT_TRUE(runTask(vm->connectDevice(deviceOf(*usb), WalletType::polygon)));

    for (WalletType type : {WalletType::ethereum, WalletType::polygon}) {
        auto service = vm->getHardwareWalletService(type);
        EXPECT_TRUE(std::dynamic_pointer_cast<evmchain::EVMChainLedgerService>(service)) << enumToString(type).toStdString();
    }
    // The coin proxies make the other services over the open connection; a Bitcoin-family wallet is
    // given its service, a Monero wallet the connection itself.
    const std::pair<WalletType, QString> made[] = {
        {WalletType::bitcoin, QStringLiteral("getBitcoinLedgerHardwareWalletService")},
        {WalletType::litecoin, QStringLiteral("getLitecoinLedgerHardwareWalletService")},
        {WalletType::monero, QStringLiteral("getLedgerHardwareWalletService")},
    };
    for (const auto& [type, madeBy] : made) {
        SCOPED_TRACE(enumToString(type).toStdString());
        auto service = std::dynamic_pointer_cast<test::DeviceServiceDouble>(vm->getHardwareWalletService(type));
        ASSERT_TRUE(service);
        EXPECT_EQ(service->madeBy, madeBy);
        EXPECT_EQ(service->device, vm->connection());
    }
    for (WalletType type : {WalletType::bitcoin, WalletType::litecoin}) {
        auto wallet = walletOf(type);
        runTask(vm->initWallet(wallet));
        ASSERT_FALSE(bitcoinProxy.installedServices.empty());
        EXPECT_EQ(bitcoinProxy.installedServices.back().wallet, wallet.get());
        auto installed = std::dynamic_pointer_cast<test::DeviceServiceDouble>(bitcoinProxy.installedServices.back().service);
        ASSERT_TRUE(installed);
        EXPECT_EQ(installed->madeBy, type == WalletType::bitcoin ? made[0].second : made[1].second);
    }
    auto moneroWallet = walletOf(WalletType::monero);
    runTask(vm->initWallet(moneroWallet));
    ASSERT_EQ(moneroProxy.attachedLedgers.size(), 1u);
    EXPECT_EQ(moneroProxy.attachedLedgers[0].first, moneroWallet.get());
    EXPECT_EQ(moneroProxy.attachedLedgers[0].second, vm->connection());
    EXPECT_TRUE(moneroProxy.installedServices.empty());

    EXPECT_THROW(vm->getHardwareWalletService(WalletType::solana), UnimplementedError);
    try {
        runTask(vm->initWallet(walletOf(WalletType::solana)));
        ADD_FAILURE() << "a Solana wallet was given the Ledger";
    } catch (const BadWalletTypeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unexpected wallet type: WalletType.solana for ledger"));
    }
}

TEST_F(LedgerViewModelTest, ErrorTextsBecomeUserMessages) {
    const QString rejected = QStringLiteral("Transaction rejected on device");
    const QString wrongApp = QStringLiteral("Please make sure you opened the right app on your ledger");
    const QString busy = QStringLiteral("Make sure no other program is communicating with the Ledger (0x6985 )");
    const std::vector<std::pair<QString, std::optional<QString>>> rows = {
        {QStringLiteral("Ledger device: UNKNOWN_ERROR (0x6985 ) failed"), rejected},
        {QStringLiteral("6985"), rejected}, // the client's own error: the bare status word
        {QStringLiteral("status 0x6985"), rejected},
        {QStringLiteral("device said 5515 locked"), QStringLiteral("The Ledger is locked")},
        {QStringLiteral("6e01 app closed"), wrongApp},
        {QStringLiteral("0x6a87 wrong"), wrongApp},
        {QStringLiteral("6d02"), wrongApp},
        {QStringLiteral("error 9000 ok 6985"), std::nullopt}, // only the first code counts
        {QStringLiteral("6985x"), std::nullopt},
        {QStringLiteral("6E01 upper case"), std::nullopt},
        {QStringLiteral("no code here"), std::nullopt},
        {busy, busy},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(vm->interpretErrorCode(text), expected) << text.toStdString();
}

} // namespace
} // namespace qv
