// The start-up load of a Ledger-backed Monero wallet over the fake Ledger transport: a connection lost
// while the wallet opens opens no second device page, one lost after it had opened does, and a failed
// load's error reaches the caller.

#include "hardware/view_models/start_up_device_load.h"

#include "core/qova_exception.h"
#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/ledger_view_model.h"
#include "proxy_doubles.h"

#include <ble/fake_ble_central.h>
#include <ledger/fake_ledger.h>
#include <qvreactive/scheduler.h>
#include <run_task.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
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
    std::shared_ptr<test::FakeLedgerDevice> device =
        backend->addDevice({"ble-1", "Nano X", LedgerConnectionType::ble});
    std::shared_ptr<test::FakeLedgerDevice> later =
        backend->addDevice({"ble-2", "Nano X", LedgerConnectionType::ble});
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
    EXPECT_THROW(runTask(loadCurrentWalletWithDevice(handed(),
                                                     []() -> QCoro::Task<> {
                                                         throw std::runtime_error(
                                                             "the wallet file is damaged");
                                                         co_return;
                                                     })),
                 std::runtime_error);
    // The failed load has ended: losing the device now asks for its page again.
    EXPECT_FALSE(vm->suppressReconnectPage);
    device->unplug();
    EXPECT_EQ(pushed, std::vector<QString>{QStringLiteral("/device/connect")});
    // Another device page's view model is not a Ledger's: the load runs unmarked.
    bool ran = false;
    runTask(loadCurrentWalletWithDevice(std::any(), [&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    }));
    EXPECT_TRUE(ran);
}

// The device page's callback at start-up, by what the device and the user do.
TEST_F(StartUpDeviceLoadTest, TheDeviceCallbackOpensTheWalletOrAsksOrPassesTheFailureOn) {
    enum class Fails { no, rejectedOnDevice, unnamed, programError };
    struct Row {
        const char* name;
        std::vector<Fails> attempts; // one per load; a load past the list succeeds
        std::vector<bool> answers;   // "Ledger Error": true is try_again
        bool pageStaysMounted;
        int loads;
        int asked;
        bool nextSheet;
        bool dashboard;
        bool passedOn;
    };
    const std::vector<Row> rows = {
        {"opens at once", {}, {}, true, 1, 0, true, true, false},
        {"rejected, tried again, opens", {Fails::rejectedOnDevice}, {true}, true, 2, 1, true, true, false},
        {"rejected twice, then cancelled",
         {Fails::rejectedOnDevice, Fails::rejectedOnDevice},
         {true, false},
         true,
         2,
         2,
         true,
         false,
         false},
        {"a failure the Ledger cannot name", {Fails::unnamed}, {}, true, 1, 0, false, false, true},
        {"rejected after the page went", {Fails::rejectedOnDevice}, {}, false, 1, 0, false, false, true},
        {"a program error", {Fails::programError}, {}, true, 1, 0, false, false, true},
    };
    ASSERT_NO_FATAL_FAILURE(connectMonero(*device));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        moneroProxy.relayedLedgers.clear();
        vm->isBusy = false;
        int loads = 0;
        bool relayedAndBusyBeforeLoad = true;
        std::vector<QString> events;
        std::vector<QString> messages;
        StartUpDeviceCallbackHooks hooks;
        hooks.monero = &moneroProxy;
        hooks.load = [&]() -> QCoro::Task<> {
            relayedAndBusyBeforeLoad = relayedAndBusyBeforeLoad && vm->isBusy &&
                                       moneroProxy.relayedLedgers == std::vector{vm->connection()} &&
                                       !events.empty() && events.front() == QStringLiteral("proceed");
            const std::size_t attempt = static_cast<std::size_t>(loads++);
            const Fails fails = attempt < row.attempts.size() ? row.attempts[attempt] : Fails::no;
            if (fails == Fails::rejectedOnDevice)
                throw QovaException(QStringLiteral("Ledger device: UNKNOWN_ERROR (0x6985)"));
            if (fails == Fails::unnamed)
                throw QovaException(QStringLiteral("the wallet file is damaged"));
            if (fails == Fails::programError)
                throw std::logic_error("6985 in a program error");
            co_return;
        };
        hooks.showUnexpectedError = [&](const QString&) { events.push_back(QStringLiteral("unexpected")); };
        hooks.showProceedOnDevice = [&] { events.push_back(QStringLiteral("proceed")); };
        hooks.askToRetry = [&](QString message) -> QCoro::Task<bool> {
            messages.push_back(message);
            co_return messages.size() <= row.answers.size() && row.answers[messages.size() - 1];
        };
        hooks.pageMounted = [&] { return row.pageStaysMounted; };
        hooks.showNextSheet = [&] { events.push_back(QStringLiteral("next sheet")); };
        hooks.openDashboard = [&]() -> QCoro::Task<> {
            events.push_back(vm->isBusy ? QStringLiteral("dashboard while busy")
                                        : QStringLiteral("dashboard"));
            co_return;
        };

        bool passedOn = false;
        try {
            runTask(runStartUpDeviceCallback(handed(), hooks));
        } catch (const std::exception&) {
            passedOn = true;
        }
        EXPECT_EQ(passedOn, row.passedOn);
        EXPECT_EQ(loads, row.loads);
        EXPECT_TRUE(relayedAndBusyBeforeLoad);
        EXPECT_EQ(messages, std::vector<QString>(static_cast<std::size_t>(row.asked),
                                                 QStringLiteral("Transaction rejected on device")));
        std::vector<QString> expected{QStringLiteral("proceed")};
        if (row.nextSheet)
            expected.push_back(QStringLiteral("next sheet"));
        if (row.dashboard)
            expected.push_back(QStringLiteral("dashboard"));
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(vm->isBusy) << "busy only while the flow runs, also when it is cancelled or fails";
    }
}

TEST_F(StartUpDeviceLoadTest, ANonLedgerViewModelOrNoMoneroLoadsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    BitboxViewModel::Options options;
    options.scheduler = &clock;
    options.appDir = [&dir] { return QDir(dir.path()); };
    const auto bitbox = std::make_shared<BitboxViewModel>(std::move(options));
    int loads = 0;
    std::vector<QString> shown;
    StartUpDeviceCallbackHooks hooks;
    hooks.monero = &moneroProxy;
    hooks.load = [&]() -> QCoro::Task<> {
        ++loads;
        co_return;
    };
    hooks.showUnexpectedError = [&](const QString& text) { shown.push_back(text); };
    hooks.showProceedOnDevice = [&] { shown.push_back(QStringLiteral("proceed")); };
    runTask(
        runStartUpDeviceCallback(std::any(std::static_pointer_cast<HardwareWalletViewModel>(bitbox)), hooks));
    EXPECT_EQ(shown,
              std::vector<QString>{QStringLiteral("Unexpected Error while trying to connect to the device "
                                                  "(UnexpectedViewModel: isBleEnabled: false,\nisConnecting: "
                                                  "false\n    )")});
    EXPECT_EQ(loads, 0);
    EXPECT_TRUE(moneroProxy.relayedLedgers.empty());

    // A Ledger without the Monero proxy: nothing is shown or loaded.
    shown.clear();
    hooks.monero = nullptr;
    ASSERT_NO_FATAL_FAILURE(connectMonero(*device));
    EXPECT_THROW(runTask(runStartUpDeviceCallback(handed(), hooks)), QovaException);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(vm->isBusy);
}

} // namespace
} // namespace qv
