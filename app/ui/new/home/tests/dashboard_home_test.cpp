#include "ui/new/home/new_dashboard.h"
#include "ui/new/home/new_home_page.h"

#include "alert_language_test_support.h"
#include "app_core/exception_handler.h"
#include "assets/nft_view_model.h"
#include "dashboard/dex_navigation.h"
#include "home_test_support.h"
#include "pull_gesture.h"
#include "run_task.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/home/coin_action_row.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/home/top_bar.h"
#include "ui/new/kit/bottom_sheet_service.h"
#include "ui/new/kit/modal_sheet.h"
#include "wallets/solana/client/solana_endpoints.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using newui::NewDashboard;
using newui::NewHomePage;

class DashboardTest : public HomeTest {
protected:
    NewDashboard* build() {
        HomeServices s = home();
        return show<NewDashboard>([s](QWidget* parent) { return new NewDashboard(s, parent); });
    }
    void tapEntry(NewDashboard& d, int index) {
        QPushButton* e = d.navBar()->entry(index);
        ASSERT_TRUE(e && e->isVisible());
        QTest::mouseClick(e, Qt::LeftButton);
    }
};

// The open dashboard shows every text of its home in the new language after a change: the page is built
// again, and the navigation bar names its entries anew.
TEST_F(DashboardTest, AnOpenHomeShowsItsTextsInANewLanguage) {
    open(QStringLiteral("Main"), WalletType::litecoin);
    NewDashboard* d = build();
    const int rebuilds = d->homePage()->rebuilds();
    EXPECT_EQ(englishLeftAfterALanguageChange(*d), QStringList());
    EXPECT_GT(d->homePage()->rebuilds(), rebuilds);
    EXPECT_EQ(d->navBar()->entry(0)->accessibleName(), S::current().home());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(DashboardTest, NanoGptOpensAPageOfItsOwnAndKeepsTheSelectedTab) {
    open(QStringLiteral("Main"), WalletType::litecoin);
    NewDashboard* d = build();
    EXPECT_EQ(d->selectedTab(), 0);
    EXPECT_EQ(d->tabs()->count(), 4);
    tapEntry(*d, main_tab::dex);
    EXPECT_EQ(d->selectedTab(), main_tab::dex);
    EXPECT_EQ(d->tabs()->currentIndex(), main_tab::dex);
    tapEntry(*d, main_tab::charts);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(noRouteText(), QStringLiteral("No route"));
    navigator->pop();
    EXPECT_EQ(d->selectedTab(), main_tab::dex);
    EXPECT_TRUE(d->navBar()->entry(main_tab::dex)->isChecked());
}

TEST_F(DashboardTest, TheBuyPillOpensTheSwapOnTheDexTabThroughTheDashboard) {
    // The product's module, scripted: its swap opener asks the scope around the pill, as the real one does.
    std::vector<bool> swaps;
    std::vector<bool> trades;
    std::vector<bool> opened;
    registry.registerSingleton(std::make_shared<DexTradeOpener>(
                                   [&](QObject* context, std::shared_ptr<DashboardViewModel>, bool buy) {
                                       swaps.push_back(buy);
                                       const DexNavigation* scope = DexNavigation::maybeOf(context);
                                       opened.push_back(scope && scope->openTrade(buy));
                                   }),
                               kvnSwapOpenerName());
    open(QStringLiteral("Ether"), WalletType::ethereum);
    NewDashboard* d = build();
    auto* buy = d->homePage()->findChild<QPushButton*>(QStringLiteral("balance_card_action_buy"));
    ASSERT_NE(buy, nullptr);
    // No trade opener yet: the DEX tab shows, and the swap opener is told nothing opened there.
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return swaps.size() == 1; }));
    EXPECT_EQ(d->selectedTab(), main_tab::dex);
    EXPECT_EQ(opened, std::vector<bool>{false});

    registry.registerSingleton(
        std::make_shared<DexTradeOpener>(
            [&](QObject* context, std::shared_ptr<DashboardViewModel> model, bool buy) {
                EXPECT_EQ(context, d);
                EXPECT_EQ(model, viewModel);
                trades.push_back(buy);
            }),
        dexTradeOpenerName());
    tapEntry(*d, main_tab::home);
    ASSERT_TRUE(waitUntil([&] { return buy->isVisible(); }));
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return trades.size() == 1; }));
    EXPECT_EQ(trades, std::vector<bool>{true});
    EXPECT_EQ(opened, (std::vector<bool>{false, true}));
    EXPECT_EQ(d->selectedTab(), main_tab::dex);
    // Outside the dashboard there is no scope.
    QWidget outside;
    EXPECT_EQ(DexNavigation::maybeOf(&outside), nullptr);
}

TEST_F(DashboardTest, RequestSheetsShowOverTheDashboardWhileItExists) {
    const auto sheets = std::make_shared<newui::BottomSheetService>();
    registry.registerSingleton<newui::BottomSheetService>(sheets);
    open(QStringLiteral("Main"), WalletType::litecoin);
    QPointer<NewDashboard> d = build();
    const auto content = [](std::function<void(newui::SheetResult)>) -> QWidget* {
        auto* page = new QLabel(QStringLiteral("Connect to the dapp?"));
        page->setObjectName(QStringLiteral("request_page"));
        return page;
    };
    ExceptionHandler::runGuarded(sheets->queueBottomSheet(content, 0, true));
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("request_page")) != nullptr; }));
    // The sheet shown goes away with the dashboard; while the dashboard is away a request waits, and it
    // comes with the dashboard.
    QPointer<newui::ModalSheet> first = newui::ModalSheet::of(shownWidget(QStringLiteral("request_page")));
    ASSERT_TRUE(first);
    d->hide();
    EXPECT_FALSE(first->isVisible());
    first->close();
    ASSERT_TRUE(waitUntil([&] { return first.isNull(); }));
    ExceptionHandler::runGuarded(sheets->queueBottomSheet(content, 0, true));
    QApplication::processEvents();
    EXPECT_EQ(shownWidget(QStringLiteral("request_page")), nullptr);
    EXPECT_NE(sheets->currentSheet.get(), nullptr);
    d->show();
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("request_page")) != nullptr; }));
}

TEST_F(DashboardTest, WithoutTheAppsEntryTheOthersKeepTheirTabsAndDoNotOverlap) {
    reactive::runInAction([&] { settings->shouldShowMarketPlaceInDashboard.set(true); });
    open(QStringLiteral("Main"), WalletType::litecoin);
    NewDashboard* d = build();
    tapEntry(*d, main_tab::apps);
    EXPECT_EQ(d->selectedTab(), main_tab::apps);
    // The selected entry goes: the home tab.
    reactive::runInAction([&] { settings->shouldShowMarketPlaceInDashboard.set(false); });
    EXPECT_EQ(d->selectedTab(), main_tab::home);
    EXPECT_FALSE(d->navBar()->entry(main_tab::apps)->isVisible());
    tapEntry(*d, main_tab::dex);
    EXPECT_EQ(d->selectedTab(), main_tab::dex);
    QRect previous;
    for (int index : {0, 1, 3, 4}) {
        const QRect g = d->navBar()->entry(index)->geometry();
        if (previous.isValid()) {
            EXPECT_GE(g.left(), previous.right()) << index;
        }
        EXPECT_LE(g.right(), d->navBar()->width()) << index;
        previous = g;
    }
    EXPECT_EQ(
        d->navBar()->entry(main_tab::dex)->width(),
        qRound(QFontMetricsF(newui::kitFont(16, QFont::Medium)).horizontalAdvance(QStringLiteral("DEX")) +
               62));
}

TEST_F(DashboardTest, AWalletChangeBringsTheHomeTabBackAndTheBarAnimatesOnlyAfterItsFirstFrame) {
    open(QStringLiteral("Main"), WalletType::litecoin);
    NewDashboard* d = build();
    // Placed without animation at first; the flag goes after the first frame.
    ASSERT_TRUE(waitUntil([&] { return !d->navBar()->firstBuild(); }));
    tapEntry(*d, main_tab::dex);
    ASSERT_EQ(d->selectedTab(), main_tab::dex);
    open(QStringLiteral("Other"), WalletType::litecoin);
    EXPECT_EQ(d->selectedTab(), main_tab::home);
    EXPECT_EQ(d->tabs()->currentWidget(), d->homePage());
}

TEST_F(DashboardTest, TheRemovalPopupComesAfterASecondAndOnlyOnAShownPage) {
    open(QStringLiteral("Old"), WalletType::zano);
    NewDashboard* d = build();
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() > 0; }));
    clock.advance(999ms);
    QApplication::processEvents();
    EXPECT_EQ(shownWidget(QStringLiteral("wallet_removal_popup")), nullptr);
    clock.advance(1ms);
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("wallet_removal_popup")) != nullptr; }));
    closeWindowAndDialogs(window);

    // A page gone from the screen within the second shows nothing.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::size_t before = clock.pendingCount();
    open(QStringLiteral("Old again"), WalletType::zano);
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() > before; }));
    d->hide();
    clock.advance(1000ms);
    QApplication::processEvents();
    EXPECT_EQ(shownWidget(QStringLiteral("wallet_removal_popup")), nullptr);
}

class HomePageTest : public HomeTest {
protected:
    NewHomePage* build() {
        HomeServices s = home();
        return show<NewHomePage>([s](QWidget* parent) { return new NewHomePage(s, parent); });
    }
    static bool alertShown(const QString& title) {
        QWidget* alert = shownWidget(QStringLiteral("home_alert"));
        if (!alert)
            return false;
        for (QLabel* l : alert->findChildren<QLabel*>()) {
            if (l->text() == title)
                return true;
        }
        return false;
    }
};

TEST_F(HomePageTest, AccountsAndCardStylesWaitForASyncedWallet) {
    auto w = open(QStringLiteral("Main"), WalletType::litecoin);
    w->setStatus(std::make_shared<SyncingSyncStatus>(100, 0.5));
    NewHomePage* page = build();
    page->openCardCustomizer();
    EXPECT_TRUE(waitUntil([] { return alertShown(QStringLiteral("The wallet is syncing")); }));
    EXPECT_EQ(noRouteText(), QString());
    closeWindowAndDialogs(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Synced to the tip passes.
    w->setStatus(std::make_shared<SyncedTipSyncStatus>(800));
    page->openCardCustomizer();
    EXPECT_TRUE(waitUntil([] { return noRouteText() == QStringLiteral("No route"); }));
    EXPECT_FALSE(alertShown(QStringLiteral("The wallet is syncing")));
}

// Each alert of the home takes a language change while it is open.
TEST_F(HomePageTest, ItsAlertsFollowALanguageChangeWhileOpen) {
    auto w = open(QStringLiteral("Main"), WalletType::litecoin);
    w->setStatus(std::make_shared<SyncingSyncStatus>(100, 0.5));
    NewHomePage* page = build();
    const QString link =
        QStringLiteral("wc:7f6e504bfad60b485450578e05678ed3@2?relay-protocol=irn&symKey=587d54");
    const struct {
        const char* how;
        std::function<void()> open;
    } cases[] = {
        {"managing accounts while syncing", [&] { page->openCardCustomizer(); }},
        {"a WalletConnect link scanned in a wallet it does not serve",
         [&] { runTask(page->actionRow()->route(link)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.open();
        EXPECT_TRUE(alertFollowsALanguageChange(window, "home_alert"));
        EXPECT_TRUE(pressAlertButton(window, "home_alert", "home_alert_ok_button_key"));
        EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("home_alert")) == nullptr; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The refusal to manage accounts while syncing is told in the current language.
TEST_F(HomePageTest, TheSyncingRefusalIsToldInTheCurrentLanguage) {
    auto w = open(QStringLiteral("Main"), WalletType::litecoin);
    w->setStatus(std::make_shared<SyncingSyncStatus>(100, 0.5));
    NewHomePage* page = build();
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    EXPECT_FALSE(page->checkReadyToManage());
    QWidget* alert = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (alert = shownWidget(QStringLiteral("home_alert"))) != nullptr; }));
    if (alert) {
        EXPECT_EQ(l10n::englishTextsShownIn(*alert), QStringList());
        QStringList texts;
        for (const QLabel* label : alert->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(S::current().cannot_manage_accounts_during_sync()))
            << texts.join(u'|').toStdString();
    }
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(HomePageTest, TheBackupCardGoesOnceTheBackupIsConfirmed) {
    auto w = open(QStringLiteral("Main"), WalletType::litecoin);
    w->walletInfo()->showSeedBackupReminder = true;
    w->setBalance(w->currency(),
                  std::make_shared<Balance>(Money(5000, w->currency()), Money(0, w->currency())));
    NewHomePage* page = build();
    viewModel->loadSeedBackupReminder();
    QWidget* card = page->findChild<QWidget*>(NewHomePage::seedCardKey());
    ASSERT_TRUE(card && card->isVisible());
    QTest::mouseClick(card, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    // The backup was confirmed on the page above; coming back reads the flag again.
    w->walletInfo()->showSeedBackupReminder = false;
    navigator->pop();
    EXPECT_TRUE(
        waitUntil([&] { return !page->findChild<QWidget*>(NewHomePage::seedCardKey())->isVisible(); }));
}

TEST_F(HomePageTest, TheUnconfirmedRowShowsOnlyAPendingAmountAndExplainsIt) {
    auto w = open(QStringLiteral("Monero"), WalletType::monero);
    NewHomePage* page = build();
    auto* row = page->findChild<newui::UnconfirmedBalanceWidget*>(newui::UnconfirmedBalanceWidget::key());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isVisible());
    const auto xmr = w->currency();
    w->setBalance(xmr, std::make_shared<Balance>(Money(0, xmr), Money::parse(QStringLiteral("0.25"), xmr)));
    ASSERT_TRUE(row->isVisible());
    EXPECT_EQ(row->stateText(), QStringLiteral("confirming"));
    EXPECT_TRUE(row->amountText().endsWith(QStringLiteral(" XMR"))) << row->amountText().toStdString();
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] {
        auto* text = shownWidget<QLabel>(QStringLiteral("unconfirmed_balance_text"));
        return text &&
               text->text().contains(QStringLiteral("is currently being confirmed on the blockchain.")) &&
               text->text().contains(QStringLiteral("XMR"));
    }));
    closeWindowAndDialogs(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Hidden balances count as nothing pending.
    reactive::runInAction([&] { settings->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance()); });
    EXPECT_FALSE(row->isVisible());
}

// The row's confirmation progress reads every history row: a hidden row must not make them, or the home
// of a long history pays for the whole list before it shows its three newest.
TEST_F(HomePageTest, AHiddenUnconfirmedRowLeavesTheFullHistoryUnmade) {
    auto w = open(QStringLiteral("Main"), WalletType::zcash);
    for (int i = 0; i < 5; ++i) {
        auto t = std::make_shared<TransactionInfo>();
        t->setId(QStringLiteral("t%1").arg(i));
        t->setTxHash(t->id());
        t->setAmount(Money(1000, w->currency()));
        t->setDirection(TransactionDirection::incoming);
        t->setIsPending(i == 0);
        t->setConfirmations(i == 0 ? 0 : 6);
        t->setDate(QDateTime::currentDateTime().addSecs(-600 * (i + 1)));
        w->transactionHistory().addOne(std::move(t));
    }
    NewHomePage* page = build();
    auto* row = page->findChild<newui::UnconfirmedBalanceWidget*>(newui::UnconfirmedBalanceWidget::key());
    ASSERT_NE(row, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(viewModel->transactions.made());
    // Once something is pending the row shows, and its progress is read from the rows.
    const auto zec = w->currency();
    w->setBalance(zec, std::make_shared<Balance>(Money(0, zec), Money::parse(QStringLiteral("0.25"), zec)));
    ASSERT_TRUE(waitUntil([&] { return row->isVisible(); }));
    EXPECT_TRUE(viewModel->transactions.made());
}

// The confirming amount reads as the front card reads the same amount: its display digits (cut, not rounded)
// and the language's grouping, in the row and in the sheet it opens.
TEST_F(HomePageTest, TheUnconfirmedRowAndItsSheetShowTheAmountAsTheCardDoes) {
    struct Case {
        const char* amount;
        const char* language;
        const char* shown;
    };
    const Case cases[] = {
        {"2075.598833517739", "en", "2,075.59883351"},
        {"0.25", "en", "0.25"},
        {"0.000000019999", "en", "0.00000001"},
        {"1234567.5", "de", "1.234.567,5"},
    };
    auto w = open(QStringLiteral("Monero"), WalletType::monero);
    NewHomePage* page = build();
    auto* row = page->findChild<newui::UnconfirmedBalanceWidget*>(newui::UnconfirmedBalanceWidget::key());
    ASSERT_NE(row, nullptr);
    const auto xmr = w->currency();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        reactive::runInAction([&] { settings->languageCode.set(QString::fromLatin1(c.language)); });
        const Money amount = Money::parse(QString::fromLatin1(c.amount), xmr);
        w->setBalance(xmr, std::make_shared<Balance>(amount, amount));
        ASSERT_TRUE(row->isVisible());
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(row->amountText(), shown + QStringLiteral(" XMR"));
        const auto card = viewModel->balanceViewModel().getMainBalanceRecord(false);
        ASSERT_TRUE(card);
        EXPECT_EQ(card->availableBalance, shown);
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] {
            auto* text = shownWidget<QLabel>(QStringLiteral("unconfirmed_balance_text"));
            return text &&
                   text->text().startsWith(shown + QStringLiteral(" XMR is currently being confirmed"));
        })) << shown.toStdString();
        closeWindowAndDialogs(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
}

TEST_F(HomePageTest, TheZcashNoticeShowsOncePerInstallation) {
    auto w = open(QStringLiteral("Zcash"), WalletType::zcash);
    const auto zec = w->currency();
    w->setBalance(zec, std::make_shared<Balance>(Money(0, zec), Money::parse(QStringLiteral("1.5"), zec)));
    NewHomePage* page = build();
    ASSERT_FALSE(settings->zcashMigrationModalViewed.get());
    reactive::runInAction([] { zcashDouble()->orchardMigratable.set(true); });
    EXPECT_TRUE(settings->zcashMigrationModalViewed.get());
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("zcash_migration_continue")) != nullptr; }));
    closeWindowAndDialogs(window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    reactive::runInAction([] { zcashDouble()->orchardMigratable.set(false); });
    reactive::runInAction([] { zcashDouble()->orchardMigratable.set(true); });
    QApplication::processEvents();
    EXPECT_EQ(shownWidget(QStringLiteral("zcash_migration_modal")), nullptr);
    // The unconfirmed row explains the migration, without Continue.
    auto* row = page->findChild<newui::UnconfirmedBalanceWidget*>(newui::UnconfirmedBalanceWidget::key());
    ASSERT_TRUE(row->isVisible());
    EXPECT_EQ(row->stateText(), QStringLiteral("migrating to Ironwood"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return shownWidget(QStringLiteral("zcash_migration_modal")) != nullptr; }));
    EXPECT_EQ(shownWidget(QStringLiteral("zcash_migration_continue")), nullptr);
}

// Takes what the application hands the browser.
class BrowserCatcher : public QObject {
    Q_OBJECT
public:
    BrowserCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~BrowserCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

TEST(ZcashNotice, LearnMoreOpensTheMigrationPageOfTheDocumentationSiteAndLeavesTheSheet) {
    const QUrl page = newui::ZcashMigrationModal::learnMoreUrl();
    EXPECT_EQ(page.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(page.host().isEmpty());
    EXPECT_TRUE(page.path().endsWith(QStringLiteral("/cryptos/zcash/ironwood-migration")));
    EXPECT_FALSE(page.path().contains(QStringLiteral("//")));
    for (const bool withContinue : {true, false}) {
        SCOPED_TRACE(withContinue);
        BrowserCatcher browser;
        int closed = 0;
        newui::ZcashMigrationModal modal(QStringLiteral("1.5 ZEC"), withContinue, [&] { ++closed; });
        modal.resize(420, 700);
        modal.show();
        auto* learnMore = modal.findChild<QPushButton*>(newui::ZcashMigrationModal::learnMoreKey());
        ASSERT_NE(learnMore, nullptr);
        EXPECT_EQ(learnMore->text(), QStringLiteral("Learn More"));
        learnMore->click();
        EXPECT_EQ(browser.opened, QList<QUrl>{page});
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(modal.findChild<QPushButton*>(QStringLiteral("zcash_migration_continue")) != nullptr,
                  withContinue);
    }
}

TEST(HomeFade, TheOldLookFadesOutOverTheNewAndGoes) {
    QWidget widget;
    widget.resize(120, 60);
    widget.setStyleSheet(QStringLiteral("background: red"));
    widget.setAutoFillBackground(true);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const QImage before = widget.grab().toImage();
    int changes = 0;
    QPointer<QWidget> cover = newui::crossFade(&widget, 150, [&] {
        ++changes;
        widget.setStyleSheet(QStringLiteral("background: blue"));
    });
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->geometry(), widget.rect());
    EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(static_cast<QLabel*>(cover.data())->pixmap().toImage().convertToFormat(before.format()),
              before);
    EXPECT_TRUE(waitUntil([&] { return cover.isNull(); }, 3000));

    // Without animations, or on a widget not shown, the change alone.
    const double scale = newui::setAnimationScale(0);
    EXPECT_EQ(newui::crossFade(&widget, 150, [&] { ++changes; }), nullptr);
    newui::setAnimationScale(scale);
    widget.hide();
    EXPECT_EQ(newui::crossFade(&widget, 150, [&] { ++changes; }), nullptr);
    EXPECT_EQ(changes, 3);
}

TEST(HomeFade, ARowGrowsInAndShrinksAwayAndAChangeOfMindStartsWhereItIs) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* row = new QLabel(QStringLiteral("Long press card to show balance"));
    row->setFixedHeight(48);
    column->addWidget(row);
    column->addStretch();
    row->hide();
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const double scale = newui::setAnimationScale(1);
    newui::growVisible(row, true, 300);
    EXPECT_TRUE(row->isVisible());
    EXPECT_LT(row->maximumHeight(), 48) << "it starts from nothing";
    ASSERT_TRUE(waitUntil([&] { return row->maximumHeight() > 0; }));
    // Hidden again halfway: it shrinks from where it got to and ends hidden with its sizes back.
    newui::growVisible(row, false, 300);
    EXPECT_TRUE(row->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !row->isVisible(); }, 3000));
    EXPECT_EQ(row->minimumHeight(), 48);
    EXPECT_EQ(row->maximumHeight(), 48);
    newui::growVisible(row, true, 300);
    ASSERT_TRUE(waitUntil([&] { return row->height() == 48 && row->maximumHeight() == 48; }, 3000));
    EXPECT_TRUE(row->isVisible());
    newui::setAnimationScale(0);
    newui::growVisible(row, false, 300);
    EXPECT_FALSE(row->isVisible()) << "at once without animations";
    newui::setAnimationScale(scale);
}

TEST_F(HomePageTest, FlippingTheLightningModeCrossFadesTheCards) {
    dashboardBitcoin().lightning = true;
    open(QStringLiteral("Lightning"), WalletType::bitcoin);
    NewHomePage* page = build();
    ASSERT_TRUE(viewModel->hasLightning.get());
    auto* switcher = page->findChild<QAbstractButton*>(newui::LightningSwitcher::key());
    ASSERT_TRUE(switcher && switcher->isVisible());
    const double scale = newui::setAnimationScale(1);
    QTest::mouseClick(switcher, Qt::LeftButton, {}, switcher->rect().center());
    newui::setAnimationScale(scale);
    EXPECT_TRUE(viewModel->lightningMode.get());
    QPointer<QWidget> cover = page->cards()->findChild<QWidget*>(QStringLiteral("cross_fade_cover"));
    ASSERT_TRUE(cover) << "the cards changed without a cross-fade";
    EXPECT_TRUE(waitUntil([&] { return cover.isNull(); }, 3000));
}

TEST_F(HomePageTest, TheHiddenBalanceHintAndTheAssetsHistorySlot) {
    registerPage(registry, NewHomePage::assetsHistoryType(), [](const std::any& arguments, QWidget* parent) {
        EXPECT_TRUE(route_args::as<std::shared_ptr<DashboardViewModel>>(arguments));
        auto* section = new QLabel(QStringLiteral("assets"), parent);
        section->setObjectName(QStringLiteral("scripted_assets_section"));
        return section;
    });
    open(QStringLiteral("Main"), WalletType::litecoin);
    NewHomePage* page = build();
    EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("scripted_assets_section")), nullptr);
    QWidget* hint = page->findChild<QWidget*>(NewHomePage::hiddenHintKey());
    EXPECT_FALSE(hint->isVisible());
    reactive::runInAction([&] { settings->balanceDisplayMode.set(&BalanceDisplayMode::hiddenBalance()); });
    EXPECT_TRUE(hint->isVisible());
}

TEST_F(HomePageTest, TheSectionIsHandedTheHomesNFTViewModelWhichTheRefreshReloads) {
    // The NFT indexer at a closed loopback port: the fetch starts and fails at once.
    const SolanaEndpoints endpoints = SolanaEndpoints::current();
    SolanaEndpoints::replace({QStringLiteral("127.0.0.1:9"), QStringLiteral("key"), QString()});
    const auto restore = qScopeGuard([endpoints] { SolanaEndpoints::replace(endpoints); });
    registry.registerFactory<NFTViewModel>(
        [this] { return std::make_shared<NFTViewModel>(appStore, nullptr); });
    std::vector<std::shared_ptr<NFTViewModel>> handed;
    registerPage(
        registry, NewHomePage::assetsHistoryType(), [&handed](const std::any& arguments, QWidget* parent) {
            const auto both =
                route_args::as<std::pair<std::shared_ptr<DashboardViewModel>, std::shared_ptr<NFTViewModel>>>(
                    arguments);
            EXPECT_TRUE(both.first);
            handed.push_back(both.second);
            return new QWidget(parent);
        });
    open(QStringLiteral("Main"), WalletType::solana);
    NewHomePage* page = build();
    ASSERT_FALSE(handed.empty());
    ASSERT_TRUE(page->nftViewModel());
    for (const auto& each : handed)
        EXPECT_EQ(each, page->nftViewModel()) << "every build hands the home's one view model";
    const std::shared_ptr<NFTViewModel> nfts = page->nftViewModel();
    EXPECT_FALSE(nfts->isLoading.get());
    QTest::keyClick(page, Qt::Key_F5);
    EXPECT_TRUE(nfts->isLoading.get()) << "the refresh starts the NFT fetch";
    EXPECT_TRUE(waitUntil([&] { return !nfts->isLoading.get(); }, 30000));
    // A pull past the top of the list refreshes as well: two upward wheel steps of 80 points.
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("home_page_scroll"));
    ASSERT_TRUE(scroll);
    ASSERT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->minimum());
    test::wheelOn(scroll, 80);
    EXPECT_FALSE(nfts->isLoading.get()) << "the first 80 points start nothing";
    test::wheelOn(scroll, 80);
    EXPECT_TRUE(nfts->isLoading.get()) << "the pull starts the NFT fetch";
    EXPECT_TRUE(waitUntil([&] { return !nfts->isLoading.get(); }, 30000));
}

} // namespace
} // namespace qv::test

#include "dashboard_home_test.moc"
