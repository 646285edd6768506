// The road of a Ledger through the running application, by object name: the process's Ledger transport is
// the fake backend, whose Nano X over Bluetooth runs the Bitcoin app in software on the first BIP-32 test
// seed. From the welcome page's restore options to the maker, the coin and the device page, where the
// Nano X is listed; a tap connects it and the account page asks it for its accounts. A device fault the
// Ledger cannot name closes the account page with the connection text over the device page; with the
// Bitcoin app closed the device's answer is named and the page stays; opened, "Load more" lists the
// accounts, and the chosen one becomes the current wallet on the dashboard. Each page is checked by the
// road's checks and pictured.

#include "app_core/app_store.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "ui/classic/auth/welcome_pages.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "wait_until.h"

#include "fake_ble_central.h"
#include "ledger/bitcoin/fake_bitcoin_app.h"
#include "ledger/fake_ledger.h"

#include "core/qt_timer_scheduler.h"

#include <ble/ble_central.h>
#include <ledger_transport/desktop_ledger_transport.h>
#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <span>

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");

qvcommon::bip32::ExtendedKey deviceRoot() {
    return qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::fromHex("000102030405060708090a0b0c0d0e0f"));
}
// Our own derivation of an account's first receive address, apart from the app.
std::string firstAddressOf(std::uint32_t account) {
    const std::vector<std::uint32_t> path{84 | 0x80000000u, 0x80000000u, account | 0x80000000u, 0, 0};
    const auto key = deviceRoot().derivePath(std::span<const std::uint32_t>(path));
    return qvcommon::segwitAddressEncode("bc", 0, qvcommon::hash160(key.publicKey()));
}

// The fake backend as the process's Ledger transport and the Bluetooth fake's adapter powered on, for
// the whole run.
class LedgerInstalled {
public:
    LedgerInstalled() {
        nano = backend->addDevice({"ble-nano-x", "Nano X", LedgerConnectionType::ble});
        nano->installApp("Bitcoin", app);
        central->adapter = ble::AdapterState::poweredOn;
        m_previousTransport = installLedgerTransport(backend);
        m_previousCentral = ble::installCentral(central);
    }
    ~LedgerInstalled() {
        ble::installCentral(m_previousCentral);
        installLedgerTransport(m_previousTransport);
    }

    QtTimerScheduler clock;
    std::shared_ptr<test::FakeLedgerBackend> backend = std::make_shared<test::FakeLedgerBackend>();
    std::shared_ptr<test::FakeBitcoinApp> app = std::make_shared<test::FakeBitcoinApp>(deviceRoot());
    std::shared_ptr<test::FakeLedgerDevice> nano;
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);

private:
    std::shared_ptr<LedgerTransportBackend> m_previousTransport;
    std::shared_ptr<ble::BleCentral> m_previousCentral;
};

::testing::AssertionResult pageChecks(const AppRoad& road) {
    if (auto r = road.noSidewaysOverflow(); !r)
        return r;
    if (auto r = road.backOnPushedPage(); !r)
        return r;
    return road.tabReachesEveryInput();
}

// The error alert over whatever is on top says `text`; its OK closes it.
::testing::AssertionResult errorAlertSays(const AppRoad& road, const QString& text, const QString& shot) {
    if (auto r = road.waitFor(QStringLiteral("hardware_restore_error_alert"), 20000); !r)
        return r;
    auto* alert = road.find(QStringLiteral("hardware_restore_error_alert"));
    auto* content = alert->findChild<QLabel*>(QStringLiteral("alert_content"));
    if (!content || content->text() != text)
        return ::testing::AssertionFailure()
               << "the alert says \"" << (content ? content->text().toStdString() : std::string()) << "\"";
    road.shoot(shot);
    if (auto r = road.tap(QStringLiteral("hardware_restore_error_alert_ok")); !r)
        return r;
    if (!test::waitUntil(
            [&] { return road.find(QStringLiteral("hardware_restore_error_alert")) == nullptr; }))
        return ::testing::AssertionFailure() << "the alert stays";
    return ::testing::AssertionSuccess();
}

TEST(HardwareLedgerRoad, ALedgerIsFoundConnectedAndOffersItsAccountsAfterTheFaultsTheUserMends) {
    registerBitcoinFamilyProxies();
    LedgerInstalled ledger;
    test::FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road(AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port()));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));

    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_hardware_wallet_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("select_device_manufacturer_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("select_manufacturer_ledger_tile")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("connect_device_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("connect_device_page_device_0"), 15000));
    EXPECT_EQ(road.find(QStringLiteral("connect_device_page_bluetooth_hint")), nullptr);
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    road.shoot(QStringLiteral("ledger_01_connect_device"));

    // The device answers the first question with a status the Ledger cannot name: the account page goes
    // and the connection text shows over the device page, which can connect again.
    ledger.nano->openApp("Bitcoin");
    ledger.nano->script(test::FakeLedgerFault::status(0x6F00));
    ASSERT_TRUE(road.tap(QStringLiteral("connect_device_page_device_0")));
    ASSERT_TRUE(errorAlertSays(road, QStringLiteral("Failed to connect to your Ledger. Please try again."),
                               QStringLiteral("ledger_02_connection_error")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("connect_device_page")));

    // With the Bitcoin app closed the device's answer is named, and the account page stays.
    ledger.nano->closeApp();
    ASSERT_TRUE(road.tap(QStringLiteral("connect_device_page_device_0")));
    ASSERT_TRUE(errorAlertSays(road,
                               QStringLiteral("Please make sure you opened the right app on your ledger"),
                               QStringLiteral("ledger_03_wrong_app")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("select_hardware_wallet_account_page")))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(road.find(QStringLiteral("select_hardware_wallet_account_0")), nullptr);

    // The app opened, "Load more" asks again.
    ledger.nano->openApp("Bitcoin");
    ASSERT_TRUE(road.tap(QStringLiteral("select_hardware_wallet_account_load_more_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("select_hardware_wallet_account_4"), 30000));
    EXPECT_TRUE(pageChecks(road));
    for (std::uint32_t account : {0u, 2u}) {
        const QString address = QString::fromStdString(firstAddressOf(account));
        auto* row = road.find<QPushButton>(QStringLiteral("select_hardware_wallet_account_%1").arg(account));
        ASSERT_NE(row, nullptr);
        QStringList texts;
        for (QLabel* label : row->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(
            QStringLiteral("%1 - %2...%3").arg(account).arg(address.left(6), address.right(6))))
            << texts.join(QLatin1Char('|')).toStdString();
    }
    road.shoot(QStringLiteral("ledger_04_accounts"));
    ASSERT_TRUE(road.tap(QStringLiteral("select_hardware_wallet_account_2")));
    ASSERT_TRUE(
        road.type(QStringLiteral("hardware_restore_wallet_name_field"), QStringLiteral("Nano savings")));
    ASSERT_TRUE(road.tap(QStringLiteral("hardware_restore_next_button")));

    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Nano savings"));
    EXPECT_EQ(wallet->hardwareWalletType(), std::optional<HardwareWalletType>(HardwareWalletType::ledger));
    EXPECT_EQ(wallet->walletAddresses().primaryAddress().toStdString(), firstAddressOf(2));
    EXPECT_TRUE(
        test::waitUntil([&] { return road.walletNameShown() == QStringLiteral("Nano savings"); }, 60000))
        << "the top bar shows \"" << road.walletNameShown().toStdString() << "\"";
    road.shoot(QStringLiteral("ledger_05_restored_dashboard"));
}

} // namespace
} // namespace qv
