// The developer pages through the running application, by object name, over a Monero wallet restored from
// the words the pre-mined chain of a regtest monerod pays: each "/dev/" route pushed by its name (no menu
// offers one), the secure-store viewer and the Monero background-sync test only after the PIN, the wallet
// cache holding the application's outputs, the profiler listing the wallet's opening, the QR tools decoding
// a part, the logs with entries, the wallet library's refusal of background sync shown by the global
// handler. Each page passes the road's checks and is pictured.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "core_services/socket_health_logger.h"
#include "exchange/exchange_provider_logger.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "wallets/monero/proxy/monero_proxy_registration.h"

#include "app_road.h"
#include "monero_regtest.h"
#include "wait_until.h"

#include <QLabel>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");
const QString kMinedWords = QStringLiteral(
    "unusual itches wipeout tsunami lipstick layout february smelting attire mops woken educated upon "
    "adhesive edgy alley code eccentric syringe already bovine directed rejoices runway itches");
// A one-part resource: the byte 0x01.
const QString kUrPart = QStringLiteral("ur:bytes/fpadurrfhhdp");

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

std::shared_ptr<WalletBase> currentWallet() {
    return serviceRegistry().get<AppStore>()->wallet.get();
}

// Whether any shown label of the page on top reads a text containing `part`.
bool showsText(const AppRoad& road, const QString& part) {
    QWidget* page = road.page();
    if (!page)
        return false;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().contains(part))
            return true;
    }
    return false;
}

class DevPagesRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setMoneroLibraryDirectory(QStringLiteral(QV_DRAZMEL_DIR));
        registerMoneroProxy();
    }

    DevPagesRoadTest() { qputenv("HOME", QByteArray::fromStdString(m_nodeDir.path() + "/home")); }

    void SetUp() override { ASSERT_TRUE(m_node.started()) << m_node.error(); }

    AppRoad::Options options() {
        return AppRoad::loopbackOptions(qEnvironmentVariable("QV_ROAD_WALLET_DIR"), closedPort(),
                                        {{WalletType::monero, static_cast<quint16>(m_node.rpcPort())}});
    }

    ::testing::AssertionResult pageChecks() const {
        if (auto r = road.noSidewaysOverflow(); !r)
            return r;
        if (auto r = road.backOnPushedPage(); !r)
            return r;
        return road.tabReachesEveryInput();
    }

    // Pushes the route as a developer does, waits for its page and back again to the dashboard after.
    ::testing::AssertionResult visit(const QString& route, const QString& page, const QString& shot,
                                     const std::function<::testing::AssertionResult()>& use = {}) {
        road.navigator()->pushNamed(route);
        if (auto r = road.waitForPage(page); !r)
            return r << " for " << route.toStdString();
        if (use) {
            if (auto r = use(); !r)
                return r << " on " << route.toStdString();
        }
        if (auto r = pageChecks(); !r)
            return r << " on " << route.toStdString();
        road.shoot(shot);
        if (auto r = road.tap(QStringLiteral("back_button")); !r)
            return r << " leaving " << route.toStdString();
        return road.waitForPage(QStringLiteral("new_dashboard_page_key"));
    }

    qv::test::MoneroTempDir m_nodeDir;
    qv::test::MoneroRegtest m_node{m_nodeDir.path(), true};
    AppRoad road{options()};
};

TEST_F(DevPagesRoadTest, EveryDeveloperRouteOpensItsPageTheSecretOnesAfterThePin) {
    const QString name = QStringLiteral("Dev");
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.tap(WelcomePage::restoreButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("restore_options_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("restore_options_from_seeds_or_keys_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("wallet_restore_page")));
    ASSERT_TRUE(road.type(QStringLiteral("wallet_restore_from_seed_wallet_name_textfield_key"), name));
    {
        auto* field = road.find<kit::BaseTextFormField>(
            QStringLiteral("wallet_restore_from_seed_seedtype_picker_button_key"));
        ASSERT_NE(field, nullptr);
        QTest::mouseClick(field->editor(), Qt::LeftButton, {}, field->editor()->rect().center());
    }
    ASSERT_TRUE(road.waitFor(QStringLiteral("wallet_restore_seed_type_picker")));
    ASSERT_TRUE(road.tap(QStringLiteral("picker_items_index_Legacy (25 words)_button_key")));
    ASSERT_TRUE(
        road.type(QStringLiteral("wallet_restore_from_seed_wallet_seeds_textfield_key"), kMinedWords));
    ASSERT_TRUE(
        road.type(QStringLiteral("wallet_restore_from_seed_blockheight_textfield_key"), QStringLiteral("1")));
    ASSERT_TRUE(road.tap(QStringLiteral("wallet_restore_seed_or_key_restore_button_key")));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard"), 60000));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    ASSERT_TRUE(test::waitUntil(
        [&] { return isSyncStatus<SyncedSyncStatus>(currentWallet()->syncStatus.get()); }, 180000));

    // What the provider clients and the Electrum engine would have logged meanwhile.
    ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), ExchangeProviderDescription::exolix(),
                                       {{"from", "XMR"}, {"to", "BTC"}, {"amount", "1"}},
                                       {{"rate", "0.0031"}});
    ExchangeProviderLogger::logError(QStringLiteral("no route"), QStringLiteral("createTrade"), nullptr,
                                     {{"from", "XMR"}, {"to", "BTC"}});
    SocketHealthLogger::instance().logHealthCheck(QStringLiteral("Synced"), QStringLiteral("app_resume"),
                                                  QStringLiteral("Savings"), WalletType::bitcoin, false,
                                                  true);

    EXPECT_TRUE(visit("/dev/network_requests", "dev_network_requests_page", "dev_01_network_requests",
                      [&] { return road.waitFor(QStringLiteral("dev_network_requests_empty_load")); }));
    EXPECT_TRUE(
        visit("/dev/shared_preferences", "dev_shared_preferences_page", "dev_02_shared_preferences", [&] {
            return road.waitFor(QStringLiteral("dev_shared_preferences_row_current_wallet_name"));
        }));
    EXPECT_TRUE(visit("/dev/exchange_provider_logs", "dev_exchange_provider_logs_page",
                      "dev_03_exchange_provider_logs", [&]() -> ::testing::AssertionResult {
                          if (auto r = road.tap(QStringLiteral("dev_exchange_logs_stats")); !r)
                              return r;
                          if (auto r = road.tap(QStringLiteral("dev_exchange_log_1")); !r)
                              return r;
                          return road.waitFor(QStringLiteral("dev_exchange_log_1_request"));
                      }));
    EXPECT_TRUE(visit("/dev/socket_health_logs", "dev_socket_health_logs_page", "dev_04_socket_health_logs",
                      [&] { return road.waitFor(QStringLiteral("dev_socket_health_list")); }));
    EXPECT_TRUE(visit(
        "/dev/background_sync_logs", "dev_background_sync_logs_page", "dev_05_background_sync_logs",
        [&]() -> ::testing::AssertionResult {
            // No native side for the channel on this desktop: its failure and a retry.
            if (auto r = road.waitFor(QStringLiteral("dev_background_sync_logs_error_load")); !r)
                return r;
            return road.labelText(QStringLiteral("dev_background_sync_logs_error")).startsWith("Error: ")
                       ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "no error line";
        }));
    EXPECT_TRUE(
        visit("/dev/qr_tools", "dev_qr_tools_page", "dev_06_qr_tools", [&]() -> ::testing::AssertionResult {
            if (auto r = road.type(QStringLiteral("dev_qr_tools_input"), kUrPart); !r)
                return r;
            return road.waitFor(QStringLiteral("dev_json_item_result"));
        }));
    EXPECT_TRUE(visit("/dev/monero_call_profiler", "dev_monero_call_profiler_page", "dev_07_call_profiler",
                      [&] { return road.waitFor(QStringLiteral("dev_profiler_card_MONERO_Wallet_init")); }));
    EXPECT_TRUE(visit("/dev/monero_wallet_cache_debug", "dev_json_explorer_page", "dev_08_wallet_cache",
                      [&] { return road.waitFor(QStringLiteral("dev_json_item_qova:unspent")); }));

    // The secure store only after the PIN: the wallet's password entry shown decoded.
    road.navigator()->pushNamed(QStringLiteral("/dev/secure_preferences"));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    EXPECT_EQ(road.find(QStringLiteral("dev_secure_preferences_page")), nullptr);
    road.shoot(QStringLiteral("dev_09_secure_preferences_pin"));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitFor(QStringLiteral("dev_secure_preferences_page")));
    ASSERT_TRUE(
        road.waitFor(QStringLiteral("dev_secure_preferences_row_MONERO_WALLET_PASSWORD_") + name.toUpper()));
    EXPECT_TRUE(showsText(road, QStringLiteral("Decoded: ")));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("dev_10_secure_preferences"));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));

    // The Monero background-sync test only after the PIN; its refresh fills the cells.
    road.navigator()->pushNamed(QStringLiteral("/dev/monero_background_sync"));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitFor(QStringLiteral("dev_monero_background_sync_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("dev_monero_refresh")));
    EXPECT_TRUE(test::waitUntil(
        [&] { return showsText(road, currentWallet()->walletAddresses().primaryAddress().left(12)); },
        10000));
    EXPECT_TRUE(pageChecks());
    road.shoot(QStringLiteral("dev_11_monero_background_sync"));
    // The wallet library of this build refuses background sync: the failure reaches the global handler.
    ASSERT_TRUE(road.tap(QStringLiteral("dev_monero_bg_enable")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("error_report_alert"), 90000));
    road.shoot(QStringLiteral("dev_12_monero_background_sync_refused"));
    ASSERT_TRUE(road.tap(QStringLiteral("error_report_do_not_send_button")));
    EXPECT_TRUE(test::waitUntil([&] { return showsText(road, QStringLiteral("Disabled")); }));
    ASSERT_TRUE(road.tap(QStringLiteral("back_button")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
}

} // namespace
} // namespace qv
