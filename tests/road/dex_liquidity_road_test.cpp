// The DEX tab's liquidity pages through the running application, on a BNB Smart Chain wallet whose node is
// a local ganache of chain 56. Easy LP: BNB alone into the KVN/WBNB pool through the zap, then a quarter of
// the wallet's LP taken out again, each step through the page's review, the PIN and the wallet's send
// dialog, mined on the node. Range sell (its backend a loopback fake with an empty book), then its legacy
// button: the range positions page imports a position minted to the wallet on the node, shows its card,
// and "Withdraw both" approves the NFT and withdraws.

#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "ui/classic/auth/welcome_pages.h"
#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/dex_liquidity_page.h"
#include "ui/classic/corvane/dex_page.h"
#include "ui/classic/corvane/dex_range_orders_page.h"
#include "ui/classic/corvane/dex_range_page.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "corvane_dex/corvane_dex_backend.h"
#include "evm_fixtures.h"
#include "programme_test_chain.h"
#include "qstring_printer.h"
#include "range_test_contracts.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include "corvane/corvane_amounts.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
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

// The backend's configuration answer for the range sell page of that configuration.
QByteArray rangeSellConfiguration(const CorvaneConfig& config) {
    const QJsonObject answer{{QStringLiteral("chainId"), 56},
                             {QStringLiteral("kvn"), config.kvnToken},
                             {QStringLiteral("wbnb"), config.wbnbToken},
                             {QStringLiteral("contracts"),
                              QJsonObject{{QStringLiteral("limitOrders"), config.wbnbOrderContract}}},
                             {QStringLiteral("rangeOrdersEnabled"), true},
                             {QStringLiteral("rangeMode"), QStringLiteral("wallet-limit-orders")}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

class DexLiquidityRoadTest : public ::testing::Test {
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
        // The wallet's node check reads the chain's USDC: a fixture token stands at its address.
        chain.node.rpc(QStringLiteral("evm_setAccountCode"),
                       {evmchain::EVMChainWallet::usdcContractAddress(56), test::fixtureTokenCode()});
    }
    void TearDown() override { CorvaneConfig::replace(configBefore); }

    // The programme's market, with the page's contracts set by the test.
    CorvaneConfig marketConfig() const {
        CorvaneConfig config;
        config.programme = contracts.programme;
        config.kvnToken = contracts.kvn;
        config.usdtToken = contracts.usdt;
        config.wbnbToken = contracts.wbnb;
        config.router = contracts.router;
        config.pair = contracts.pair;
        return config;
    }
    // A BSC wallet through the create pages, on the node, holding 2 BNB once it has read them; on the
    // dashboard's DEX tab. Answers the wallet's address.
    QString walletOnTheDexTab() {
        EXPECT_TRUE(road.start());
        EXPECT_TRUE(road.setUpPin(kPin));
        EXPECT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
        EXPECT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
            road, QStringLiteral("new_wallet_type_bsc_button_key"), QStringLiteral("Pool"), QString(), chain.node.port()));
        const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
        if (!wallet) {
            ADD_FAILURE() << "no wallet";
            return {};
        }
        const QString address = wallet->walletAddresses().address();
        chain.node.receipt(chain.helperSend(address, QStringLiteral("0x"), QStringLiteral("0x1bc16d674ec80000")));
        EXPECT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("2 BNB")); }, 60000))
            << road.assetLines().join(u'|').toStdString();
        EXPECT_TRUE(road.tap(QStringLiteral("dashboard_page_dex_action_button_key")));
        EXPECT_TRUE(road.waitFor(QStringLiteral("dex_page")));
        return address;
    }
    // The page of the visit on top once it is shown.
    template <class Page> Page* visitPage() const {
        Page* found = nullptr;
        test::waitUntil([&] {
            found = road.page() ? road.page()->findChild<Page*>() : nullptr;
            return found && found->isVisible();
        }, 30000);
        return found;
    }
    // Scrolls the widget of that name into its scroll area's view.
    ::testing::AssertionResult bringIntoView(const QString& key) const {
        if (!test::waitUntil([&] { return road.find(key) != nullptr; }))
            return ::testing::AssertionFailure() << key.toStdString() << " not shown";
        QWidget* target = road.find(key);
        for (QWidget* up = target->parentWidget(); up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(target);
                break;
            }
        return ::testing::AssertionSuccess();
    }
    // Scrolls the scroll area holding the widget of that name back to its top.
    ::testing::AssertionResult scrollToTop(const QString& key) const {
        QWidget* target = road.find(key);
        for (QWidget* up = target ? target->parentWidget() : nullptr; up; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->verticalScrollBar()->setValue(0);
                return ::testing::AssertionSuccess();
            }
        return ::testing::AssertionFailure() << key.toStdString() << " is in no scroll area";
    }
    ::testing::AssertionResult tapInView(const QString& key) const {
        if (auto shown = bringIntoView(key); !shown)
            return shown;
        return road.tap(key);
    }
    // One transaction of a DEX page: its button, the page's review, the PIN and the wallet's send dialog,
    // until the page is idle again. `shot` names the pictures of the review and the send dialog.
    ::testing::AssertionResult transact(const DexPageBase* page, const QString& key, const QString& shot) const {
        if (auto tapped = tapInView(key); !tapped)
            return tapped;
        if (auto shown = road.waitFor(DexPageBase::dialogConfirmKey()); !shown)
            return shown << " (no review: " << page->state().error().get().value_or(QString()).toStdString() << ")";
        if (!shot.isEmpty())
            road.shoot(shot + QStringLiteral("_review"));
        if (auto confirmed = road.tap(DexPageBase::dialogConfirmKey()); !confirmed)
            return confirmed;
        if (auto asked = road.waitForPage(QStringLiteral("auth_page")); !asked)
            return asked;
        if (auto entered = road.enterPin(kPin); !entered)
            return entered;
        if (auto dialog = road.waitFor(CorvaneEntry::sendKey()); !dialog)
            return dialog << " (" << page->state().error().get().value_or(QStringLiteral("no error")).toStdString()
                          << ")";
        if (!shot.isEmpty())
            road.shoot(shot + QStringLiteral("_send"));
        if (auto sent = road.tap(CorvaneEntry::sendKey()); !sent)
            return sent;
        if (!test::waitUntil([&] { return page->state().idle() && !page->state().pending().get(); }, 60000))
            return ::testing::AssertionFailure() << "the page stayed busy";
        if (const auto error = page->state().error().get())
            return ::testing::AssertionFailure() << error->toStdString();
        return ::testing::AssertionSuccess();
    }
    BigInt tokenBalance(const QString& token, const QString& holder) {
        return parseHexQuantity(chain.node.rpc(
            QStringLiteral("eth_call"),
            {QJsonObject{{QStringLiteral("to"), token},
                         {QStringLiteral("data"), test::abiCall("balanceOf(address)", {test::addressValue(holder)})}},
             QStringLiteral("latest")}));
    }

    test::CorvaneChain chain;
    test::ProgrammeContracts contracts{chain};
    CorvaneConfig configBefore;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort())};
};

TEST_F(DexLiquidityRoadTest, EasyLpDepositsBnbAndWithdrawsAQuarter) {
    CorvaneConfig config = marketConfig();
    config.zap = chain
                     .deploy("CorvaneZap", test::words({test::addressValue(contracts.kvn), test::addressValue(contracts.wbnb),
                                                        test::addressValue(contracts.pair),
                                                        test::addressValue(contracts.router)},
                                                       "(address,address,address,address)"))
                     .toLower();
    CorvaneConfig::replace(config);
    const QString address = walletOnTheDexTab();
    ASSERT_FALSE(address.isEmpty());
    ASSERT_FALSE(HasFailure());

    ASSERT_TRUE(tapInView(DexPage::liquidityKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    DexLiquidityPage* page = visitPage<DexLiquidityPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !page->state().loading().get(); }, 30000));
    EXPECT_EQ(page->state().error().get(), std::nullopt) << page->state().error().get().value_or(QString()).toStdString();
    ASSERT_TRUE(page->position());
    EXPECT_EQ(page->mode(), QStringLiteral("BNB"));
    EXPECT_FALSE(road.find(DexLiquidityPage::kvnKey())) << "BNB mode shows only the BNB field";
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("dex_liquidity_road_01_bnb_mode"));

    // 0.5 BNB in: one transaction, no approval; the position panel shows the LP the wallet now holds.
    ASSERT_TRUE(road.type(DexLiquidityPage::bnbKey(), QStringLiteral("0.5")));
    ASSERT_TRUE(transact(page, DexLiquidityPage::addKey(), QStringLiteral("dex_liquidity_road_02_deposit")));
    const BigInt lp = tokenBalance(contracts.pair, address);
    EXPECT_GT(lp, 0);
    ASSERT_TRUE(test::waitUntil([&] { return page->position() && page->position()->lpBalance == lp; }, 30000));
    ASSERT_TRUE(road.waitFor(DexLiquidityPage::removeKey()));
    EXPECT_EQ(road.labelText(DexLiquidityPage::lpKey()), units(lp, 18, 10) + QStringLiteral(" LP"))
        << road.labelText(DexLiquidityPage::lpKey()).toStdString();
    EXPECT_TRUE(road.noSidewaysOverflow());
    ASSERT_TRUE(bringIntoView(DexLiquidityPage::removeKey()));
    road.shoot(QStringLiteral("dex_liquidity_road_03_position"));

    // 25 %: the LP approval, then the withdrawal, which pays KVN into the wallet.
    ASSERT_TRUE(tapInView(DexLiquidityPage::shareKey(25)));
    EXPECT_EQ(page->findChild<QLineEdit*>(DexLiquidityPage::withdrawKey())->text(), QStringLiteral("25"));
    const BigInt quarter = lp * 25 / 100;
    ASSERT_TRUE(transact(page, DexLiquidityPage::removeKey(), QString()));
    const BigInt kvnBefore = tokenBalance(contracts.kvn, address);
    ASSERT_TRUE(transact(page, DexLiquidityPage::removeKey(), QStringLiteral("dex_liquidity_road_04_withdraw")));
    EXPECT_EQ(tokenBalance(contracts.pair, address), lp - quarter);
    EXPECT_GT(tokenBalance(contracts.kvn, address), kvnBefore);
    ASSERT_TRUE(test::waitUntil([&] { return page->position() && page->position()->lpBalance == lp - quarter; },
                                30000));
    ASSERT_TRUE(bringIntoView(DexLiquidityPage::removeKey()));
    road.shoot(QStringLiteral("dex_liquidity_road_05_withdrawn"));
    road.stop();
}

TEST_F(DexLiquidityRoadTest, TheLegacyRangePageWithdrawsBothFromAMintedPosition) {
    test::RangeContracts range(chain);
    CorvaneConfig config = range.config();
    config.programme = contracts.programme;
    config.usdtToken = contracts.usdt;
    config.router = contracts.router;
    config.pair = contracts.pair;
    config.wbnbOrderContract =
        chain
            .deploy("CorvaneOrders", test::words({test::addressValue(range.kvn), test::addressValue(range.wbnb),
                                                  test::addressValue(contracts.router), qvcommon::abi::Value::integer(30)},
                                                 "(address,address,address,uint16)"))
            .toLower();
    // Range sell's reads: its configuration, the market and a book without orders.
    test::CorvaneDexBackend backend;
    backend.script(QStringLiteral("/api/corvane/config"),
                   test::CorvaneDexBackend::Answer::of(200, rangeSellConfiguration(config)));
    backend.script(QStringLiteral("/api/ticker"),
                   test::CorvaneDexBackend::Answer::of(
                       200, R"({"stale":false,"price":"0.0001","minOrderQuote":"1000000000000"})"));
    backend.script(QStringLiteral("/api/orders"),
                   test::CorvaneDexBackend::Answer::of(200, R"({"open":[],"history":[]})"));
    config.backendHost = backend.host();
    CorvaneConfig::replace(config);
    const QString address = walletOnTheDexTab();
    ASSERT_FALSE(address.isEmpty());
    ASSERT_FALSE(HasFailure());
    const BigInt nft = range.mint(address, -100, 250);
    const QString id = QString::fromStdString(nft.str());

    ASSERT_TRUE(tapInView(DexPage::rangeKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    DexRangeOrdersPage* orders = visitPage<DexRangeOrdersPage>();
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !orders->state().loading().get(); }, 30000));
    EXPECT_EQ(orders->state().error().get(), std::nullopt)
        << orders->state().error().get().value_or(QString()).toStdString();
    road.shoot(QStringLiteral("dex_liquidity_road_06_range_sell"));
    ASSERT_TRUE(tapInView(DexRangeOrdersPage::legacyKey()));
    DexRangePage* page = visitPage<DexRangePage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !page->state().loading().get(); }, 30000));
    EXPECT_EQ(page->state().error().get(), std::nullopt) << page->state().error().get().value_or(QString()).toStdString();
    EXPECT_TRUE(road.waitFor(DexRangePage::emptyKey()));

    // The id typed and imported: its card.
    ASSERT_TRUE(road.type(DexRangePage::nftIdKey(), id));
    ASSERT_TRUE(tapInView(DexRangePage::importKey()));
    ASSERT_TRUE(road.waitFor(DexRangePage::cardKey(id)));
    EXPECT_EQ(page->state().error().get(), std::nullopt) << page->state().error().get().value_or(QString()).toStdString();
    ASSERT_EQ(page->positions().size(), 1);
    const RangePosition read = page->positions().front();
    EXPECT_GT(read.kvnAmount, 0);
    EXPECT_GT(read.bnbAmount, 0);
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    ASSERT_TRUE(bringIntoView(DexRangePage::withdrawKey(id)));
    road.shoot(QStringLiteral("dex_liquidity_road_07_range_card"));

    // "Withdraw both": the NFT approval, then the withdrawal paying both assets.
    range.fundPayout(read.kvnAmount, read.bnbAmount);
    ASSERT_TRUE(transact(page, DexRangePage::withdrawKey(id), QStringLiteral("dex_liquidity_road_08_range_approve")));
    ASSERT_TRUE(test::waitUntil([&] {
        return page->positions().size() == 1 && page->positions().front().approved == range.exit.toLower();
    }, 30000));
    const BigInt kvnBefore = range.balance(range.kvn, address);
    ASSERT_TRUE(transact(page, DexRangePage::withdrawKey(id), QStringLiteral("dex_liquidity_road_09_range_withdraw")));
    EXPECT_EQ(range.balance(range.kvn, address) - kvnBefore, read.kvnAmount);
    ASSERT_TRUE(test::waitUntil([&] { return page->unavailable() == QStringList{id}; }, 30000));
    EXPECT_TRUE(road.waitFor(DexRangePage::historyKey()));
    ASSERT_TRUE(scrollToTop(DexRangePage::importKey()));
    road.shoot(QStringLiteral("dex_liquidity_road_10_range_withdrawn"));
    road.stop();
}

} // namespace
} // namespace qv
