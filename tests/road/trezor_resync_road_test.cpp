// The road of a Trezor wallet's resync page through the running application, by object name: a wallet
// restored from the Bluetooth fake's Safe 7 (found, paired by the code the device shows, its settings
// answered, an account chosen), then "/device/sync_key_images" on the root navigator, as the wallet
// settings' resync row opens it: the page of a Trezor wallet is the resync page; Continue syncs through the
// connected device and the page closes on the wallet's dashboard.

#include "app_core/app_store.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/hardware/connect_device_page.h"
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
#include <QVariantMap>
#include <QLineEdit>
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

TEST(TrezorResyncRoad, ARestoredTrezorWalletsResyncPageSyncsThroughTheConnectedDeviceAndCloses) {
    registerBitcoinFamilyProxies();
    BluetoothWithTrezor bluetooth;
    test::FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road(AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port()));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));

    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("restore_options_from_hardware_wallet_button_key")));
    EXPECT_TRUE(pageChecks(road));
    road.shoot(QStringLiteral("resync_restore_01_restore_options"));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_hardware_wallet_button_key")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("select_device_manufacturer_page")));
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    road.shoot(QStringLiteral("resync_restore_02_makers"));
    ASSERT_TRUE(road.tap(QStringLiteral("select_manufacturer_trezor_tile")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    EXPECT_TRUE(pageChecks(road));
    road.shoot(QStringLiteral("resync_restore_03_coin"));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("connect_device_page")));
    // The device advertises over and over, as a real one does, until the page's scan has seen it.
    ASSERT_TRUE(test::waitUntil([&] {
        bluetooth.central->advertise(kDeviceId);
        return road.find(QStringLiteral("connect_device_page_device_0")) != nullptr;
    }, 15000));
    ASSERT_TRUE(road.waitFor(QStringLiteral("connect_device_page_device_0")));
    EXPECT_EQ(road.find(QStringLiteral("connect_device_page_device_1")), nullptr) << "one row per device";
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    road.shoot(QStringLiteral("resync_restore_04_connect_device"));
    ASSERT_TRUE(road.tap(QStringLiteral("connect_device_page_device_0")));

    // The pairing sheet asks for the code the device shows.
    ASSERT_TRUE(road.waitFor(QStringLiteral("pin_entry_code_input"), 20000));
    ASSERT_TRUE(test::waitUntil([&] { return bluetooth.trezor.shownCode().has_value(); }, 20000));
    road.shoot(QStringLiteral("resync_restore_05_pairing_code"));
    // The code typed as a user does: the digit boxes focused, then the keys.
    ASSERT_TRUE(road.tap(QStringLiteral("pin_entry_code_input")));
    road.typeKeys(QString::fromStdString(*bluetooth.trezor.shownCode()));
    ASSERT_TRUE(road.tap(QStringLiteral("proceed_on_device_confirm")));

    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_options_continue"), 20000));
    // Pictured once the options have slid into place.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* content = road.find<newui::DirectionalAnimatedSwitcher>(QStringLiteral("proceed_on_device_content"));
        return content && !content->isAnimating();
    }));
    road.shoot(QStringLiteral("resync_restore_06_wallet_options"));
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
    road.shoot(QStringLiteral("resync_restore_07_accounts"));
    ASSERT_TRUE(road.tap(QStringLiteral("select_hardware_wallet_account_3")));
    ASSERT_TRUE(road.type(QStringLiteral("hardware_restore_wallet_name_field"), QStringLiteral("Safe 7 savings")));
    road.shoot(QStringLiteral("resync_restore_08_account_chosen"));
    ASSERT_TRUE(road.tap(QStringLiteral("hardware_restore_next_button")));

    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000)) << road.pagesShown().join(QLatin1Char(' ')).toStdString();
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
