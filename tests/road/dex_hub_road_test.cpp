// The dashboard's DEX tab through the running application, on a BNB Smart Chain wallet whose node is a
// local ganache of chain 56: the tab's entry shows the hub, whose Sell in TWAP mode opens a visit on the
// TWAP page, whose orders row on the WBNB market, with the wrap hint below it, opens the limit page, and
// whose Wrap / Unwrap BNB wraps the wallet's BNB through the PIN and the wallet's send dialog.

#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "ui/classic/auth/welcome_pages.h"
#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/dex_limit_page.h"
#include "ui/classic/corvane/dex_page.h"
#include "ui/classic/corvane/dex_twap_page.h"
#include "ui/classic/corvane/dex_wrap_page.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "evm_fixtures.h"
#include "programme_test_chain.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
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

class DexHubRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool registered = [] {
            registerEvmProxy();
            registerBitcoinFamilyProxies();
            return true;
        }();
        (void)registered;
    }
    void SetUp() override {
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = contracts.programme;
        config.kvnToken = contracts.kvn;
        config.usdtToken = contracts.usdt;
        config.wbnbToken = contracts.wbnb;
        config.router = contracts.router;
        config.pair = contracts.pair;
        CorvaneConfig::replace(config);
        // The wallet's node check reads the chain's USDC: a fixture token stands at its address.
        chain.node.rpc(QStringLiteral("evm_setAccountCode"),
                       {evmchain::EVMChainWallet::usdcContractAddress(56), test::fixtureTokenCode()});
    }
    void TearDown() override { CorvaneConfig::replace(configBefore); }
    // The page of the visit on top once it is shown.
    template <class Page> Page* visitPage() const {
        Page* found = nullptr;
        test::waitUntil([&] {
            found = road.page() ? road.page()->findChild<Page*>() : nullptr;
            return found && found->isVisible();
        }, 30000);
        return found;
    }
    bool tapOnTab(const QString& key) {
        auto* scroll = road.find<QScrollArea>(QStringLiteral("dex_scroll"));
        if (QWidget* target = road.find(key); scroll && target)
            scroll->ensureWidgetVisible(target);
        return road.tap(key);
    }
    // Leaves the visit for the dashboard.
    void leaveVisit(int home) {
        road.navigator()->pop();
        ASSERT_TRUE(test::waitUntil([&] { return road.navigator()->depth() == home; }));
    }

    test::CorvaneChain chain;
    test::ProgrammeContracts contracts{chain};
    CorvaneConfig configBefore;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort())};
};

TEST_F(DexHubRoadTest, TheDexTabOpensTheChosenTradingPages) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bsc_button_key"), QStringLiteral("Hub"), QString(), chain.node.port()));
    // 1 BNB for the wrap below, once the wallet has read it from its node.
    const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
    ASSERT_NE(wallet, nullptr);
    const QString address = wallet->walletAddresses().address();
    chain.node.receipt(chain.helperSend(address, QStringLiteral("0x"), QStringLiteral("0xde0b6b3a7640000")));
    ASSERT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("1 BNB")); }, 60000))
        << road.assetLines().join(u'|').toStdString() << " " << wallet->syncStatus.get()->toString().toStdString();

    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_dex_action_button_key")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("dex_page")));
    auto* hub = road.find<DexPage>(QStringLiteral("dex_page"));
    ASSERT_NE(hub, nullptr);
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.nothingUnderTheBar());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("dex_hub_01_usdt_swap"));
    const int home = road.navigator()->depth();

    // TWAP, then Sell: the TWAP page of a visit, for selling.
    ASSERT_TRUE(tapOnTab(DexPage::modeKey(DexPage::Mode::twap)));
    ASSERT_TRUE(tapOnTab(DexPage::sellKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    ASSERT_NE(visitPage<DexTwapPage>(), nullptr);
    road.shoot(QStringLiteral("dex_hub_02_twap_sell"));
    ASSERT_NO_FATAL_FAILURE(leaveVisit(home));

    // The WBNB market: the wrap hint ends the tab, and the orders row opens the limit page.
    auto* market = road.find<QComboBox>(DexPage::marketKey());
    ASSERT_NE(market, nullptr);
    market->setCurrentIndex(1);
    emit market->activated(1);
    ASSERT_TRUE(road.waitFor(DexPage::hintKey()));
    EXPECT_EQ(hub->market(), DexMarket::wbnb);
    EXPECT_EQ(hub->mode(), DexPage::Mode::twap);
    EXPECT_TRUE(road.noSidewaysOverflow());
    road.shoot(QStringLiteral("dex_hub_03_wbnb_twap"));
    ASSERT_TRUE(tapOnTab(DexPage::ordersKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    ASSERT_NE(visitPage<DexLimitPage>(), nullptr);
    road.shoot(QStringLiteral("dex_hub_04_orders_limit"));
    ASSERT_NO_FATAL_FAILURE(leaveVisit(home));

    // Wrap / Unwrap BNB: 0.5 BNB of the wallet's own wrapped after the page's review, the PIN and the
    // wallet's send dialog, mined on the node.
    ASSERT_TRUE(tapOnTab(DexPage::wrapKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    DexWrapPage* wrap = visitPage<DexWrapPage>();
    ASSERT_NE(wrap, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !wrap->state().loading().get(); }, 30000));
    EXPECT_EQ(wrap->state().error().get(), std::nullopt) << wrap->state().error().get().value_or(QString()).toStdString();
    ASSERT_TRUE(road.type(DexWrapPage::amountKey(), QStringLiteral("0.5")));
    ASSERT_TRUE(road.tap(DexWrapPage::wrapKey()));
    ASSERT_TRUE(road.waitFor(DexPageBase::dialogConfirmKey()));
    road.shoot(QStringLiteral("dex_hub_05_wrap_review"));
    ASSERT_TRUE(road.tap(DexPageBase::dialogConfirmKey()));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("auth_page")));
    ASSERT_TRUE(road.enterPin(kPin));
    ASSERT_TRUE(road.waitFor(CorvaneEntry::sendKey()))
        << (wrap ? wrap->state().error().get().value_or(QStringLiteral("no error")).toStdString() : "page gone");
    road.shoot(QStringLiteral("dex_hub_06_wrap_send_dialog"));
    ASSERT_TRUE(road.tap(CorvaneEntry::sendKey()));
    ASSERT_TRUE(test::waitUntil([&] { return wrap && !wrap->state().busy().get(); }, 60000));
    EXPECT_EQ(wrap->state().error().get(), std::nullopt) << wrap->state().error().get().value_or(QString()).toStdString();
    const QString holder = address.mid(2).toLower().rightJustified(64, u'0');
    const QJsonObject call{{QStringLiteral("to"), contracts.wbnb},
                           {QStringLiteral("data"), QStringLiteral("0x70a08231") + holder}};
    EXPECT_EQ(chain.node.rpc(QStringLiteral("eth_call"), {call, QStringLiteral("latest")}).toString(),
              QStringLiteral("0x") + QStringLiteral("6f05b59d3b20000").rightJustified(64, u'0'))
        << "0.5 WBNB held";
    road.shoot(QStringLiteral("dex_hub_07_wrap_mined"));
    ASSERT_NO_FATAL_FAILURE(leaveVisit(home));
    road.stop();
}

} // namespace
} // namespace qv
