// The product's entry through the running application, by object name, on a BNB Smart Chain wallet whose
// node is a local ganache of chain 56 with the programme contract and its tokens: the home tab shows the
// Corvane card after the action row, and a press on it opens a visit for the wallet on that chain with the
// programme page, which shows the wallet's programme state in its four sections. The balance card's Buy
// pill opens the swap page in a visit.

#include "app_core/app_store.h"
#include "core/sync_status.h"
#include "core/wallet_base.h"
#include "core_services/service_registry.h"
#include "core/wallet_addresses.h"
#include "corvane/corvane_amounts.h"
#include "ui/classic/auth/welcome_pages.h"
#include "ui/classic/corvane/corvane_page.h"
#include "ui/classic/corvane/kvn_swap_page.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "app_road.h"
#include "programme_test_chain.h"
#include "road_create_pages.h"
#include "road_tab_order.h"
#include "wait_until.h"

#include <QLabel>
#include <QPushButton>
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
    void SetUp() override {
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = contracts.programme;
        config.defaultSponsor = contracts.root;
        config.webHost = QStringLiteral("corvane.test");
        config.kvnToken = contracts.kvn;
        config.usdtToken = contracts.usdt;
        config.wbnbToken = contracts.wbnb;
        config.router = contracts.router;
        config.pair = contracts.pair;
        CorvaneConfig::replace(config);
    }
    void TearDown() override { CorvaneConfig::replace(configBefore); }
    static std::shared_ptr<WalletBase> currentWallet() {
        return serviceRegistry().get<AppStore>()->wallet.get();
    }
    // The pages of the visit on top, once the programme page has read its state.
    programme::CorvanePage* programmePage() const {
        programme::CorvanePage* found = nullptr;
        test::waitUntil([&] {
            found = road.page() ? road.page()->findChild<programme::CorvanePage*>() : nullptr;
            return found && found->isVisible() && !found->loading() && !found->busy();
        }, 30000);
        return found;
    }

    test::CorvaneChain chain;
    test::ProgrammeContracts contracts{chain};
    CorvaneConfig configBefore;
    QTemporaryDir dir;
    AppRoad road{AppRoad::loopbackOptions(dir.filePath(QStringLiteral("app")), closedPort())};
};

TEST_F(CorvaneRoadTest, TheHomeCardOpensAVisitOnBnbSmartChain) {
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(kPin));
    ASSERT_TRUE(road.waitForPage(QStringLiteral("welcome_page")));
    // A BNB Smart Chain wallet on the local node, chosen in the creation's advanced settings.
    ASSERT_NO_FATAL_FAILURE(test::createWalletOnTheCreatePages(
        road, QStringLiteral("new_wallet_type_bsc_button_key"), QStringLiteral("Chain"), QString(), chain.node.port()));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_entry_card")));
    auto* title = road.find<QLabel>(QStringLiteral("corvane_entry_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Corvane"));
    EXPECT_EQ(road.find<QLabel>(QStringLiteral("corvane_entry_subtitle"))->text(),
              QStringLiteral("Deposits, yield and your network"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.imagesFound());
    road.shoot(QStringLiteral("corvane_01_home_entry_card"));
    // The keyboard walks the home as it reads: the balance card and its Buy pill, the action row, the
    // card, the assets.
    EXPECT_TRUE(test::tabFollowsReadingOrderIn(road.find(QStringLiteral("home_page"))));

    // The new wallet is a member with credit, principal, yield, a rank and one deposit position.
    const std::shared_ptr<WalletBase> wallet = currentWallet();
    ASSERT_NE(wallet, nullptr);
    const QString address = wallet->walletAddresses().address();
    contracts.setMember(address, contracts.root);
    contracts.setMemberValue("claimableUsd", address, test::dollars(125));
    contracts.setMemberValue("committedCapitalUsd", address, test::dollars(3000));
    contracts.setMemberValue("memberRank", address, 3);
    contracts.setMemberValue("sponsoredVolumeUsd", address, test::dollars(4200));
    contracts.addLot(address, test::dollars(3000), chain.latestTimestamp(), test::dollars(12), 1, true,
                     test::dollars(12));
    // 1 BNB for the network fee of a pre-flight.
    chain.node.receipt(chain.helperSend(address, QStringLiteral("0x"), QStringLiteral("0xde0b6b3a7640000")));
    const QString referral = QStringLiteral("0x00000000000000000000000000000000000000cc");
    contracts.setMember(referral, address);
    contracts.addLot(referral, test::dollars(700), chain.latestTimestamp(), 0, 2, true, 0);
    contracts.send(contracts.usdt, "mint(address,uint256)",
                   {test::addressArg(address), test::amountArg(test::dollars(250))});

    ASSERT_TRUE(road.tap(QStringLiteral("corvane_entry_card")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_visit")));
    programme::CorvanePage* page = programmePage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->snapshot(), nullptr) << page->error().value_or(QString()).toStdString();
    EXPECT_EQ(road.labelText(QStringLiteral("corvane_header_available")), usd(test::dollars(125)));
    EXPECT_EQ(road.labelText(QStringLiteral("corvane_balance_usdt")), QStringLiteral("250"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("corvane_02_programme_overview"));
    // A collection is reviewed in the page's dialog before anything is signed; cancelled, nothing is sent.
    ASSERT_TRUE(road.tap(QStringLiteral("corvane_collect")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_dialog_cancel")));
    road.shoot(QStringLiteral("corvane_02_programme_confirm_dialog"));
    ASSERT_TRUE(road.tap(QStringLiteral("corvane_dialog_cancel")));
    ASSERT_TRUE(test::waitUntil([&] { return !page->busy() && !page->loading(); }, 30000));
    EXPECT_EQ(page->status(), QStringLiteral("Operation cancelled"));
    EXPECT_EQ(page->error(), std::nullopt) << page->error().value_or(QString()).toStdString();
    road.shoot(QStringLiteral("corvane_02_programme_cancelled"));
    struct Section {
        int index;
        const char* tab;
        const char* shot;
    };
    for (const Section& section : {Section{1, "Deposit", "corvane_03_programme_deposit"},
                                   Section{2, "Positions", "corvane_04_programme_positions"},
                                   Section{3, "Network", "corvane_05_programme_network"}}) {
        ASSERT_TRUE(road.tap(programme::CorvanePage::tabKey(section.tab)));
        ASSERT_TRUE(test::waitUntil([&] { return page->section() == section.index; })) << section.tab;
        EXPECT_TRUE(road.noSidewaysOverflow()) << section.tab;
        EXPECT_TRUE(road.tabReachesEveryInput()) << section.tab;
        road.shoot(QString::fromLatin1(section.shot));
    }
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("corvane_positions_page"))->text(), QStringLiteral("1 / 1"));
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("corvane_position_0")), nullptr);

    // From the Network section to the referral network, and a referral's deposits.
    ASSERT_TRUE(road.tap(QStringLiteral("corvane_explore_network")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_referral_") + referral));
    EXPECT_EQ(road.labelText(QStringLiteral("corvane_network_level")), QStringLiteral("Level 1"));
    EXPECT_TRUE(road.noSidewaysOverflow());
    EXPECT_TRUE(road.tabReachesEveryInput());
    road.shoot(QStringLiteral("corvane_06_referral_network"));
    auto* card = road.find(QStringLiteral("corvane_referral_") + referral);
    ASSERT_NE(card, nullptr);
    QPushButton* deposits = card->findChild<QPushButton*>(QStringLiteral("corvane_referral_deposits"));
    ASSERT_NE(deposits, nullptr);
    deposits->click();
    ASSERT_TRUE(road.waitFor(QStringLiteral("corvane_lot_0")));
    EXPECT_EQ(road.labelText(QStringLiteral("corvane_lot_title")), QStringLiteral("#1 • Alpha • $700"));
    road.shoot(QStringLiteral("corvane_07_referral_deposits"));
    for (const char* back : {"corvane_lots_back", "corvane_network_back"}) {
        const int depth = road.navigator()->depth();
        ASSERT_TRUE(road.tap(QString::fromLatin1(back)));
        ASSERT_TRUE(test::waitUntil([&] { return road.navigator()->depth() == depth - 1; })) << back;
    }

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
    road.shoot(QStringLiteral("corvane_08_buy_pill_swap"));
    // Its back button leaves the visit.
    ASSERT_TRUE(road.tap(QStringLiteral("kvn_swap_back")));
    EXPECT_TRUE(test::waitUntil([&] { return road.navigator()->depth() == home; }));
}

} // namespace
} // namespace qv
