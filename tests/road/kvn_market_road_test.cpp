// The dashboard's KVN tab through the running application, over a new Bitcoin wallet (the Electrum fake
// on loopback) with the market data served by the loopback market fake: the tab's entry opens the tab,
// which shows the price, the chart and the pool's trades it asked for, and stops asking when left.

#include "corvane/corvane_config.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/kvn_market_page.h"
#include "ui/new/home/new_dashboard.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "app_road.h"
#include "electrum/fake_electrum_server.h"
#include "kvn_market/kvn_market_server.h"
#include "road_create_pages.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;
using test::KvnMarketServer;

const QString kPin = QStringLiteral("2580");

class KvnMarketRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }
    void SetUp() override {
        before = CorvaneConfig::current();
        test::FakeHttpServer::trustInThisProcess(test::loopbackCertificate().certificate);
        CorvaneConfig config = before;
        config.kvnToken = test::kKvnToken;
        config.wbnbToken = test::kWbnbToken;
        config.pair = test::kKvnPair;
        config.marketDataHost = market.host();
        config.explorerHost = QStringLiteral("explorer.test");
        CorvaneConfig::replace(config);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        market.candleSeconds = 900;
        market.lastCandle = now - now % 900 - 900;
        market.firstCandle = market.lastCandle - 2 * 86400;
        market.pairs.body = KvnMarketServer::pairsBody({KvnMarketServer::pair(0.0123456, 50000)});
        market.trades.body = KvnMarketServer::tradesBody({KvnMarketServer::trade(
            QStringLiteral("bsc_1"), true,
            QDateTime::currentDateTimeUtc().addSecs(-300).toString(Qt::ISODate), 1234.5, 0.0123456)});
    }
    void TearDown() override { CorvaneConfig::replace(before); }

    CorvaneConfig before;
    KvnMarketServer market;
    test::FakeElectrumServer electrum;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), electrum.port())};
};

TEST_F(KvnMarketRoadTest, TheKvnEntryOpensTheMarketTabWithItsData) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_TRUE(road.tap(WelcomePage::createButtonKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_type_page")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_type_bitcoin_button_key")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_wallet_page")));
    ASSERT_TRUE(
        road.type(QStringLiteral("new_wallet_page_wallet_name_textformfield_key"), QStringLiteral("Road")));
    ASSERT_TRUE(road.tap(QStringLiteral("new_wallet_page_confirm_button_key")));
    ASSERT_NO_FATAL_FAILURE(test::showAndVerifyPhrase(road, QString()));
    ASSERT_TRUE(road.waitForRoute(QStringLiteral("/dashboard")));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("new_dashboard_page_key")));
    // Nothing is asked while the tab is not selected.
    EXPECT_EQ(market.countFor(QStringLiteral("/trades")), 0);

    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_apps_action_button_key")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("kvn_market_page")));
    auto* page = road.find<KvnMarketPage>(QStringLiteral("kvn_market_page"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->active());
    ASSERT_TRUE(test::waitUntil([&] {
        return road.labelText(QStringLiteral("kvn-market-price")) == QStringLiteral("$0.0123456") &&
               !page->refreshing() && !page->historyLoading();
    }));
    ASSERT_TRUE(road.waitFor(QStringLiteral("kvn-trade-bsc_1")));
    EXPECT_TRUE(page->history().has_value());
    EXPECT_TRUE(road.find(QStringLiteral("kvn-share-chart"))->isEnabled());
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.nothingUnderTheBar());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("kvn_market_01_tab"));

    // The entry card ends the tab.
    EXPECT_NE(page->findChild<QWidget*>(CorvaneEntry::cardKey()), nullptr);

    // Buy goes through the DEX tab, which leaves the market tab and stops its timer; with a Bitcoin
    // wallet the entry asks for an EVM wallet.
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("kvn_market_scroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(road.find(QStringLiteral("kvn-buy")));
    ASSERT_TRUE(road.tap(QStringLiteral("kvn-buy")));
    ASSERT_TRUE(road.waitFor(CorvaneEntry::evmDialogKey()));
    auto* dashboard = road.find<newui::NewDashboard>(newui::NewDashboard::key());
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->selectedTab(), main_tab::dex);
    EXPECT_FALSE(page->active());
    EXPECT_FALSE(page->timerRunning());
    road.shoot(QStringLiteral("kvn_market_02_buy_asks_for_an_evm_wallet"));
    ASSERT_TRUE(road.tap(CorvaneEntry::evmDialogKey()));
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(CorvaneEntry::evmDialogKey()); }));

    // Back on the tab it refreshes at once; the home tab stops it again.
    const int trades = market.countFor(QStringLiteral("/trades"));
    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_apps_action_button_key")));
    ASSERT_TRUE(test::waitUntil(
        [&] { return page->active() && market.countFor(QStringLiteral("/trades")) == trades + 1; }));
    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_home_action_button_key")));
    ASSERT_TRUE(test::waitUntil([&] { return !page->active(); }));
    EXPECT_FALSE(page->timerRunning());
    road.stop();
}

} // namespace
} // namespace qv
