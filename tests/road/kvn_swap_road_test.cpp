// The KVN swap through the running application, on a BNB Smart Chain wallet made through the create pages
// whose node is a local ganache of chain 56 with the token contracts and the V2 router, its gas estimate
// answered as a full node does: 10 USDT spent on KVN from the balance card's Buy pill, and part of the KVN
// sold for USDT from the DEX tab's Sell, each an approval and a swap through the page's review, the PIN and
// the wallet's send dialog, mined on the node. Every press is a click or key on the shown widgets.

#include "core/wallet_addresses.h"
#include "core/wallet_base.h"
#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/dex_page.h"
#include "ui/classic/corvane/kvn_swap_page.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "evm_fixtures.h"
#include "programme_test_chain.h"
#include "road_create_pages.h"
#include "wait_until.h"

#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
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

// "12.5" of an 18-decimal token in its smallest units.
BigInt units18(const QString& shown) {
    const QStringList parts = shown.split(u'.');
    const QString fraction = parts.size() > 1 ? parts.at(1) : QString();
    QString digits = parts.at(0) + fraction.leftJustified(18, u'0');
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return BigInt(digits.toStdString());
}

class KvnSwapRoadTest : public ::testing::Test {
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

    // A new BSC wallet through the create pages on the node, holding 1 BNB and 100 USDT; ends on its home.
    void walletOnTheHome() {
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(road.setUpPin(kPin));
        ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
        ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
            road, QStringLiteral("new_wallet_type_bsc_button_key"), QStringLiteral("Swaps"), QString(), chain.node.port()));
        const std::shared_ptr<WalletBase> wallet = serviceRegistry().get<AppStore>()->wallet.get();
        ASSERT_NE(wallet, nullptr);
        address = wallet->walletAddresses().address().toLower();
        contracts.send(contracts.usdt, "mint(address,uint256)", {addressArg(address), amountArg(dollars(100))});
        chain.node.receipt(chain.helperSend(address, QStringLiteral("0x"), QStringLiteral("0xde0b6b3a7640000")));
        ASSERT_TRUE(test::waitUntil([&] { return road.assetLines().contains(QStringLiteral("1 BNB")); }, 60000))
            << road.assetLines().join(u'|').toStdString() << " " << wallet->syncStatus.get()->toString().toStdString();
    }
    // The swap page of the visit on top once it has loaded.
    KvnSwapPage* swapPage() const {
        KvnSwapPage* found = nullptr;
        test::waitUntil([&] {
            found = road.page() ? road.page()->findChild<KvnSwapPage*>() : nullptr;
            return found && found->isVisible() && !found->loading();
        }, 30000);
        return found;
    }
    // Brings the control into the page's view and taps it.
    bool tapOnPage(QWidget* page, const QString& key) {
        QWidget* target = road.find(key);
        if (target)
            for (auto* scroll : page->findChildren<QScrollArea*>())
                if (scroll->isAncestorOf(target))
                    scroll->ensureWidgetVisible(target);
        return road.tap(key);
    }
    // After a press: answers what the application asks until the page is idle again: the page's review is
    // pictured as "<shot>_review", its texts kept in `review`, walked by Tab and confirmed; the PIN typed
    // on the PIN page; the wallet's send dialog pictured as "<shot>_send", walked by Tab and sent.
    ::testing::AssertionResult answerUntilIdle(KvnSwapPage* page, const QString& shot, QString* review = nullptr) {
        const QString confirmKey = QStringLiteral("kvn_swap_dialog_accept");
        const auto asked = [&] {
            return road.find(confirmKey) || road.find(CorvaneEntry::sendKey()) ||
                   road.pageName() == QLatin1String("auth_page");
        };
        for (int step = 0; step < 8; ++step) {
            if (!test::waitUntil([&] { return !page->busy() || asked(); }, 90000))
                return ::testing::AssertionFailure() << "nothing asked and still busy after step " << step;
            if (!asked()) {
                if (!test::waitUntil([&] { return !page->busy() || asked(); }))
                    return ::testing::AssertionFailure() << "still busy";
                if (!asked())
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
                road.shoot(shot + QStringLiteral("_send"));
                EXPECT_TRUE(road.tabReachesEveryInputOf(dialogOf(road.find(CorvaneEntry::sendKey()))));
                if (auto ok = road.tap(CorvaneEntry::sendKey()); !ok)
                    return ok;
                if (!test::waitUntil([&] { return !road.find(CorvaneEntry::sendKey()); }))
                    return ::testing::AssertionFailure() << "the send dialog stayed";
            } else {
                road.shoot(shot + QStringLiteral("_review"));
                QWidget* dialog = dialogOf(road.find(confirmKey));
                if (review) {
                    QStringList texts;
                    for (auto* label : dialog->findChildren<QLabel*>())
                        texts << label->text();
                    *review = texts.join(u'\n');
                }
                EXPECT_TRUE(road.tabReachesEveryInputOf(dialog));
                if (auto ok = road.tap(confirmKey); !ok)
                    return ok;
                if (!test::waitUntil([&] { return !road.find(confirmKey); }))
                    return ::testing::AssertionFailure() << "the review stayed";
            }
        }
        return ::testing::AssertionFailure() << "still asking after eight answers";
    }
    // A label's text on the page, shown or not.
    static QString labelOf(QWidget* page, const QString& key) {
        auto* label = page ? page->findChild<QLabel*>(key) : nullptr;
        return label ? label->text() : QStringLiteral("(no %1)").arg(key);
    }
    // The least output a swap review showed, in the token's smallest units.
    static std::optional<BigInt> minimumIn(const QString& review, const QString& symbol) {
        const QRegularExpression line(QStringLiteral("Minimum received: ([0-9.]+) ") + symbol);
        const QRegularExpressionMatch match = line.match(review);
        if (!match.hasMatch())
            return std::nullopt;
        return units18(match.captured(1));
    }
    // An approval review, then a swap review of `amount`, through the page: the wallet's `received` grows by
    // at least the minimum the swap's review showed.
    void approveThenSwap(KvnSwapPage* page, const QString& amount, const QString& received, const QString& symbol,
                         const QString& shot) {
        ASSERT_TRUE(road.type(KvnSwapPage::amountKey(), amount));
        road.shoot(shot + QStringLiteral("_typed"));
        ASSERT_TRUE(tapOnPage(page, KvnSwapPage::reviewKey()));
        ASSERT_TRUE(answerUntilIdle(page, shot + QStringLiteral("_approval")));
        ASSERT_FALSE(page->findChild<QLabel*>(KvnSwapPage::errorKey())->isVisible())
            << labelOf(page, KvnSwapPage::errorKey()).toStdString();
        EXPECT_EQ(labelOf(page, KvnSwapPage::noticeKey()),
                  QStringLiteral("Approval confirmed. Review again for a fresh swap quote."));

        const BigInt before = tokenBalance(received);
        QString review;
        ASSERT_TRUE(tapOnPage(page, KvnSwapPage::reviewKey()));
        ASSERT_TRUE(answerUntilIdle(page, shot + QStringLiteral("_swap"), &review));
        ASSERT_FALSE(page->findChild<QLabel*>(KvnSwapPage::errorKey())->isVisible())
            << labelOf(page, KvnSwapPage::errorKey()).toStdString();
        EXPECT_EQ(labelOf(page, KvnSwapPage::noticeKey()), QStringLiteral("Swap confirmed"));
        const std::optional<BigInt> minimum = minimumIn(review, symbol);
        ASSERT_TRUE(minimum.has_value()) << review.toStdString();
        EXPECT_GT(*minimum, BigInt(0));
        EXPECT_GE(tokenBalance(received) - before, *minimum) << review.toStdString();
    }
    BigInt tokenBalance(const QString& token) {
        const QJsonObject call{{QStringLiteral("to"), token},
                               {QStringLiteral("data"), test::abiCall("balanceOf(address)", {addressArg(address)})}};
        return parseHexQuantity(chain.node.rpc(QStringLiteral("eth_call"), {call, QStringLiteral("latest")}));
    }

    test::CorvaneChain chain{56, true};
    test::ProgrammeContracts contracts{chain};
    CorvaneConfig configBefore;
    QString address;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort())};
};

TEST_F(KvnSwapRoadTest, TheBuyPillBuysKvnWithUsdtAndTheDexTabSellsPartOfIt) {
    ASSERT_NO_FATAL_FAILURE(walletOnTheHome());
    const int home = road.navigator()->depth();

    // The balance card's Buy pill: the swap page for buying with USDT, the wallet's 100 USDT shown.
    ASSERT_TRUE(road.tap(QStringLiteral("balance_card_action_buy")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    KvnSwapPage* buy = swapPage();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->title(), QStringLiteral("Buy KVN"));
    EXPECT_EQ(labelOf(road.page(), KvnSwapPage::balanceKey()), QStringLiteral("In wallet: 100 USDT"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("kvn_swap_road_01_buy"));

    const BigInt kvnBefore = tokenBalance(contracts.kvn);
    ASSERT_NO_FATAL_FAILURE(approveThenSwap(buy, QStringLiteral("10"), contracts.kvn, QStringLiteral("KVN"),
                                            QStringLiteral("kvn_swap_road_02_buy")));
    EXPECT_EQ(tokenBalance(contracts.usdt), dollars(90));
    EXPECT_TRUE(test::waitUntil(
        [&] { return labelOf(road.page(), KvnSwapPage::balanceKey()) == QStringLiteral("In wallet: 90 USDT"); }))
        << labelOf(road.page(), KvnSwapPage::balanceKey()).toStdString();
    road.shoot(QStringLiteral("kvn_swap_road_03_bought"));
    const BigInt bought = tokenBalance(contracts.kvn) - kvnBefore;
    ASSERT_GT(bought, BigInt(0));

    // Back home, the DEX tab's Sell in Swap mode: the swap page for selling for USDT, the bought KVN shown.
    ASSERT_TRUE(road.tap(QStringLiteral("kvn_swap_back")));
    ASSERT_TRUE(test::waitUntil([&] { return road.navigator()->depth() == home; }));
    ASSERT_TRUE(road.tap(QStringLiteral("dashboard_page_dex_action_button_key")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("dex_page")));
    if (auto* scroll = road.find<QScrollArea>(QStringLiteral("dex_scroll")))
        scroll->ensureWidgetVisible(road.find(DexPage::sellKey()));
    ASSERT_TRUE(road.tap(DexPage::sellKey()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    KvnSwapPage* sell = swapPage();
    ASSERT_NE(sell, nullptr);
    EXPECT_EQ(sell->title(), QStringLiteral("Sell KVN"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("kvn_swap_road_04_sell"));

    // 0.2 of the bought KVN sold: the page then shows the KVN left.
    const BigInt kvnHeld = tokenBalance(contracts.kvn);
    ASSERT_GT(kvnHeld, units18(QStringLiteral("0.2")));
    ASSERT_NO_FATAL_FAILURE(approveThenSwap(sell, QStringLiteral("0.2"), contracts.usdt, QStringLiteral("USDT"),
                                            QStringLiteral("kvn_swap_road_05_sell")));
    EXPECT_EQ(kvnHeld - tokenBalance(contracts.kvn), units18(QStringLiteral("0.2")));
    EXPECT_TRUE(test::waitUntil([&] {
        const QString shown = labelOf(road.page(), KvnSwapPage::balanceKey());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^In wallet: ([0-9.]+) KVN$")).match(shown);
        // Shown to 8 fraction digits: within 1e-8 KVN of the chain's.
        if (!m.hasMatch())
            return false;
        const BigInt gap = tokenBalance(contracts.kvn) - units18(m.captured(1));
        return gap >= BigInt(0) && gap < BigInt("10000000000");
    })) << labelOf(road.page(), KvnSwapPage::balanceKey()).toStdString();
    road.shoot(QStringLiteral("kvn_swap_road_06_sold"));
    road.stop();
}

} // namespace
} // namespace qv
