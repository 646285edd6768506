// The start-up load of a Ledger-backed Monero wallet over the fake Ledger transport: a connection lost
// while the wallet opens opens no second device page, one lost after it had opened does, and a failed
// load's error reaches the caller.

#include "hardware/view_models/start_up_device_load.h"

#include "hardware/view_models/ledger_view_model.h"
#include "proxy_doubles.h"

#include <ble/fake_ble_central.h>
#include <ledger/fake_ledger.h>
#include <qvreactive/scheduler.h>
#include <run_task.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv {
namespace {

using test::runTask;

class StartUpDeviceLoadTest : public ::testing::Test {
protected:
    StartUpDeviceLoadTest() {
        LedgerViewModel::Options options;
        options.transport = backend;
        options.central = central;
        options.monero = &moneroProxy;
        vm = std::make_shared<LedgerViewModel>(std::move(options));
        vm->setNavigator({[this](const QString& route, ConnectDevicePageParams) { pushed.push_back(route); },
                          [] { return true; }, [] {}});
    }
    void connectMonero(const test::FakeLedgerDevice& which) {
        central->adapter = ble::AdapterState::poweredOn;
        runTask(vm->updateBleState());
        ASSERT_TRUE(runTask(vm->connectDevice(std::make_shared<LedgerHardwareWalletDevice>(which.record()),
                                              WalletType::monero)));
    }
    // What the device page hands its callback.
    std::any handed() const { return std::any(std::static_pointer_cast<HardwareWalletViewModel>(vm)); }

    reactive::ManualScheduler clock;
    std::shared_ptr<test::FakeLedgerBackend> backend = std::make_shared<test::FakeLedgerBackend>();
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    std::shared_ptr<test::FakeLedgerDevice> device = backend->addDevice({"ble-1", "Nano X", LedgerConnectionType::ble});
    std::shared_ptr<test::FakeLedgerDevice> later = backend->addDevice({"ble-2", "Nano X", LedgerConnectionType::ble});
    test::MoneroProxyDouble moneroProxy;
    std::shared_ptr<LedgerViewModel> vm;
    std::vector<QString> pushed;
};

TEST_F(StartUpDeviceLoadTest, ALedgerLostWhileTheWalletOpensOpensNoSecondPageOnlyOneLostAfterwards) {
    ASSERT_NO_FATAL_FAILURE(connectMonero(*device));
    bool suppressedWhileLoading = false;
    runTask(loadCurrentWalletWithDevice(handed(), [&]() -> QCoro::Task<> {
        suppressedWhileLoading = vm->suppressReconnectPage;
        device->unplug();
        co_return;
    }));
    EXPECT_TRUE(suppressedWhileLoading);
    EXPECT_EQ(moneroProxy.ledgerRelayStops, 1) << "the lost device's relay still stops";
    EXPECT_TRUE(pushed.empty());
    EXPECT_FALSE(vm->suppressReconnectPage);

    // The wallet is open: a later loss asks for the device again.
    ASSERT_NO_FATAL_FAILURE(connectMonero(*later));
    later->unplug();
    EXPECT_EQ(pushed, std::vector<QString>{QStringLiteral("/device/connect")});
}

TEST_F(StartUpDeviceLoadTest, AFailedLoadPassesItsErrorOn) {
    ASSERT_NO_FATAL_FAILURE(connectMonero(*device));
    EXPECT_THROW(runTask(loadCurrentWalletWithDevice(handed(), []() -> QCoro::Task<> {
                     throw std::runtime_error("the wallet file is damaged");
                     co_return;
                 })),
                 std::runtime_error);
    // Another device page's view model is not a Ledger's: the load runs unmarked.
    bool ran = false;
    runTask(loadCurrentWalletWithDevice(std::any(), [&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    }));
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace qv
