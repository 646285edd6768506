// The roads of a Trezor through the running application, by object name. Restoring: from the welcome
// page's restore options to the maker, the coin and the device page, where the Bluetooth fake's Safe 7 is
// listed; a tap pairs it through the pairing sheet with the code the fake device shows, the settings
// screen follows, the account page lists the device's accounts, and the chosen account becomes the
// current wallet on the dashboard. Each page is checked by the road's checks and pictured. Resyncing: the
// restored wallet's "/device/sync_key_images" on the root navigator, as the wallet settings' resync row
// opens it, is the resync page of a Trezor wallet; Continue syncs through the connected device.

#include "app_core/app_store.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/hardware/connect_device_page.h"
#include "ui/new/home/home_rules.h"
#include "ui/new/kit/directional_animated_switcher.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "wait_until.h"

#include "fake_ble_trezor.h"
#include "fake_trezor_bitcoin.h"
#include "fake_trezor_device.h"

#include "core/qt_timer_scheduler.h"

#include <ble/ble_central.h>
#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <span>

#include <QLabel>
#include <QLineEdit>
#include <QVariantMap>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const char* const kDeviceId = "AA:BB:CC:00:00:07";

// The device's keys: the first test vector seed of BIP-32, and an account's extended public key as the
// device answers `GetPublicKey` for it.
qvcommon::bip32::ExtendedKey deviceRoot() {
    return qvcommon::bip32::ExtendedKey::fromSeed(qvcommon::fromHex("000102030405060708090a0b0c0d0e0f"));
}
qvfaketrezor::FakePublicNode publicNodeOf(const std::vector<std::uint32_t>& path) {
    const auto master = deviceRoot();
    const auto key = master.derivePath(std::span<const std::uint32_t>(path)).neutered();
    const auto rootHash = qvcommon::hash160(master.publicKey());
    qvfaketrezor::FakePublicNode node;
    node.depth = std::uint32_t(path.size());
    node.childNumber = path.empty() ? 0 : path.back();
    node.chainCode = qvfaketrezor::Bytes(key.chainCode().begin(), key.chainCode().end());
    node.publicKey = qvfaketrezor::Bytes(key.publicKey().begin(), key.publicKey().end());
    node.xpub = key.toXpub();
    node.rootFingerprint = (std::uint32_t(rootHash[0]) << 24) | (std::uint32_t(rootHash[1]) << 16) |
                           (std::uint32_t(rootHash[2]) << 8) | std::uint32_t(rootHash[3]);
    return node;
}
// Our own derivation of an account's first receive address, apart from the app.
std::string firstAddressOf(std::uint32_t account) {
    const std::vector<std::uint32_t> path{84 | 0x80000000u, 0x80000000u, account | 0x80000000u, 0, 0};
    const auto key = deviceRoot().derivePath(std::span<const std::uint32_t>(path));
    return qvcommon::segwitAddressEncode("bc", 0, qvcommon::hash160(key.publicKey()));
}

// The Bluetooth fake in place of the platform's central for the whole run, its Safe 7 advertising, the
// device's Bitcoin app answering for its accounts (nothing is signed on this road).
class BluetoothWithTrezor {
public:
    BluetoothWithTrezor() {
        auto app = std::make_shared<qvfaketrezor::FakeTrezorBitcoin>(qvfaketrezor::FakeBitcoinKeys{
            [](const std::vector<std::uint32_t>&) -> qvfaketrezor::Bytes { throw std::logic_error("no signing here"); },
            [](const qvfaketrezor::Bytes&) -> qvfaketrezor::Bytes { throw std::logic_error("no signing here"); }});
        app->setPublicNodes(&publicNodeOf);
        trezor.setApp(app);
        central->add(qvfakeble::safe7Peripheral(kDeviceId, &trezor));
        m_previous = ble::installCentral(central);
    }
    ~BluetoothWithTrezor() { ble::installCentral(m_previous); }

    QtTimerScheduler clock;
    qvfaketrezor::FakeTrezorThpDevice trezor;
    std::shared_ptr<qvfakeble::FakeBleCentral> central = std::make_shared<qvfakeble::FakeBleCentral>(clock);

private:
    std::shared_ptr<ble::BleCentral> m_previous;
};

::testing::AssertionResult pageChecks(const AppRoad& road) {
    if (auto r = road.noSidewaysOverflow(); !r)
        return r;
    if (auto r = road.backOnPushedPage(); !r)
        return r;
    return road.tabReachesEveryInput();
}

// From the welcome page to the dashboard of the wallet of the device's account 3, named "Safe 7 savings";
// each shot's name starts with the prefix.
void restoreFromTheTrezor(AppRoad& road, BluetoothWithTrezor& bluetooth, const QString& prefix) {
    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("restore_options_from_hardware_wallet_button_key")));
    EXPECT_TRUE(pageChecks(road));
    road.shoot(prefix + QStringLiteral("01_restore_options"));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_hardware_wallet_button_key")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("select_device_manufacturer_page")));
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    road.shoot(prefix + QStringLiteral("02_makers"));
    ASSERT_TRUE(road.tap(QStringLiteral("select_manufacturer_trezor_tile")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    EXPECT_TRUE(pageChecks(road));
    road.shoot(prefix + QStringLiteral("03_coin"));
    // Bluetooth is off when the device page opens: it says so, and lists the device once it is on.
    bluetooth.central->adapter = ble::AdapterState::poweredOff;
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("connect_device_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("connect_device_page_bluetooth_hint")));
    road.shoot(prefix + QStringLiteral("04a_bluetooth_off"));
    bluetooth.central->adapter = ble::AdapterState::poweredOn;
    ASSERT_TRUE(test::waitUntil([&] { return road.find(QStringLiteral("connect_device_page_bluetooth_hint")) == nullptr; }, 5000));
    // The device advertises over and over, as a real one does, until the page's scan has seen it.
    ASSERT_TRUE(test::waitUntil([&] {
        bluetooth.central->advertise(kDeviceId);
        return road.find(QStringLiteral("connect_device_page_device_0")) != nullptr;
    }, 15000));
    ASSERT_TRUE(road.waitFor(QStringLiteral("connect_device_page_device_0")));
    EXPECT_EQ(road.find(QStringLiteral("connect_device_page_device_1")), nullptr) << "one row per device";
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    road.shoot(prefix + QStringLiteral("04_connect_device"));
    // The steps sheet, and back.
    ASSERT_TRUE(road.tap(QStringLiteral("connect_device_page_how_to_connect_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("connect_device_page_how_to_connect_sheet")));
    EXPECT_EQ(road.find(QStringLiteral("connect_device_page_how_to_connect_sheet"))
                  ->findChildren<QWidget*>(QStringLiteral("info_step_card"))
                  .size(),
              4);
    road.shoot(prefix + QStringLiteral("04b_how_to_connect"));
    road.press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return road.find(QStringLiteral("connect_device_page_how_to_connect_sheet")) == nullptr; }));
    ASSERT_TRUE(road.tap(QStringLiteral("connect_device_page_device_0")));

    // The pairing sheet asks for the code the device shows.
    ASSERT_TRUE(road.waitFor(QStringLiteral("pin_entry_code_input"), 20000));
    ASSERT_TRUE(test::waitUntil([&] { return bluetooth.trezor.shownCode().has_value(); }, 20000));
    road.shoot(prefix + QStringLiteral("05_pairing_code"));
    // The code typed as a user does: the digit boxes focused, then the keys.
    ASSERT_TRUE(road.tap(QStringLiteral("pin_entry_code_input")));
    road.typeKeys(QString::fromStdString(*bluetooth.trezor.shownCode()));
    ASSERT_TRUE(road.tap(QStringLiteral("proceed_on_device_confirm")));

    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_options_continue"), 20000));
    // The settings screen slides in: pictured and tapped once it has landed, whole within the sheet.
    auto* content = road.find<newui::DirectionalAnimatedSwitcher>(QStringLiteral("proceed_on_device_content"));
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !content->isAnimating(); }));
    QWidget* options = road.find(QStringLiteral("wallet_options_screen"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->geometry(), content->rect());
    const QRect inWindow(options->mapTo(road.window(), QPoint(0, 0)), options->size());
    EXPECT_EQ(inWindow.left(), road.window()->width() - 1 - inWindow.right()) << "the settings stand off-centre";
    road.shoot(prefix + QStringLiteral("06_wallet_options"));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_options_continue")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("select_hardware_wallet_account_page"), 30000))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(road.waitFor(QStringLiteral("select_hardware_wallet_account_4")));
    EXPECT_TRUE(pageChecks(road));
    // Each row names its account and its first address as the device's keys give it.
    for (std::uint32_t account : {0u, 3u}) {
        const QString address = QString::fromStdString(firstAddressOf(account));
        auto* row = road.find<QPushButton>(QStringLiteral("select_hardware_wallet_account_%1").arg(account));
        ASSERT_NE(row, nullptr);
        QStringList texts;
        for (QLabel* label : row->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("%1 - %2...%3").arg(account).arg(address.left(6), address.right(6))))
            << texts.join(QLatin1Char('|')).toStdString();
    }
    road.shoot(prefix + QStringLiteral("07_accounts"));
    ASSERT_TRUE(road.tap(QStringLiteral("select_hardware_wallet_account_3")));
    ASSERT_TRUE(road.type(QStringLiteral("hardware_restore_wallet_name_field"), QStringLiteral("Safe 7 savings")));
    road.shoot(prefix + QStringLiteral("08_account_chosen"));
    ASSERT_TRUE(road.tap(QStringLiteral("hardware_restore_next_button")));

    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000)) << road.pagesShown().join(QLatin1Char(' ')).toStdString();
}

TEST(HardwareRoad, ATrezorIsFoundPairedByItsCodeAndOffersItsAccounts) {
    registerBitcoinFamilyProxies();
    BluetoothWithTrezor bluetooth;
    test::FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road(AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port()));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));

    ASSERT_NO_FATAL_FAILURE(restoreFromTheTrezor(road, bluetooth, QStringLiteral("hw_")));
    // The wallet made is the chosen account's, on the device.
    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    // The top bar names the restored wallet once it has synced and the synced mark has gone.
    EXPECT_TRUE(test::waitUntil([&] {
        return syncGroupOf(wallet->syncStatus.get().get()) == SyncGroup::synced &&
               road.walletNameShown() == QStringLiteral("Safe 7 savings");
    }, 60000)) << "the top bar shows \"" << road.walletNameShown().toStdString() << "\"";
    road.shoot(QStringLiteral("hw_09_restored_dashboard"));
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Safe 7 savings"));
    EXPECT_EQ(wallet->hardwareWalletType(), std::optional<HardwareWalletType>(HardwareWalletType::trezor));
    EXPECT_EQ(wallet->walletAddresses().primaryAddress().toStdString(), firstAddressOf(3));
}

TEST(HardwareRoad, ARestoredTrezorWalletsResyncPageSyncsThroughTheConnectedDeviceAndCloses) {
    registerBitcoinFamilyProxies();
    BluetoothWithTrezor bluetooth;
    test::FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road(AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port()));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_NO_FATAL_FAILURE(restoreFromTheTrezor(road, bluetooth, QStringLiteral("resync_restore_")));
    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    ASSERT_EQ(wallet->hardwareWalletType(), std::optional<HardwareWalletType>(HardwareWalletType::trezor));

    road.navigator()->pushNamed(QStringLiteral("/device/sync_key_images"),
                                QVariantMap{{QStringLiteral("export-outputs"), QStringLiteral("export-outputs")}});
    ASSERT_TRUE(road.waitForPage(QStringLiteral("sync_key_images_sheet")));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    EXPECT_TRUE(road.imagesFound());
    EXPECT_TRUE(road.find(QStringLiteral("resync_device_desc")));
    road.shoot(QStringLiteral("resync_01_trezor_resync_page"));
    // The close icon asks first; Cancel keeps the page.
    ASSERT_TRUE(road.tap(QStringLiteral("resync_device_close")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("hww_exit_cancel")));
    road.shoot(QStringLiteral("resync_02_exit_question"));
    ASSERT_TRUE(road.tap(QStringLiteral("hww_exit_cancel")));
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("hww_exit_cancel")); }));
    EXPECT_EQ(road.pageName(), QStringLiteral("sync_key_images_sheet"));

    // The device is connected: Continue syncs through it at once and the page goes.
    ASSERT_TRUE(road.tap(QStringLiteral("resync_device_continue")));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 30000)) << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    road.shoot(QStringLiteral("resync_03_back_on_dashboard"));
}

} // namespace
} // namespace qv
