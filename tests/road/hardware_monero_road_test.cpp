// The road of a Monero wallet on a Trezor through the running application, by object name, on a regtest
// monerod whose pre-mined chain pays the device's seed (part of it spent elsewhere). Restoring: the
// restore options, the maker, the device page (Monero is the one coin of this run) where the Bluetooth
// fake's Safe 7 is listed, its pairing sheet with the code the device shows, the Monero options page with
// its passphrase entry and the "Proceed on your device" alert, and the dashboard of the view-only wallet
// at the device's address. Resyncing: "/device/sync_key_images" on the root navigator, as the wallet
// settings' resync row opens it, is the resync page; Continue has the device seal the key images, which
// the wallet imports, so that the balance becomes the full wallet's. Each page is checked and pictured.

#include "app_core/app_store.h"
#include "core/balance.h"
#include "core/node.h"
#include "core/sync_status.h"
#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/new/kit/directional_animated_switcher.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "app_road.h"
#include "monero_regtest.h"
#include "trezor_monero_engine_reads.h"
#include "wait_until.h"

#include "fake_ble_trezor.h"
#include "fake_trezor_device.h"
#include "fake_trezor_monero.h"

#include "core/qt_timer_scheduler.h"

#include <ble/ble_central.h>
#include <qvcommon/encoding.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace qv {
namespace {

using nlohmann::json;
using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const char* const kDeviceId = "AA:BB:CC:00:00:08";
// The wallet the pre-mined chain pays, and its view key: the device's seed.
constexpr const char* kWords =
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches";
constexpr const char* kViewKey = "8a94b2cde27a05859995f4a3ca0c784eec5fc43a51b9adcb222206d926fd250d";

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The device's Monero application: the watch-key and key-image requests, each answered with its reply type.
class MoneroKeysApp : public qvfaketrezor::FakeTrezorApp {
public:
    explicit MoneroKeysApp(qvfaketrezor::FakeTrezorMoneroKeys keys) : m_keys(std::move(keys)) {}

    std::optional<qvfaketrezor::Reply> answer(std::uint16_t type, const qvfaketrezor::Bytes& body) override {
        // GetWatchKey, KeyImageExportInit, KeyImageSyncStep, KeyImageSyncFinal: their acks follow them.
        if (type != 542 && type != 530 && type != 532 && type != 534)
            return std::nullopt;
        ++requests;
        return qvfaketrezor::Reply{static_cast<std::uint16_t>(type + 1), m_keys.answer(type, body)};
    }
    int requests = 0;

private:
    qvfaketrezor::FakeTrezorMoneroKeys m_keys;
};

// Everything the wallet holds, locked or not, in piconero.
std::uint64_t heldBy(const std::shared_ptr<WalletBase>& wallet) {
    const auto balance = wallet->balance.get(wallet->currency()).value_or(nullptr);
    if (!balance)
        return 0;
    return (balance->available().amount() + balance->additional().amount()).convert_to<std::uint64_t>();
}

::testing::AssertionResult pageChecks(const AppRoad& road) {
    if (auto r = road.noSidewaysOverflow(); !r)
        return r;
    if (auto r = road.backOnPushedPage(); !r)
        return r;
    return road.tabReachesEveryInput();
}

class HardwareMoneroRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
    }

    HardwareMoneroRoadTest() {
        // The library keeps its own files below HOME: inside this test's folder.
        qputenv("HOME", QByteArray::fromStdString(m_nodeDir.path() + "/home"));
    }
    ~HardwareMoneroRoadTest() override { ble::installCentral(m_previousCentral); }

    void SetUp() override {
        ASSERT_TRUE(m_node.started()) << m_node.error();
        m_full = std::make_unique<test::MoneroWalletRpc>(m_nodeDir.path() + "/full", m_node.rpcAddress());
        ASSERT_TRUE(m_full->started()) << m_full->error();
        m_full->rpc("restore_deterministic_wallet",
                    {{"filename", "same"}, {"password", ""}, {"seed", kWords}, {"restore_height", 0}});
        m_address = m_full->rpc("get_address", {{"account_index", 0}})["address"];
    }

    // The full wallet's signed key images, by the output key each belongs to.
    std::vector<qvfaketrezor::FakeTrezorMoneroKeys::SignedKeyImage> fullWalletsImages() const {
        const json owned = m_full->rpc("incoming_transfers", {{"transfer_type", "all"}})["transfers"];
        const json exported = m_full->rpc("export_key_images", {{"all", true}})["signed_key_images"];
        std::vector<qvfaketrezor::FakeTrezorMoneroKeys::SignedKeyImage> images;
        for (const json& transfer : owned)
            for (const json& image : exported)
                if (image["key_image"] == transfer["key_image"])
                    images.push_back({qvcommon::fromHex(transfer["pubkey"].get<std::string>()),
                                      qvcommon::fromHex(image["key_image"].get<std::string>()),
                                      qvcommon::fromHex(image["signature"].get<std::string>())});
        EXPECT_EQ(images.size(), owned.size());
        return images;
    }

    QtTimerScheduler m_clock;
    qvfaketrezor::FakeTrezorThpDevice m_trezor;
    std::shared_ptr<qvfakeble::FakeBleCentral> m_central =
        std::make_shared<qvfakeble::FakeBleCentral>(m_clock);
    std::shared_ptr<ble::BleCentral> m_previousCentral;
    test::MoneroTempDir m_nodeDir;
    test::MoneroRegtest m_node{m_nodeDir.path(), true};
    std::unique_ptr<test::MoneroWalletRpc> m_full;
    std::string m_address;
};

TEST_F(HardwareMoneroRoadTest, AWalletRestoredFromTheTrezorResyncsItsKeyImagesThroughTheDevice) {
    // A spend of the seed's outputs elsewhere, mined: the watch key alone cannot see it.
    m_full->rpc("refresh", {{"start_height", 0}});
    const std::uint64_t spendable = m_full->rpc("get_balance", {{"account_index", 0}})["unlocked_balance"];
    ASSERT_GT(spendable, 0u);
    const std::string spend = m_full->rpc(
        "transfer", {{"destinations", {{{"amount", spendable / 3}, {"address", m_address}}}}})["tx_hash"];
    ASSERT_TRUE(m_node.mineTransaction(spend, m_address));
    m_full->rpc("refresh");
    const std::uint64_t fullBalance = m_full->rpc("get_balance", {{"account_index", 0}})["balance"];

    auto app = std::make_shared<MoneroKeysApp>(
        qvfaketrezor::FakeTrezorMoneroKeys(fullWalletsImages(), qvcommon::fromHex(kViewKey), m_address,
                                           {0x8000002Cu, 0x80000080u, 0x80000000u}));
    m_trezor.setApp(app);
    m_central->add(qvfakeble::safe7Peripheral(kDeviceId, &m_trezor));
    m_previousCentral = ble::installCentral(m_central);

    QTemporaryDir dir;
    AppRoad road(AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort(),
                                          {{WalletType::monero, static_cast<quint16>(m_node.rpcPort())}}));
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    {
        // Key images are imported only through a trusted daemon: the user marks this one so.
        const auto settings = serviceRegistry().get<SettingsStore>();
        Node node = settings->getCurrentNode(WalletType::monero);
        node.trusted = true;
        node.save();
        settings->saveCurrentNode(node, WalletType::monero);
    }

    // ---- restoring ----
    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_hardware_wallet_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("select_device_manufacturer_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("select_manufacturer_trezor_tile")));

    // Monero is the one coin of this run: the device page follows the maker.
    ASSERT_TRUE(road.waitForPage(QStringLiteral("connect_device_page")));
    ASSERT_TRUE(test::waitUntil(
        [&] {
            m_central->advertise(kDeviceId);
            return road.find(QStringLiteral("connect_device_page_device_0")) != nullptr;
        },
        15000));
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    road.shoot(QStringLiteral("hw_xmr_01_connect_device"));
    ASSERT_TRUE(road.tap(QStringLiteral("connect_device_page_device_0")));

    ASSERT_TRUE(road.waitFor(QStringLiteral("pin_entry_code_input"), 20000));
    ASSERT_TRUE(test::waitUntil([&] { return m_trezor.shownCode().has_value(); }, 20000));
    ASSERT_TRUE(road.tap(QStringLiteral("pin_entry_code_input")));
    road.typeKeys(QString::fromStdString(*m_trezor.shownCode()));
    ASSERT_TRUE(road.tap(QStringLiteral("proceed_on_device_confirm")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_options_continue"), 20000));
    auto* content =
        road.find<newui::DirectionalAnimatedSwitcher>(QStringLiteral("proceed_on_device_content"));
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !content->isAnimating(); }));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_options_continue")));

    ASSERT_TRUE(road.waitForPage(QStringLiteral("monero_hardware_wallet_options_page"), 30000))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    ASSERT_TRUE(
        road.type(QStringLiteral("hardware_restore_wallet_name_field"), QStringLiteral("Safe 7 monero")));
    road.shoot(QStringLiteral("hw_xmr_02_monero_options"));
    // A Trezor may hold a passphrase: its row opens the entry, which closes keeping nothing typed here.
    ASSERT_TRUE(road.tap(QStringLiteral("monero_hardware_wallet_options_passphrase")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("passphrase_input_modal")));
    EXPECT_TRUE(road.tabReachesEveryInputOf(road.find(QStringLiteral("passphrase_input_modal"))));
    road.shoot(QStringLiteral("hw_xmr_03_passphrase_entry"));
    ASSERT_TRUE(road.tap(QStringLiteral("passphrase_input_next")));
    ASSERT_TRUE(
        test::waitUntil([&] { return road.find(QStringLiteral("passphrase_input_modal")) == nullptr; }));

    ASSERT_TRUE(road.tap(QStringLiteral("hardware_restore_next_button")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("monero_hardware_wallet_proceed_alert")));
    road.shoot(QStringLiteral("hw_xmr_04_proceed_on_device"));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(test::waitUntil(
        [&] { return road.find(QStringLiteral("monero_hardware_wallet_proceed_alert")) == nullptr; }));

    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->walletInfo()->name, QStringLiteral("Safe 7 monero"));
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::trezor);
    EXPECT_EQ(wallet->walletAddresses().address().toStdString(), m_address) << "the device's watch address";
    // Synced, the watch key alone still counts the outputs spent elsewhere. Only the engine is asked: its
    // workers call the library meanwhile.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()) && heldBy(wallet) > fullBalance;
        },
        180000))
        << wallet->syncStatus.get()->toString().toStdString() << ", " << heldBy(wallet) << " held";
    EXPECT_TRUE(test::waitUntil([&] { return road.walletNameShown() == QStringLiteral("Safe 7 monero"); }));
    road.shoot(QStringLiteral("hw_xmr_05_restored_dashboard"));
    ASSERT_TRUE(test::moneroHasUnknownKeyImages(*wallet));

    // ---- resyncing ----
    road.navigator()->pushNamed(
        QStringLiteral("/device/sync_key_images"),
        QVariantMap{{QStringLiteral("export-outputs"), QStringLiteral("export-outputs")}});
    ASSERT_TRUE(road.waitForPage(QStringLiteral("sync_key_images_sheet")));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    EXPECT_TRUE(road.imagesFound());
    road.shoot(QStringLiteral("hw_xmr_06_resync_page"));
    const int before = app->requests;
    ASSERT_TRUE(road.tap(QStringLiteral("resync_device_continue")));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000))
        << road.pagesShown().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(app->requests - before, 3) << "one export: its start, its step and its end";
    EXPECT_FALSE(test::moneroHasUnknownKeyImages(*wallet));
    // What the wallet holds, locked or not, is the full wallet's.
    EXPECT_TRUE(test::waitUntil([&] { return heldBy(wallet) == fullBalance; }, 60000))
        << heldBy(wallet) << " shown for " << fullBalance;
    road.shoot(QStringLiteral("hw_xmr_07_resynced_dashboard"));
}

} // namespace
} // namespace qv
