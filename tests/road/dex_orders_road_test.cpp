// The DEX tab's order pages through the running application, on a BNB Smart Chain wallet made through the
// create pages whose node is a local ganache of chain 56 with the order and TWAP contracts, and the DEX
// backend being the loopback stateful books: a limit sell approved, signed and placed through the page's
// reviews, the PIN and the wallet's send dialog, filled by the book's keeper, and another cancelled; a
// TWAP buy schedule quoted, signed, listed under the user's schedules and completed by the keeper's two
// slices; a range sell's levels signed and accepted by the book. Every press is a click or key on the shown widgets.

#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "ui/classic/auth/welcome_pages.h"
#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/dex_limit_page.h"
#include "ui/classic/corvane/dex_page.h"
#include "ui/classic/corvane/dex_page_base.h"
#include "ui/classic/corvane/dex_range_orders_page.h"
#include "ui/classic/corvane/dex_twap_page.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "corvane_dex/corvane_dex_order_book.h"
#include "corvane_dex/corvane_dex_twap_book.h"
#include "evm_fixtures.h"
#include "programme_test_chain.h"
#include "road_create_pages.h"
#include "test_certificate.h"
#include "wait_until.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::AppRoad;
using test::addressArg;
using test::amountArg;
using test::dollars;
using test::encodedWords;

const QString kPin = QStringLiteral("2580");

// The dialog a shown control belongs to.
QWidget* dialogOf(QWidget* control) {
    QWidget* w = control;
    while (w && !qobject_cast<QDialog*>(w))
        w = w->parentWidget();
    return w ? w : control->window();
}

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class DexOrdersRoadTest : public ::testing::Test {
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
        test::FakeHttpServer::trustInThisProcess(test::loopbackCertificate().certificate);
        const auto orders = [&](const QString& quote) {
            return chain.deploy("CorvaneOrders", encodedWords({addressArg(contracts.kvn), addressArg(quote),
                                                                addressArg(contracts.router), amountArg(10)},
                                                               "(address,address,address,uint16)"))
                .toLower();
        };
        usdtOrders = orders(contracts.usdt);
        wbnbOrders = orders(contracts.wbnb);
        const auto twap = [&] {
            const QString made =
                chain
                    .deploy("CorvaneTwap", encodedWords({addressArg(contracts.kvn), addressArg(contracts.wbnb),
                                                         addressArg(contracts.pair), addressArg(contracts.router),
                                                         addressArg(chain.helper), addressArg(contracts.usdt)},
                                                        "(address,address,address,address,address,address)"))
                    .toLower();
            contracts.send(made, "setQuote(uint256,uint256,uint16)",
                           {amountArg(BigInt("1000000000000000000000000")), amountArg(0), amountArg(30)});
            return made;
        };
        usdtTwap = twap();
        wbnbTwap = twap();
        // The keeper pays the makers' minimums through both order contracts.
        for (const QString& token : {contracts.kvn, contracts.usdt, contracts.wbnb}) {
            if (token != contracts.wbnb)
                contracts.send(token, "mint(address,uint256)", {addressArg(chain.helper), amountArg(dollars(1000))});
            for (const QString& contract : {usdtOrders, wbnbOrders})
                contracts.send(token, "approve(address,uint256)", {addressArg(contract), amountArg(dollars(1000))});
        }

        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = contracts.programme;
        config.kvnToken = contracts.kvn;
        config.usdtToken = contracts.usdt;
        config.wbnbToken = contracts.wbnb;
        config.router = contracts.router;
        config.pair = contracts.pair;
        config.usdtOrderContract = usdtOrders;
        config.wbnbOrderContract = wbnbOrders;
        config.usdtTwapContract = usdtTwap;
        config.wbnbTwapContract = wbnbTwap;
        CorvaneConfig::replace(config);
        // The wallet's node check reads the chain's USDC: a fixture token stands at its address.
        chain.node.rpc(QStringLiteral("evm_setAccountCode"),
                       {evmchain::EVMChainWallet::usdcContractAddress(56), test::fixtureTokenCode()});
    }
    void TearDown() override { CorvaneConfig::replace(configBefore); }

    // The DEX backend the running application asks from now on.
    void useBackend(const QString& host) {
        CorvaneConfig config = CorvaneConfig::current();
        config.backendHost = host;
        CorvaneConfig::replace(config);
    }
    // The order book of both markets, tickers at 0.5, no execution gas prepayment.
    std::unique_ptr<test::CorvaneDexOrderBook> orderBook() {
        auto book = std::make_unique<test::CorvaneDexOrderBook>(
            [this](const QString& method, const QJsonArray& params) { return chain.node.rpc(method, params); },
            chain.helper,
            std::map<QString, QString>{{QStringLiteral("kvn-usdt"), usdtOrders}, {QStringLiteral("kvn-wbnb"), wbnbOrders}});
        book->gasPrepay = false;
        for (const char* code : {"kvn-usdt", "kvn-wbnb"})
            book->tickers[QString::fromLatin1(code)] =
                QJsonObject{{QStringLiteral("price"), QStringLiteral("0.5")},
                            {QStringLiteral("stale"), false},
                            {QStringLiteral("minOrderQuote"), QStringLiteral("0")}};
        return book;
    }

    // A new BSC wallet through the create pages on the node, holding 1 BNB and `token`'s 100 units; ends on
    // the dashboard's DEX tab.
    void walletOnTheDexTab(const QString& token) {
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(road.setUpPin(kPin));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
        ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
            road, QStringLiteral("new_wallet_type_bsc_button_key"), QStringLiteral("Orders"), QString(), chain.node.port()));
        const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
        ASSERT_NE(wallet, nullptr);
        address = wallet->walletAddresses().address().toLower();
        contracts.send(token, "mint(address,uint256)", {addressArg(address), amountArg(dollars(100))});
        chain.node.receipt(chain.helperSend(address, QStringLiteral("0x"), QStringLiteral("0xde0b6b3a7640000")));
        ASSERT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("1 BNB")); }, 60000))
            << road.assetLines().join(u'|').toStdString() << " " << wallet->syncStatus.get()->toString().toStdString();
        ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_dex_action_button_key")));
        ASSERT_TRUE(road.waitFor(QStringLiteral("dex_page")));
    }
    bool tapOnTab(const QString& key) {
        auto* scroll = road.find<QScrollArea>(QStringLiteral("dex_scroll"));
        if (QWidget* target = road.find(key); scroll && target)
            scroll->ensureWidgetVisible(target);
        return road.tap(key);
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
    // Brings the control into the visit page's view and taps it.
    bool tapOnPage(QWidget* page, const QString& key) {
        QWidget* target = road.find(key);
        if (target)
            for (auto* scroll : page->findChildren<QScrollArea*>())
                if (scroll->isAncestorOf(target))
                    scroll->ensureWidgetVisible(target);
        return road.tap(key);
    }
    // After a press: answers what the application asks until `done` holds: a review (`confirmKey`) is
    // pictured as "<shot>_review_<n>", walked by Tab and confirmed, the PIN typed on the PIN page, the
    // wallet's send dialog pictured as "<shot>_send_<n>", walked by Tab and sent; the reviews' count is kept
    // in `reviews`.
    ::testing::AssertionResult answerUntil(const std::function<bool()>& done, const QString& confirmKey,
                                           const QString& shot, int* reviews = nullptr) {
        int reviewed = 0, sent = 0;
        for (int step = 0; step < 12; ++step) {
            const auto asked = [&] {
                return road.find(confirmKey) || road.find(CorvaneEntry::sendKey()) ||
                       road.pageName() == QLatin1String("auth_page");
            };
            if (!test::waitUntil([&] { return done() || asked(); }, 90000))
                return ::testing::AssertionFailure() << "nothing asked and not done after step " << step;
            if (done() && !asked()) {
                if (reviews)
                    *reviews = reviewed;
                return ::testing::AssertionSuccess();
            }
            if (road.pageName() == QLatin1String("auth_page")) {
                if (auto ok = road.waitForPage(QStringLiteral("auth_page")); !ok)
                    return ok;
                if (auto ok = road.enterPin(kPin); !ok)
                    return ok;
                if (!test::waitUntil([&] { return road.pageName() != QLatin1String("auth_page"); }))
                    return ::testing::AssertionFailure() << "the PIN page stayed";
            } else if (road.find(CorvaneEntry::sendKey())) {
                road.shoot(shot + QStringLiteral("_send_") + QString::number(++sent));
                EXPECT_TRUE(road.tabReachesEveryInputOf(dialogOf(road.find(CorvaneEntry::sendKey()))));
                if (auto ok = road.tap(CorvaneEntry::sendKey()); !ok)
                    return ok;
                if (!test::waitUntil([&] { return !road.find(CorvaneEntry::sendKey()); }))
                    return ::testing::AssertionFailure() << "the send dialog stayed";
            } else {
                road.shoot(shot + QStringLiteral("_review_") + QString::number(++reviewed));
                EXPECT_TRUE(road.tabReachesEveryInputOf(dialogOf(road.find(confirmKey))));
                if (auto ok = road.tap(confirmKey); !ok)
                    return ok;
                if (!test::waitUntil([&] { return !road.find(confirmKey); }))
                    return ::testing::AssertionFailure() << "the review stayed";
            }
        }
        return ::testing::AssertionFailure() << "still asking after twelve answers";
    }
    BigInt tokenBalance(const QString& token) {
        const QJsonObject call{{QStringLiteral("to"), token},
                               {QStringLiteral("data"), test::abiCall("balanceOf(address)", {addressArg(address)})}};
        return parseHexQuantity(chain.node.rpc(QStringLiteral("eth_call"), {call, QStringLiteral("latest")}));
    }

    test::CorvaneChain chain;
    test::ProgrammeContracts contracts{chain};
    QString usdtOrders, wbnbOrders, usdtTwap, wbnbTwap;
    CorvaneConfig configBefore;
    QString address;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort())};
};

TEST_F(DexOrdersRoadTest, ALimitSellIsApprovedPlacedFilledByTheKeeperAndAnotherCancelled) {
    const std::unique_ptr<test::CorvaneDexOrderBook> book = orderBook();
    useBackend(book->host());
    ASSERT_NO_FATAL_FAILURE(walletOnTheDexTab(contracts.kvn));

    // Limit, then Sell: the limit page of a visit on the USDT market.
    ASSERT_TRUE(tapOnTab(DexPage::modeKey(DexPage::Mode::limit)));
    ASSERT_TRUE(tapOnTab(DexPage::sellKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    DexLimitPage* page = visitPage<DexLimitPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return page->idle(); }, 30000));
    ASSERT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(page->title(), QStringLiteral("Limit · KVN/USDT"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("dex_orders_01_limit"));

    // 10 KVN at 0.5 USDT: the first review asks only the order contract's allowance, sent from the wallet.
    ASSERT_TRUE(road.type(DexLimitPage::amountKey(), QStringLiteral("10")));
    ASSERT_TRUE(road.type(DexLimitPage::priceKey(), QStringLiteral("0.5")));
    ASSERT_TRUE(tapOnPage(page, DexLimitPage::placeKey()));
    const QString confirmed = QStringLiteral("Confirmed. Refresh and review the next step.");
    ASSERT_TRUE(answerUntil([&] { return page->idle() && (page->notice() == confirmed || page->error()); },
                            DexLimitPage::dialogConfirmKey(), QStringLiteral("dex_orders_02_approval")));
    ASSERT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_TRUE(book->posted.isEmpty()) << "the approval came alone";

    // The next review signs the order, and the book keeps it once its contract recovers the wallet.
    ASSERT_TRUE(tapOnPage(page, DexLimitPage::placeKey()));
    ASSERT_TRUE(answerUntil([&] { return page->idle() && (!page->openOrders().isEmpty() || page->error()); },
                            DexLimitPage::dialogConfirmKey(), QStringLiteral("dex_orders_03_order")));
    ASSERT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(page->notice(), std::optional<QString>(QStringLiteral("Order placed")));
    ASSERT_EQ(book->orders[QStringLiteral("kvn-usdt")].size(), 1);
    ASSERT_EQ(page->openOrders().size(), 1);
    const QJsonObject placed = page->openOrders().at(0).toObject();
    const QString filledHash = placed.value(QStringLiteral("orderHash")).toString();
    EXPECT_EQ(placed.value(QStringLiteral("maker")).toString().toLower(), address);
    ASSERT_TRUE(road.waitFor(DexLimitPage::cancelKey(filledHash)));
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(road.find(DexLimitPage::cancelKey(filledHash)));
    EXPECT_TRUE(road.noSidewaysOverflow());
    road.shoot(QStringLiteral("dex_orders_04_open_order"));

    // The keeper fills it: a refresh moves it to the history, and the wallet holds the minimum in USDT.
    const BigInt usdtBefore = tokenBalance(contracts.usdt);
    EXPECT_EQ(book->fillOpen(), 1);
    ASSERT_TRUE(tapOnPage(page, DexLimitPage::refreshKey()));
    ASSERT_TRUE(test::waitUntil([&] { return page->idle() && page->openOrders().isEmpty(); }, 30000));
    ASSERT_EQ(page->orderHistory().size(), 1);
    EXPECT_EQ(page->orderHistory().at(0).toObject().value(QStringLiteral("status")), QStringLiteral("filled"));
    EXPECT_EQ(tokenBalance(contracts.usdt) - usdtBefore,
              BigInt(placed.value(QStringLiteral("minTakerAmount")).toString().toStdString()));
    ASSERT_TRUE(tapOnPage(page, page->orderKey() + QStringLiteral(".history_header")));
    ASSERT_TRUE(tapOnPage(page, page->orderKey() + QStringLiteral(".history.filled_header")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("limit-order-hash-") + filledHash));
    EXPECT_EQ(road.find(DexLimitPage::cancelKey(filledHash)), nullptr) << "a filled order has no cancel";
    road.shoot(QStringLiteral("dex_orders_05_filled"));

    // Another order, cancelled by its own button: the signed cancel and the order's status. The fill used
    // the allowance up, so the first review may approve again.
    ASSERT_TRUE(road.type(DexLimitPage::amountKey(), QStringLiteral("5")));
    ASSERT_TRUE(road.type(DexLimitPage::priceKey(), QStringLiteral("0.6")));
    for (int round = 0; round < 2 && page->openOrders().isEmpty() && !page->error(); ++round) {
        ASSERT_TRUE(tapOnPage(page, DexLimitPage::placeKey()));
        ASSERT_TRUE(answerUntil(
            [&] {
                return page->idle() && (!page->openOrders().isEmpty() || page->error() ||
                                        (round == 0 && page->notice() == confirmed));
            },
            DexLimitPage::dialogConfirmKey(), QStringLiteral("dex_orders_06_second_") + QString::number(round)));
    }
    ASSERT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    ASSERT_EQ(page->openOrders().size(), 1);
    const QString cancelledHash = page->openOrders().at(0).toObject().value(QStringLiteral("orderHash")).toString();
    ASSERT_TRUE(tapOnPage(page, DexLimitPage::cancelKey(cancelledHash)));
    const QString cancelled = QStringLiteral("Order status: cancelled");
    ASSERT_TRUE(answerUntil([&] { return page->idle() && (page->notice() == cancelled || page->error()); },
                            DexLimitPage::dialogConfirmKey(), QStringLiteral("dex_orders_07_cancel")));
    ASSERT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(book->orders[QStringLiteral("kvn-usdt")].at(1).value(QStringLiteral("status")), QStringLiteral("cancelled"))
        << "the book recovered the cancel to the wallet";
    EXPECT_TRUE(page->openOrders().isEmpty());
    EXPECT_EQ(road.labelText(DexLimitPage::noticeKey()), cancelled);
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(road.find(DexLimitPage::noticeKey()));
    road.shoot(QStringLiteral("dex_orders_08_cancelled"));
    road.stop();
}

TEST_F(DexOrdersRoadTest, ATwapBuyIsSignedListedUnderTheSchedulesAndCompletedByTheKeeper) {
    const std::unique_ptr<test::CorvaneDexTwapBook> book = std::make_unique<test::CorvaneDexTwapBook>(
        [this](const QString& method, const QJsonArray& params) { return chain.node.rpc(method, params); },
        chain.helper,
        std::map<QString, QString>{{QStringLiteral("kvn-usdt"), usdtTwap}, {QStringLiteral("kvn-wbnb"), wbnbTwap}},
        [] { return QDateTime::currentSecsSinceEpoch(); });
    // Two slices, so that the keeper completes the schedule below.
    book->maxParts = 2;
    useBackend(book->host());
    ASSERT_NO_FATAL_FAILURE(walletOnTheDexTab(contracts.usdt));

    // TWAP, then Buy: the TWAP page of a visit on the USDT market.
    ASSERT_TRUE(tapOnTab(DexPage::modeKey(DexPage::Mode::twap)));
    ASSERT_TRUE(tapOnTab(DexPage::buyKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    DexTwapPage* page = visitPage<DexTwapPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return page->state().idle(); }, 30000));
    ASSERT_EQ(page->state().error().get(), std::nullopt) << page->state().error().get().value_or(QString()).toStdString();
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("dex_orders_11_twap"));

    // 10 USDT over 24 hours: the first review sends only the allowance, the next shows the quote.
    ASSERT_TRUE(road.type(DexTwapPage::amountKey(), QStringLiteral("10")));
    ASSERT_TRUE(road.type(DexTwapPage::hoursKey(), QStringLiteral("24")));
    ASSERT_TRUE(tapOnPage(page, DexTwapPage::reviewKey()));
    const auto error = [&] { return page->state().error().get(); };
    ASSERT_TRUE(answerUntil([&] { return page->state().idle() && (page->state().notice().get() || error()); },
                            DexPageBase::dialogConfirmKey(), QStringLiteral("dex_orders_12_approval")));
    ASSERT_EQ(error(), std::nullopt) << error().value_or(QString()).toStdString();
    EXPECT_FALSE(page->preview().has_value()) << "the approval came alone";
    ASSERT_TRUE(tapOnPage(page, DexTwapPage::reviewKey()));
    ASSERT_TRUE(answerUntil([&] { return page->state().idle() && (page->preview().has_value() || error()); },
                            DexPageBase::dialogConfirmKey(), QStringLiteral("dex_orders_13_quote")));
    ASSERT_EQ(error(), std::nullopt) << error().value_or(QString()).toStdString();
    ASSERT_TRUE(road.waitFor(DexTwapPage::quoteKey()));
    EXPECT_EQ(road.labelText(DexTwapPage::expectedKey()), QStringLiteral("Expected output: 20 KVN"));
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(road.find(DexTwapPage::signKey()));
    road.shoot(QStringLiteral("dex_orders_14_quoted"));

    // Signing: the book keeps the schedule once the TWAP contract's plan hash recovers to the wallet.
    ASSERT_TRUE(tapOnPage(page, DexTwapPage::signKey()));
    ASSERT_TRUE(answerUntil([&] { return page->state().idle() && (!page->schedules().isEmpty() || error()); },
                            DexPageBase::dialogConfirmKey(), QStringLiteral("dex_orders_15_sign")));
    ASSERT_EQ(error(), std::nullopt) << error().value_or(QString()).toStdString();
    EXPECT_EQ(page->state().notice().get(), std::optional<QString>(QStringLiteral("Schedule submitted.")));
    ASSERT_EQ(book->schedules.size(), 1);
    EXPECT_FALSE(page->savedPlan().has_value());
    ASSERT_EQ(page->schedules().size(), 1);
    EXPECT_TRUE(page->schedules().first().active());
    const QString active = page->orderKey() + QStringLiteral(".Active");
    ASSERT_TRUE(road.waitFor(active));
    ASSERT_TRUE(road.waitFor(DexTwapPage::rowCancelKey(page->schedules().first().hash())));
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(road.find(active));
    EXPECT_TRUE(road.noSidewaysOverflow());
    road.shoot(QStringLiteral("dex_orders_16_schedules"));

    // The keeper runs both slices on the TWAP contract: after a refresh the schedule is a completed one,
    // whose group the keyboard opens.
    const QString hash = page->schedules().first().hash();
    EXPECT_EQ(book->executeSlices(), 1);
    EXPECT_EQ(book->executeSlices(), 1);
    ASSERT_TRUE(tapOnPage(page, DexPageBase::refreshKey()));
    const QString completed = page->orderKey() + QStringLiteral(".Completed");
    ASSERT_TRUE(road.waitFor(completed));
    ASSERT_TRUE(test::waitUntil([&] { return page->state().idle(); }));
    EXPECT_EQ(road.find(active), nullptr);
    ASSERT_TRUE(road.tabTo(completed + QStringLiteral("_header")));
    road.press(Qt::Key_Space);
    ASSERT_TRUE(road.waitFor(QStringLiteral("dex_twap_row_") + hash));
    const QList<QLabel*> rowTexts = road.find(QStringLiteral("dex_twap_row_") + hash)->findChildren<QLabel*>();
    ASSERT_FALSE(rowTexts.isEmpty());
    EXPECT_EQ(rowTexts.first()->text(), QStringLiteral("Buy KVN · Completed"));
    EXPECT_EQ(road.find(DexTwapPage::rowCancelKey(hash)), nullptr) << "a completed schedule has nothing to cancel";
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(road.find(QStringLiteral("dex_twap_row_") + hash));
    road.shoot(QStringLiteral("dex_orders_17_completed"));
    road.stop();
}

TEST_F(DexOrdersRoadTest, ARangeSellSignsEveryLevelAndTheBookAcceptsThem) {
    const std::unique_ptr<test::CorvaneDexOrderBook> book = orderBook();
    // The range page needs the market's least order: 0.000001 WBNB.
    book->tickers[QStringLiteral("kvn-wbnb")].insert(QStringLiteral("price"), QStringLiteral("0.0015"));
    book->tickers[QStringLiteral("kvn-wbnb")].insert(QStringLiteral("minOrderQuote"), QStringLiteral("1000000000000"));
    book->script(QStringLiteral("/api/corvane/config"),
                 test::CorvaneDexBackend::Answer::of(
                     200, QJsonDocument(QJsonObject{{QStringLiteral("chainId"), 56},
                                                    {QStringLiteral("kvn"), contracts.kvn},
                                                    {QStringLiteral("wbnb"), contracts.wbnb},
                                                    {QStringLiteral("contracts"),
                                                     QJsonObject{{QStringLiteral("limitOrders"), wbnbOrders}}},
                                                    {QStringLiteral("rangeOrdersEnabled"), true},
                                                    {QStringLiteral("rangeMode"), QStringLiteral("wallet-limit-orders")}})
                              .toJson(QJsonDocument::Compact)));
    useBackend(book->host());
    ASSERT_NO_FATAL_FAILURE(walletOnTheDexTab(contracts.kvn));

    ASSERT_TRUE(tapOnTab(DexPage::rangeKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    DexRangeOrdersPage* page = visitPage<DexRangeOrdersPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return page->state().idle(); }, 30000));
    const auto error = [&] { return page->state().error().get(); };
    ASSERT_EQ(error(), std::nullopt) << error().value_or(QString()).toStdString();
    EXPECT_EQ(road.labelText(DexRangeOrdersPage::balanceKey()), QStringLiteral("Wallet balance: 100 KVN"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("dex_orders_21_range"));

    // 3 KVN over 3 levels from 0.001 to 0.002 WBNB: the allowance first, then the levels' one review.
    ASSERT_TRUE(road.type(DexRangeOrdersPage::totalKey(), QStringLiteral("3")));
    ASSERT_TRUE(road.type(DexRangeOrdersPage::levelsKey(), QStringLiteral("3")));
    ASSERT_TRUE(road.type(DexRangeOrdersPage::lowerKey(), QStringLiteral("0.001")));
    ASSERT_TRUE(road.type(DexRangeOrdersPage::upperKey(), QStringLiteral("0.002")));
    ASSERT_TRUE(tapOnPage(page, DexRangeOrdersPage::reviewKey()));
    ASSERT_TRUE(answerUntil([&] { return page->state().idle() && (page->state().notice().get() || error()); },
                            DexPageBase::dialogConfirmKey(), QStringLiteral("dex_orders_22_approval")));
    ASSERT_EQ(error(), std::nullopt) << error().value_or(QString()).toStdString();
    EXPECT_TRUE(book->posted.isEmpty()) << "the approval came alone";
    ASSERT_TRUE(tapOnPage(page, DexRangeOrdersPage::reviewKey()));
    int reviews = 0;
    ASSERT_TRUE(answerUntil([&] { return page->state().idle() && (page->status().has_value() || error()); },
                            DexPageBase::dialogConfirmKey(), QStringLiteral("dex_orders_23_levels"), &reviews));
    ASSERT_EQ(error(), std::nullopt) << error().value_or(QString()).toStdString();
    EXPECT_EQ(reviews, 1) << "one review for the whole range";
    EXPECT_EQ(page->status(),
              std::optional<QString>(QStringLiteral("Range orders submitted. See open KVN/WBNB sell orders below.")));
    // The book kept each level once its contract recovered the wallet's signature.
    ASSERT_EQ(book->posted.size(), 3);
    ASSERT_EQ(book->orders[QStringLiteral("kvn-wbnb")].size(), 3);
    for (const QJsonObject& order : book->orders[QStringLiteral("kvn-wbnb")])
        EXPECT_EQ(order.value(QStringLiteral("status")), QStringLiteral("open"));
    ASSERT_EQ(page->openSells().size(), 3);
    ASSERT_TRUE(road.waitFor(DexRangeOrdersPage::sellKey(1)));
    EXPECT_EQ(road.labelText(DexRangeOrdersPage::sellKey(1)),
              QStringLiteral("1 KVN remaining\nNet price ≥ 0.0015 WBNB/KVN"));
    if (auto* scroll = page->findChild<QScrollArea*>())
        scroll->ensureWidgetVisible(road.find(DexRangeOrdersPage::sellKey(0)));
    EXPECT_TRUE(road.noSidewaysOverflow());
    road.shoot(QStringLiteral("dex_orders_24_levels_accepted"));
    road.stop();
}

} // namespace
} // namespace qv
