#include "ui/classic/hardware/connect_device_page.h"
#include "ui/classic/hardware/hardware_routes.h"

#include "core_services/service_registry.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/routing/navigator.h"

#include "hardware/view_models/ledger_view_model.h"

#include "hardware_pages_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "proxy_doubles.h"
#include "run_task.h"

#include <ble/fake_ble_central.h>
#include <ledger/fake_ledger.h>
#include "page_test_support.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::ScriptedDeviceViewModel;
using test::waitUntil;

class ConnectDevicePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousScheduler = reactive::setDefaultScheduler(&clock);
        for (HardwareWalletType kind : {HardwareWalletType::ledger, HardwareWalletType::trezor, HardwareWalletType::bitbox})
            models[kind] = std::make_shared<ScriptedDeviceViewModel>(kind);
        registry.registerFactoryParam<HardwareWalletViewModel, HardwareWalletType>(
            [this](std::optional<HardwareWalletType> kind) -> std::shared_ptr<HardwareWalletViewModel> {
                return models.at(kind.value_or(HardwareWalletType::ledger));
            });
        std::vector<RouteEntry> routes = hardwareRoutes();
        routes.push_back(test::blankPageRoute(QStringLiteral("/"), route_flags::named));
        routes.push_back(test::blankPageRoute(QStringLiteral("/view_model.wallet_list"), route_flags::named | route_flags::keepsArguments));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 800}, QStringLiteral("/"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        QApplication::processEvents();
        reactive::setDefaultScheduler(previousScheduler);
    }

    // Opens the page the way an opener does and lets its start run.
    ConnectDevicePage* open(HardwareWalletType kind, bool isReconnect = false, bool allowChangeWallet = false) {
        ConnectDevicePageParams params;
        params.walletType = WalletType::bitcoin;
        params.hardwareWalletType = kind;
        params.isReconnect = isReconnect;
        params.allowChangeWallet = allowChangeWallet;
        params.onConnectDevice = [this](QObject* context, std::any device) {
            callbackContexts.push_back(context);
            callbackDevices.push_back(device);
        };
        navigator->pushNamed(QStringLiteral("/device/connect"), params);
        auto* page = qobject_cast<ConnectDevicePage*>(navigator->currentPage());
        if (!page)
            return nullptr;
        page->ensureBuilt();
        QApplication::processEvents();
        return page;
    }
    ScriptedDeviceViewModel& model(HardwareWalletType kind) { return *models.at(kind); }
    static QWidget* hint(ConnectDevicePage* page) {
        return page->findChild<QWidget*>(QStringLiteral("connect_device_page_bluetooth_hint"));
    }
    static QList<QPushButton*> rows(ConnectDevicePage* page) {
        QList<QPushButton*> found;
        for (int i = 0;; ++i) {
            auto* row = page->findChild<QPushButton*>(QStringLiteral("connect_device_page_device_%1").arg(i));
            if (!row)
                return found;
            found << row;
        }
    }

    reactive::ManualScheduler clock;
    reactive::Scheduler* previousScheduler = nullptr;
    std::map<HardwareWalletType, std::shared_ptr<ScriptedDeviceViewModel>> models;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    std::vector<QObject*> callbackContexts;
    std::vector<std::any> callbackDevices;
};

TEST_F(ConnectDevicePageTest, TheHintFollowsBluetoothWithinASecondAndOneScanStarts) {
    for (HardwareWalletType kind : {HardwareWalletType::ledger, HardwareWalletType::trezor}) {
        ScriptedDeviceViewModel& device = model(kind);
        ConnectDevicePage* page = open(kind);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(hint(page)->isHidden());
        clock.advance(3s);
        EXPECT_EQ(device.scans, 0) << "no scan while Bluetooth is off";
        device.bluetoothOn = true;
        clock.advance(1s);
        EXPECT_TRUE(hint(page)->isHidden());
        clock.advance(1s);
        EXPECT_EQ(device.scans, 1);
        clock.advance(5s);
        EXPECT_EQ(device.scans, 1) << "one scan for the life of the page";
        EXPECT_GE(device.bleUpdates, 5);
        // Bluetooth going off again brings the hint back.
        device.bluetoothOn = false;
        clock.advance(1s);
        EXPECT_FALSE(hint(page)->isHidden());
        navigator->pop();
        QApplication::processEvents();
    }
}

TEST_F(ConnectDevicePageTest, ABitboxHasNoHintNoScanAndAnEmptyList) {
    ConnectDevicePage* page = open(HardwareWalletType::bitbox);
    ASSERT_NE(page, nullptr);
    clock.advance(5s);
    EXPECT_TRUE(hint(page)->isHidden());
    EXPECT_EQ(model(HardwareWalletType::bitbox).scans, 0);
    EXPECT_TRUE(page->pageBody()->allDevices().empty());
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("connect_device_page_devices"))->isHidden());
}

TEST_F(ConnectDevicePageTest, ADeviceBothConnectedAndFoundIsListedOnce) {
    ScriptedDeviceViewModel& device = model(HardwareWalletType::trezor);
    device.connected = {test::trezorRecord("AA:01", "Trezor Safe 7")};
    device.bluetoothOn = true;
    ConnectDevicePage* page = open(HardwareWalletType::trezor);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->pageBody()->allDevices().size() == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(device.found);
    device.found(test::trezorRecord("AA:01", "Trezor Safe 7"));
    device.found(test::trezorRecord("BB:02", "Second Safe 7"));
    device.found(test::trezorRecord("BB:02", "Second Safe 7 (renamed)"));
    QApplication::processEvents();
    ASSERT_EQ(page->pageBody()->allDevices().size(), 2u);
    const QList<QPushButton*> listed = rows(page);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0]->accessibleName(), QStringLiteral("Trezor Safe 7"));
    EXPECT_EQ(listed[1]->accessibleName(), QStringLiteral("Second Safe 7"));
    EXPECT_NE(listed[0]->findChild<QWidget*>(QStringLiteral("connect_device_page_device_bluetooth")), nullptr);
}

TEST_F(ConnectDevicePageTest, TwoQuickTapsStartOneConnectionAndOnlyTrueCallsBack) {
    ScriptedDeviceViewModel& device = model(HardwareWalletType::trezor);
    device.connected = {test::trezorRecord("AA:01", "First"), test::trezorRecord("BB:02", "Second")};
    ConnectDevicePage* page = open(HardwareWalletType::trezor);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return rows(page).size() == 2; }));
    rows(page)[0]->click();
    QApplication::processEvents();
    // Every row shows the spinner while the connection runs; a tap on the other row is ignored.
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("connect_device_page_device_spinner")), nullptr);
    rows(page)[1]->click();
    QApplication::processEvents();
    ASSERT_EQ(device.connectAsked.size(), 1u);
    EXPECT_EQ(device.connectAsked[0]->name(), QStringLiteral("First"));

    // A false answer: no callback, the page stays, the rows are tappable again.
    device.answer(false);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(callbackContexts.empty());
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("connect_device_page_device_spinner")), nullptr);

    rows(page)[1]->click();
    QApplication::processEvents();
    ASSERT_EQ(device.connectAsked.size(), 2u);
    device.answer(true);
    ASSERT_TRUE(waitUntil([&] { return !callbackContexts.empty(); }));
    EXPECT_EQ(callbackContexts.front(), page);
    const auto* given = std::any_cast<std::shared_ptr<HardwareWalletViewModel>>(&callbackDevices.front());
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->get(), &device);
}

// The open page, in both modes and with the wallets button, shows its texts in the new language; the
// how-to sheet opened after the change too.
TEST_F(ConnectDevicePageTest, TheOpenPageShowsItsTextsInANewLanguage) {
    const S& pseudo = l10n::pseudoTable();
    for (bool isReconnect : {false, true}) {
        SCOPED_TRACE(isReconnect ? "reconnect" : "connect");
        ConnectDevicePage* page = open(HardwareWalletType::ledger, isReconnect, true);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        l10n::TextTable::setCurrent(pseudo);
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(page, &change);
        EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("connect_device_page_title"))->text(),
                  pseudo.connect_your_hardware_wallet_ble());
        EXPECT_EQ(page->findChild<QAbstractButton*>(QStringLiteral("connect_device_page_wallets_button"))->text(),
                  pseudo.wallets());
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        QApplication::processEvents();
    }
}

TEST_F(ConnectDevicePageTest, ReconnectModeHasNoBackAndOffersTheWallets) {
    struct Case {
        bool isReconnect;
        bool allowChangeWallet;
        bool back;
        bool wallets;
        const char* title;
    };
    const Case cases[] = {
        {false, false, true, false, "Hardware wallet"},
        {false, true, true, true, "Hardware wallet"},
        {true, false, false, true, "Reconnect your Hardware Wallet"},
    };
    for (const Case& c : cases) {
        ConnectDevicePage* page = open(HardwareWalletType::ledger, c.isReconnect, c.allowChangeWallet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->backButton() != nullptr, c.back) << c.title;
        auto* wallets = page->findChild<QAbstractButton*>(QStringLiteral("connect_device_page_wallets_button"));
        EXPECT_EQ(wallets != nullptr, c.wallets) << c.title;
        bool titled = false;
        for (QLabel* label : page->findChildren<QLabel*>())
            titled = titled || label->text() == QString::fromUtf8(c.title);
        EXPECT_TRUE(titled) << c.title;
        // The system's back action: refused in reconnect mode.
        EXPECT_EQ(navigator->maybePop(), !c.isReconnect);
        if (c.isReconnect) {
            ASSERT_EQ(navigator->currentPage(), page);
            wallets->click();
            EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/view_model.wallet_list"));
            const std::any& argument = navigator->currentRoute()->arguments;
            EXPECT_NE(std::any_cast<std::function<QCoro::Task<>(QWidget*)>>(&argument), nullptr);
            navigator->pop();
            navigator->pop();
        }
        QApplication::processEvents();
    }
}

TEST_F(ConnectDevicePageTest, ClosingThePageEndsTheScanAndStopsScanningOnce) {
    ScriptedDeviceViewModel& device = model(HardwareWalletType::ledger);
    device.bluetoothOn = true;
    ConnectDevicePage* page = open(HardwareWalletType::ledger);
    ASSERT_NE(page, nullptr);
    clock.advance(1s);
    ASSERT_EQ(device.scans, 1);
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return device.scansEnded == 1; }));
    EXPECT_EQ(device.stops, 1);
    const int updates = device.bleUpdates;
    clock.advance(5s);
    EXPECT_EQ(device.bleUpdates, updates) << "the timers end with the page";
    EXPECT_EQ(device.stops, 1);
}

TEST_F(ConnectDevicePageTest, HowToConnectShowsTheFourSteps) {
    ConnectDevicePage* page = open(HardwareWalletType::ledger);
    ASSERT_NE(page, nullptr);
    page->findChild<QAbstractButton*>(QStringLiteral("connect_device_page_how_to_connect_button"))->click();
    QWidget* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (sheet = test::shownWidget(QStringLiteral("connect_device_page_how_to_connect_sheet"))) != nullptr;
    }));
    EXPECT_EQ(sheet->findChildren<QWidget*>(QStringLiteral("info_step_card")).size(), 4);
}

// Open while the language changes, the how-to sheet shows its title, the four steps and its close button
// in the new language.
TEST_F(ConnectDevicePageTest, TheOpenHowToSheetFollowsALanguageChange) {
    ConnectDevicePage* page = open(HardwareWalletType::ledger);
    ASSERT_NE(page, nullptr);
    page->findChild<QAbstractButton*>(QStringLiteral("connect_device_page_how_to_connect_button"))->click();
    QPointer<QWidget> sheet;
    ASSERT_TRUE(waitUntil([&] {
        return (sheet = test::shownWidget(QStringLiteral("connect_device_page_how_to_connect_sheet"))) !=
               nullptr;
    }));
    EXPECT_FALSE(l10n::englishTextsShownIn(*sheet).isEmpty());
    EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*sheet), QStringList());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("connect_device_step_4"))->text(),
              S::current().connect_hw_info_step_4());
    l10n::TextTable::setCurrent(S::base());
    sheet->findChild<QAbstractButton*>(QStringLiteral("info_steps_close_button"))->click();
    EXPECT_TRUE(waitUntil(
        [&] { return !test::shownWidget(QStringLiteral("connect_device_page_how_to_connect_sheet")); }));
}

// A Ledger that loses the device of a Monero wallet reopens the device page, in reconnect mode, on the
// navigator that showed the page it was connected from.
TEST_F(ConnectDevicePageTest, ALostLedgerReopensTheDevicePageOnItsNavigator) {
    auto backend = std::make_shared<test::FakeLedgerBackend>();
    auto central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    const std::shared_ptr<test::FakeLedgerDevice> nano = backend->addDevice({"ble-1", "Nano X", LedgerConnectionType::ble});
    test::BitcoinProxyDouble bitcoinProxy;
    test::MoneroProxyDouble moneroProxy;
    LedgerViewModel::Options options;
    options.transport = backend;
    options.central = central;
    options.bitcoin = &bitcoinProxy;
    options.monero = &moneroProxy;
    auto ledger = std::make_shared<LedgerViewModel>(std::move(options));
    ServiceRegistry own;
    own.registerFactoryParam<HardwareWalletViewModel, HardwareWalletType>(
        [ledger](std::optional<HardwareWalletType>) -> std::shared_ptr<HardwareWalletViewModel> { return ledger; });
    std::vector<RouteEntry> routes = hardwareRoutes();
    routes.push_back(test::blankPageRoute(QStringLiteral("/"), route_flags::named));
    RouteTable ownTable(own, std::move(routes));
    QWidget ownWindow;
    Navigator* shown = test::showNavigator(ownWindow, ownTable, {420, 800}, QStringLiteral("/"));
    ConnectDevicePageParams params;
    params.walletType = WalletType::monero;
    params.hardwareWalletType = HardwareWalletType::ledger;
    shown->pushNamed(QStringLiteral("/device/connect"), params);
    QApplication::processEvents();
    ASSERT_EQ(shown->depth(), 2);

    central->adapter = ble::AdapterState::poweredOn;
    test::runTask(ledger->updateBleState());
    ASSERT_TRUE(test::runTask(ledger->connectDevice(std::make_shared<LedgerHardwareWalletDevice>(nano->record()),
                                                    WalletType::monero)));
    nano->unplug();
    ASSERT_TRUE(waitUntil([&] { return shown->depth() == 3; }));
    auto* reconnect = qobject_cast<ConnectDevicePage*>(shown->currentPage());
    ASSERT_NE(reconnect, nullptr);
    EXPECT_TRUE(reconnect->isReconnect());
    EXPECT_EQ(moneroProxy.ledgerRelayStops, 1);
    ownWindow.close();
    ledger.reset();
    QApplication::processEvents();
}

} // namespace
} // namespace qv
