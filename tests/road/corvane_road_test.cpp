// The product's entry through the running application, by object name, on a BNB Smart Chain wallet whose
// node is a local ganache of chain 56: the home tab shows the Corvane card after the action row, and a
// press on it opens a visit for the wallet on that chain; its programme page is not there yet, so the
// visit shows that page's no-route page. The balance card's Buy pill opens the swap page in a visit.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/corvane/kvn_swap_page.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "ganache_node.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

const QString kPin = QStringLiteral("2580");

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class CorvaneRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool registered = [] {
            registerEvmProxy();
            registerBitcoinFamilyProxies();
            return true;
        }();
        (void)registered;
    }
    static test::GanacheNode::Options nodeOptions() {
        test::GanacheNode::Options options;
        options.chainId = 56;
        return options;
    }

    test::GanacheNode ganache{nodeOptions()};
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort(),
                                          {{WalletType::bsc, ganache.port()}})};
};

TEST_F(CorvaneRoadTest, TheHomeCardOpensAVisitOnBnbSmartChain) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bsc_button_key"), QStringLiteral("Chain"), QString()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_entry_card")));
    auto* title = road.find<QLabel>(QStringLiteral("corvane_entry_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Corvane"));
    EXPECT_EQ(road.find<QLabel>(QStringLiteral("corvane_entry_subtitle"))->text(),
              QStringLiteral("Deposits, yield and your network"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.imagesFound());
    road.shoot(QStringLiteral("corvane_01_home_entry_card"));

    ASSERT_TRUE(road.tap(QStringLiteral("corvane_entry_card")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    EXPECT_TRUE(test::waitUntil([&] {
        for (QLabel* label : road.page()->window()->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QStringLiteral("No route defined for CorvanePage"))
                return true;
        return false;
    }));
    road.shoot(QStringLiteral("corvane_02_visit_programme_no_route"));

    // The balance card's Buy pill: the dashboard's DEX tab, then a visit on the swap page for buying.
    const int home = road.navigator()->depth() - 1;
    road.navigator()->pop();
    ASSERT_TRUE(test::waitUntil([&] { return road.navigator()->depth() == home; }));
    ASSERT_TRUE(road.tap(QStringLiteral("balance_card_action_buy")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    KvnSwapPage* swap = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        swap = road.page() ? road.page()->findChild<KvnSwapPage*>() : nullptr;
        return swap && swap->isVisible();
    }));
    EXPECT_EQ(swap->title(), QStringLiteral("Buy KVN"));
    road.shoot(QStringLiteral("corvane_03_buy_pill_swap"));
    // Its back button leaves the visit.
    ASSERT_TRUE(road.tap(QStringLiteral("kvn_swap_back")));
    EXPECT_TRUE(test::waitUntil([&] { return road.navigator()->depth() == home; }));
}

} // namespace
} // namespace qv
