#include "ui/new/home/balance_card.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/home_rules.h"

#include "core_services/lnurl.h"
#include "core_services/qova_tor_instance.h"
#include "home_test_support.h"
#include "http/fake_http_server.h"
#include "run_task.h"
#include "send/send_page_params.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/new/kit/modal_sheet.h"

#include <haptics/haptics.h>

#include <QPushButton>

namespace qv::test {
namespace {

using newui::BalanceCard;
using newui::CardsView;
using newui::CoinActionRow;

// Pages of elsewhere scripted: the send and swap pages keep what they were opened with; the node list
// and the WalletConnect list keep their arguments.
class ScriptedPagesTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        registerPage(registry, QStringLiteral("NewSendPage"),
                     [this](const std::any& arguments, QWidget* parent) {
                         sends.push_back(route_args::as<SendPageParams>(arguments));
                         auto* page = new QLabel(QStringLiteral("send"), parent);
                         page->setObjectName(QStringLiteral("scripted_send_page"));
                         return page;
                     });
        registerPage(registry, QStringLiteral("NewSwapPage"), [this](const std::any& arguments, QWidget* parent) {
            swaps.push_back(
                route_args::as<std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>>(arguments));
            auto* page = new QLabel(QStringLiteral("swap"), parent);
            page->setObjectName(QStringLiteral("scripted_swap_page"));
            return page;
        });
        const RouteMaker keep = [this](const RouteSettings& settings, ServiceRegistry&, const RouteTable&) {
            pushed.push_back({*settings.name, settings.arguments});
            return handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); });
        };
        table = std::make_unique<RouteTable>(
            registry,
            std::vector<RouteEntry>{
                blankPageRoute(QStringLiteral("/")),
                {QStringLiteral("/new_node_list"), PageRouteKind::standard, 0, keep},
                {QStringLiteral("/wallet-connect-connections-listing"), PageRouteKind::standard, 0, keep}});
    }
    std::vector<SendPageParams> sends;
    std::vector<std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>> swaps;
    std::vector<std::pair<QString, std::any>> pushed;
};

class CardsTest : public ScriptedPagesTest {
protected:
    CardsView* build(int width = 420) {
        HomeServices s = home();
        auto* view = show<CardsView>(
            [s, this](QWidget* parent) {
                return new CardsView(
                    s, [this] { ++accountsOpened; }, [this] { ++customizerOpened; }, parent);
            },
            {width, 860});
        QApplication::processEvents();
        return view;
    }
    void order(int count) {
        std::map<int, int> cards;
        for (int i = 0; i < count; ++i)
            cards[i] = i;
        reactive::runInAction([&] { viewModel->cardOrder.set(cards); });
    }
    // A Monero wallet of three accounts, the last one current.
    void threeAccounts() {
        auto w = open(QStringLiteral("Accounts"), WalletType::monero);
        w->accounts = true;
        reactive::runInAction([] {
            moneroDouble()->accounts.set({Account{0, QStringLiteral("Main"), {}},
                                          Account{1, QStringLiteral("Two"), {}},
                                          Account{2, QStringLiteral("Three"), {}}});
            moneroDouble()->currentAccount.set(Account{2, QStringLiteral("Three"), {}});
        });
        model();
    }
    int accountsOpened = 0;
    int customizerOpened = 0;
};

TEST_F(CardsTest, OneCardIsTheFrontAndALongPressTogglesTheHiddenBalances) {
    auto w = open(QStringLiteral("Main"), WalletType::litecoin);
    w->setBalance(w->currency(),
                  std::make_shared<Balance>(Money(150000000, w->currency()), Money(0, w->currency())));
    reactive::runInAction(
        [&] { settings->balanceDisplayMode.set(&BalanceDisplayMode::displayableBalance()); });
    model();
    CardsView* view = build();
    ASSERT_TRUE(waitUntil([&] { return viewModel->cardOrder.get() == std::map<int, int>{{0, -1}}; }));
    BalanceCard* card = view->cardAt(0);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->data().isSelected);
    const BalanceRecord record = *viewModel->balanceViewModel().getMainBalanceRecord(false);
    EXPECT_EQ(card->data().mainAmount(), record.availableBalance);
    EXPECT_TRUE(card->data().mainAmount().startsWith(QLatin1Char('1')));
    EXPECT_EQ(card->data().shownAssetText(), QStringLiteral("LTC"));
    EXPECT_DOUBLE_EQ(card->scale(), 1);
    EXPECT_EQ(card->width(), qRound(0.878 * 420));
    EXPECT_EQ(view->heightForWidth(420), int(std::ceil(0.878 * 420 * 0.5022)));
    // The special artwork never shows the menu button.
    EXPECT_FALSE(card->findChild<QWidget*>(BalanceCard::menuKey())->isVisible());
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Long press card to hide balance"));
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Balance, %1 LTC").arg(record.availableBalance));

    qvhaptics::RecordingHaptics haptics;
    qvhaptics::Haptics* previous = qvhaptics::installHaptics(&haptics);
    QTest::mousePress(card, Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return viewModel->balanceDisplayMode.get() == &BalanceDisplayMode::hiddenBalance(); }));
    QTest::mouseRelease(view->cardAt(0), Qt::LeftButton);
    card = view->cardAt(0);
    EXPECT_EQ(card->data().mainAmount(), QStringLiteral("●●●●●●"));
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Long press card to show balance"));
    EXPECT_EQ(card->accessibleName(), QStringLiteral("Balance"));
    // The keyboard's menu key stands for the long press.
    card->setFocus();
    QTest::keyClick(card, Qt::Key_Menu);
    EXPECT_TRUE(waitUntil(
        [&] { return viewModel->balanceDisplayMode.get() != &BalanceDisplayMode::hiddenBalance(); }));
    EXPECT_EQ(haptics.impacts,
              (std::vector<qvhaptics::Impact>{qvhaptics::Impact::heavy, qvhaptics::Impact::heavy}));
    qvhaptics::installHaptics(previous);
}

TEST_F(CardsTest, TheMenuButtonOnlyOnTheFrontCardOfAnOwnDesign) {
    open(QStringLiteral("Main"), WalletType::litecoin);
    model();
    CardsView* view = build();
    // The view model's own order and designs for a wallet without accounts: the one card, index -1.
    ASSERT_TRUE(waitUntil([&] { return viewModel->cardOrder.get() == std::map<int, int>{{0, -1}}; }));
    reactive::runInAction([&] { viewModel->cardDesigns.replace({CardDesign::gradientOnlyDesign()}); });
    QApplication::processEvents();
    QWidget* menu = view->cardAt(0)->findChild<QWidget*>(BalanceCard::menuKey());
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("Menu"));
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_EQ(customizerOpened, 1);
}

TEST_F(CardsTest, ThreeCardsScaleBehindAndATapBringsAnAccountToTheFront) {
    threeAccounts();
    order(3);
    CardsView* view = build();
    ASSERT_EQ(view->geometry().cards.size(), 3u);
    EXPECT_EQ(view->selectedIndex(), 2);
    EXPECT_DOUBLE_EQ(view->cardAt(0)->scale(), 0.96 * 0.96);
    EXPECT_DOUBLE_EQ(view->cardAt(1)->scale(), 0.96);
    EXPECT_EQ(view->cardAt(2)->data().title, QStringLiteral("Three"));
    EXPECT_FALSE(view->cardAt(0)->data().isSelected);
    // Only the cards behind show their account amounts.
    EXPECT_TRUE(view->cardAt(0)->data().accountBalance.has_value());

    QTest::mouseClick(view->cardAt(0), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_TRUE(waitUntil([&] { return view->selectedIndex() == 0; }));
    EXPECT_EQ(moneroDouble()->currentAccount.get()->id, 0);
    EXPECT_TRUE(view->cardAt(0)->data().isSelected);
    EXPECT_EQ(accountsOpened, 0);
}

TEST_F(CardsTest, TheMainLineFadesToTheNewFrontCardAndTheBoxEasesToTheStacksHeight) {
    threeAccounts();
    order(2);
    CardsView* view = build();
    const int two = view->height();
    EXPECT_EQ(two, int(std::ceil(view->geometry().boxHeight)));
    ASSERT_EQ(view->selectedIndex(), 1);
    EXPECT_DOUBLE_EQ(view->cardAt(1)->frontShown(), 1);
    EXPECT_DOUBLE_EQ(view->cardAt(0)->frontShown(), 0);
    // Slowed tenfold so that a state halfway is there to be seen on a loaded machine.
    const double scale = newui::setAnimationScale(10);
    QTest::mouseClick(view->cardAt(0), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(waitUntil([&] { return view->selectedIndex() == 0; }));
    EXPECT_LT(view->cardAt(0)->frontShown(), 1) << "the main line came in at once";
    EXPECT_GT(view->cardAt(1)->frontShown(), 0) << "the main line went at once";
    EXPECT_TRUE(
        waitUntil([&] { return view->cardAt(0)->frontShown() == 1 && view->cardAt(1)->frontShown() == 0; }));

    order(3);
    const int three = int(std::ceil(view->geometry().boxHeight));
    ASSERT_GT(three, two);
    EXPECT_LT(view->height(), three) << "the box took its new height at once";
    EXPECT_TRUE(waitUntil([&] { return view->height() == three; }));
    newui::setAnimationScale(scale);
}

TEST_F(CardsTest, FourOrMoreCardsStackCompactlyAndATapOpensTheAccounts) {
    open(QStringLiteral("Many"), WalletType::litecoin);
    model();
    order(4);
    CardsView* view = build();
    EXPECT_TRUE(view->geometry().compact);
    for (int p = 0; p < 4; ++p)
        EXPECT_DOUBLE_EQ(view->cardAt(p)->scale(), 1);
    EXPECT_EQ(view->heightForWidth(420), int(std::ceil(0.878 * 420 * 0.5022 + 15)));
    QTest::mouseClick(view->cardAt(0), Qt::LeftButton, {}, QPoint(20, 2));
    EXPECT_EQ(accountsOpened, 0);
    QTest::mouseClick(view->cardAt(3), Qt::LeftButton);
    EXPECT_EQ(accountsOpened, 1);

    order(8);
    EXPECT_EQ(view->geometry().cards.size(), 6u);
    EXPECT_EQ(view->cardAt(1), nullptr);
    EXPECT_EQ(view->heightForWidth(420), int(std::ceil(0.878 * 420 * 0.5022 + 35)));
}

TEST_F(CardsTest, BuyOnTheCardOpensTheBuyOrSellChoice) {
    int selectors = 0;
    registerPage(registry, QStringLiteral("BuySellSelectorModal"),
                 [&selectors](const std::any&, QWidget* parent) {
                     ++selectors;
                     auto* page = new QLabel(QStringLiteral("buy or sell"), parent);
                     page->setObjectName(QStringLiteral("scripted_buy_sell_selector"));
                     return page;
                 });
    open(QStringLiteral("Main"), WalletType::litecoin);
    model();
    CardsView* view = build();
    auto* buy = view->cardAt(0)->findChild<QPushButton*>(QStringLiteral("balance_card_action_buy"));
    ASSERT_NE(buy, nullptr);
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* page = top->findChild<QWidget*>(QStringLiteral("scripted_buy_sell_selector"));
                page && page->isVisible())
                return true;
        return false;
    }));
    EXPECT_EQ(selectors, 1);
}

TEST_F(CardsTest, TheLightningCardHasItsTwoPillsAndOpensTheSendSheet) {
    auto& proxy = dashboardBitcoin();
    proxy.lightning = true;
    proxy.spakDepositAddress = QStringLiteral("bc1qdeposit0address");
    open(QStringLiteral("Lightning"), WalletType::bitcoin);
    model();
    ASSERT_TRUE(viewModel->hasLightning.get());
    viewModel->toggleLightningMode();
    order(2);
    CardsView* view = build();
    ASSERT_EQ(view->geometry().cards.size(), 1u);
    BalanceCard* card = view->cardAt(0);
    EXPECT_TRUE(card->data().title.isEmpty());
    ASSERT_EQ(card->data().actions.size(), 2u);
    QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("balance_card_action_deposit")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sends.size() == 1; }));
    EXPECT_EQ(sends[0].mode, SendPageModes::lightningDeposit);
    EXPECT_EQ(sends[0].unspentCoinType, UnspentCoinType::nonMweb);
    ASSERT_TRUE(sends[0].initialPaymentRequest);
    EXPECT_EQ(sends[0].initialPaymentRequest->address, QStringLiteral("bc1qdeposit0address"));
    closeWindowAndDialogs(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without an address the sheet opens all the same, with no request.
    QTest::mouseClick(
        view->cardAt(0)->findChild<QPushButton*>(QStringLiteral("balance_card_action_withdraw")),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sends.size() == 2; }));
    EXPECT_EQ(sends[1].mode, SendPageModes::lightningWithdrawal);
    EXPECT_EQ(sends[1].unspentCoinType, UnspentCoinType::lightning);
    EXPECT_FALSE(sends[1].initialPaymentRequest);
}

// An LNURL-pay service that answers every request with one scripted status and body.
class PayService : public FakeHttpServer {
public:
    int status = 200;
    QByteArray responseBody;

protected:
    void handle(const FakeHttpRequest&, Respond respond, QTcpSocket*) override {
        respond(status, "application/json", responseBody);
    }
};

// The barrier of the sheet shown last, or an invalid colour without one.
QColor shownSheetBarrier() {
    QColor barrier;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (auto* sheet : top->findChildren<newui::ModalSheet*>(QString(), Qt::FindDirectChildrenOnly))
            if (sheet->isVisible())
                barrier = sheet->scrim();
    return barrier;
}

class ActionRowTest : public ScriptedPagesTest {
protected:
    void SetUp() override {
        ScriptedPagesTest::SetUp();
        m_tor = sharedTorInstance();
        setSharedTorInstance(std::make_shared<QovaTorDisabled>());
    }
    void TearDown() override {
        setSharedTorInstance(m_tor);
        setScanPageBuilder({});
        ScriptedPagesTest::TearDown();
    }
    CoinActionRow* build(WalletType type, bool lightning = false, bool swap = true) {
        open(QStringLiteral("Wallet"), type);
        HomeServices s = home();
        CoinActionRow* row =
            show<CoinActionRow>([s](QWidget* parent) { return new CoinActionRow(s, parent); });
        row->setState(lightning, swap, type);
        return row;
    }
    // A pay service is asked only over https or at an onion host through Tor: the scripted one is an
    // onion host that a started Tor's fake SOCKS port routes to the loopback server.
    QString lnurl(const QByteArray& body, int status = 200) {
        server.status = status;
        server.responseBody = body;
        socks.route(onionHost, server.port());
        setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
        return LNURL::encode(QStringLiteral("http://") + onionHost + QStringLiteral("/lnurlp/pay"));
    }
    const QString onionHost =
        QStringLiteral("payservicexyzabcdefghijklmnopqrstuvwxyz234567abcdefghijkl.onion");
    PayService server;
    test::FakeSocks5Server socks;

private:
    QovaTorInstancePtr m_tor;
};

TEST_F(ActionRowTest, TheButtonsTheirSizesAndThePagesTheyOpen) {
    CoinActionRow* row = build(WalletType::litecoin, false, false);
    ASSERT_EQ(row->buttons().size(), 3u);
    EXPECT_FALSE(row->findChild<QWidget*>(CoinActionRow::swapKey())->isVisible());
    row->setState(false, true, WalletType::litecoin);
    ASSERT_EQ(row->buttons().size(), 4u);
    for (auto* b : row->buttons())
        EXPECT_EQ(b->diameter(), std::min(80, qRound(row->width() * 0.16)));

    QTest::mouseClick(row->findChild<QWidget*>(CoinActionRow::receiveKey()), Qt::LeftButton);
    EXPECT_TRUE(
        waitUntil([] { return noRouteText() == QStringLiteral("No route defined for /new_receive_page"); }));
    EXPECT_EQ(shownSheetBarrier(), QColor(0, 0, 0, 60));
    closeWindowAndDialogs(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The swap page, without a payment request or an initial currency outside Lightning mode.
    QTest::mouseClick(row->findChild<QWidget*>(CoinActionRow::swapKey()), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* page = top->findChild<QWidget*>(QStringLiteral("scripted_swap_page")); page && page->isVisible())
                return true;
        return false;
    }));
    ASSERT_EQ(swaps.size(), 1u);
    EXPECT_FALSE(swaps[0].first.has_value());
    EXPECT_EQ(swaps[0].second, nullptr);
    EXPECT_EQ(shownSheetBarrier(), QColor(0, 0, 0, 85));
}

TEST_F(ActionRowTest, SendInLightningModeOpensTheLightningForm) {
    CoinActionRow* row = build(WalletType::bitcoin, true);
    QTest::mouseClick(row->findChild<QWidget*>(CoinActionRow::sendKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sends.size() == 1; }));
    EXPECT_EQ(sends[0].unspentCoinType, UnspentCoinType::lightning);
    EXPECT_EQ(sends[0].mode, SendPageModes::normal);
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("scripted_send_page")) != nullptr; }));
}

TEST_F(ActionRowTest, AScannedTextLeadsWhereItsFormSays) {
    const QString invoice = QStringLiteral("lnbc25m1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg75vfzh");
    const QString zero = QStringLiteral("lnbc1vdhhyanpdejjqar9wd6zq6twwehkjcm9ypcxz7tvdaskg9c3szv");
    struct Case {
        const char* name;
        std::function<QString()> text;
        std::optional<QString> amount; // a payment request with this amount; none: raw input
    };
    const Case cases[] = {
        {"invoice", [&] { return invoice; }, QStringLiteral("0.02500000")},
        {"invoice with its scheme", [&] { return QStringLiteral("lightning:") + invoice; },
         QStringLiteral("0.02500000")},
        {"zero-amount invoice", [&] { return zero; }, std::nullopt},
        {"LNURL with a fixed amount",
         [&] { return lnurl(R"({"tag":"payRequest","minSendable":21000,"maxSendable":21000})"); },
         QStringLiteral("0.00000021")},
        {"LNURL with a range",
         [&] { return lnurl(R"({"tag":"payRequest","minSendable":1000,"maxSendable":9000})"); },
         QStringLiteral("0")},
        {"LNURL answering 404",
         [&] { return lnurl(R"({"tag":"payRequest","minSendable":1000,"maxSendable":1000})", 404); },
         QStringLiteral("0")},
        {"LNURL of another tag",
         [&] { return lnurl(R"({"tag":"withdrawRequest","minSendable":1000,"maxSendable":1000})"); },
         QStringLiteral("0")},
        {"an OpenCryptoPay node-looking code",
         [] {
             return QStringLiteral("https://node.example:18089/?trusted=true&lightning=lnurl1dp68gurn8ghj7");
         },
         std::nullopt},
        {"an address", [] { return QStringLiteral("ltc1qg82k5vy0z3n0lgtnmvvvxkfz35kzw2a6zdexz3"); },
         std::nullopt},
    };
    CoinActionRow* row = build(WalletType::litecoin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sends.clear();
        const QString text = c.text();
        runTask(row->route(text));
        ASSERT_EQ(sends.size(), 1u);
        const SendPageParams& p = sends[0];
        EXPECT_EQ(p.mode, SendPageModes::normal);
        if (c.amount) {
            ASSERT_TRUE(p.initialPaymentRequest);
            EXPECT_EQ(p.initialPaymentRequest->address, text);
            EXPECT_EQ(p.initialPaymentRequest->amount, *c.amount);
            EXPECT_TRUE(p.initialPaymentRequest->note.isEmpty());
            EXPECT_FALSE(p.initialRawInput);
            EXPECT_EQ(p.unspentCoinType, UnspentCoinType::lightning);
        } else {
            EXPECT_FALSE(p.initialPaymentRequest);
            EXPECT_EQ(p.initialRawInput, text);
            EXPECT_EQ(p.unspentCoinType, UnspentCoinType::any);
        }
        closeWindowAndDialogs(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // An invoice that does not decode fails the action and opens nothing.
    sends.clear();
    EXPECT_ANY_THROW(runTask(row->route(QStringLiteral("lnbc1qqqqqqqqq"))));
    EXPECT_TRUE(sends.empty());
}

TEST_F(ActionRowTest, AScannedNodeIsNeverTrustedAndHttpsMeansSsl) {
    CoinActionRow* row = build(WalletType::monero);
    runTask(row->route(QStringLiteral("https://node.example:18089?trusted=true")));
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].first, QStringLiteral("/new_node_list"));
    const auto node = route_args::mapValue<Node>(pushed[0].second, QStringLiteral("editingNode"));
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->trusted);
    EXPECT_EQ(node->useSSL, true);
    EXPECT_EQ(node->uriRaw(), QStringLiteral("node.example:18089"));
    EXPECT_TRUE(sends.empty());
}

TEST_F(ActionRowTest, WalletConnectPairsOnlyInAWalletItServes) {
    const QString wc =
        QStringLiteral("wc:7f6e504bfad60b485450578e05678ed3@2?relay-protocol=irn&symKey=587d54");
    CoinActionRow* row = build(WalletType::bitcoin);
    runTask(row->route(wc));
    EXPECT_TRUE(pushed.empty());
    auto* alert = shownWidget(QStringLiteral("home_alert"));
    ASSERT_NE(alert, nullptr);
    bool named = false;
    for (QLabel* l : alert->findChildren<QLabel*>())
        named = named || l->text() == switchToWalletConnectCompatibleWallet();
    EXPECT_TRUE(named);
    QTest::mouseClick(alert->findChild<QWidget*>(QStringLiteral("home_alert_ok_button_key")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("home_alert")) == nullptr; }));

    row->setState(false, true, WalletType::ethereum);
    runTask(row->route(wc));
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0].first, QStringLiteral("/wallet-connect-connections-listing"));
    EXPECT_EQ(route_args::as<QUrl>(pushed[0].second).scheme(), QStringLiteral("wc"));
}

TEST_F(ActionRowTest, TheScanButtonReadsThroughTheScannerOrShowsTheNoRoutePage) {
    CoinActionRow* row = build(WalletType::litecoin);
    // Without a scan page: the no-route page, and leaving it opens nothing.
    QTest::mouseClick(row->findChild<QWidget*>(CoinActionRow::scanKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(noRouteText(), QStringLiteral("No route"));
    navigator->pop();
    QApplication::processEvents();
    EXPECT_TRUE(sends.empty());

    bool help = false;
    setScanPageBuilder([&](bool showHelp, bool, QWidget* parent) -> QWidget* {
        help = showHelp;
        return new QLabel(QStringLiteral("scanner"), parent);
    });
    QTest::mouseClick(row->findChild<QWidget*>(CoinActionRow::scanKey()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_TRUE(help);
    navigator->pop(QStringLiteral("ltc1qg82k5vy0z3n0lgtnmvvvxkfz35kzw2a6zdexz3"));
    ASSERT_TRUE(waitUntil([&] { return sends.size() == 1; }));
    EXPECT_EQ(sends[0].initialRawInput, QStringLiteral("ltc1qg82k5vy0z3n0lgtnmvvvxkfz35kzw2a6zdexz3"));
}

} // namespace
} // namespace qv::test
