// The entry into the product's additions: the card, the checks of wallet and chain before a visit, the
// page it pushes, the message when the chain cannot be reached, and the authorisation it gives pages.

#include "ui/classic/corvane/corvane_entry.h"
#include "ui/classic/corvane/corvane_review.h"
#include "ui/classic/corvane/corvane_module.h"
#include "ui/classic/corvane/kvn_swap_page.h"

#include "corvane/corvane_client.h"

#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "run_task.h"
#include "wait_until.h"

#include "app_core/exception_handler.h"
#include "auth/auth_navigation.h"
#include "core_services/service_registry.h"
#include "dashboard/dex_navigation.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/registered_page.h"
#include "wallets/evm/proxy/qv_evm.h"

#include <QApplication>
#include <QDialog>
#include <QGlyphRun>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// The PIN or code page: it hands its completion to the test, which answers in the user's place.
class AnsweredAuthPage : public QWidget, public AuthPageHandle {
public:
    AnsweredAuthPage(Navigator* navigator, QWidget* parent) : QWidget(parent), m_navigator(navigator) {}
    void replaceWith(const QString&, std::any) override {}
    QCoro::Task<> pop() override {
        if (m_navigator)
            m_navigator->pop();
        co_return;
    }

private:
    QPointer<Navigator> m_navigator;
};

class CorvaneEntryTest : public test::ThemedTest {
protected:
    void SetUp() override {
        test::ThemedTest::SetUp();
        window.resize(500, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator([this](const RouteSettings& settings) {
            PageRoute route;
            route.name = settings.name;
            const QString name = settings.name.value_or(QString());
            const std::any arguments = settings.arguments;
            route.builder = [this, name, arguments](QWidget* parent) -> QWidget* {
                routes.push_back(name);
                if (name == QStringLiteral("/auth") || name == QStringLiteral("/totp_auth_code_page")) {
                    auto* page = new AnsweredAuthPage(navigator, parent);
                    if (const auto* pin = std::any_cast<AuthPageCompletion>(&arguments))
                        completion = *pin;
                    if (const auto* totp = std::any_cast<TotpAuthArgumentsModel>(&arguments)) {
                        EXPECT_FALSE(totp->isForSetup);
                        completion = totp->onTotpAuthenticationFinished;
                    }
                    authPage = page;
                    return page;
                }
                auto* home = new QWidget(parent);
                home->setObjectName(QStringLiteral("home"));
                return home;
            };
            return route;
        });
        layout->addWidget(navigator);
        navigator->pushNamed(QStringLiteral("/"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        delete navigator;
        test::ThemedTest::TearDown();
    }

    QWidget* home() const { return window.findChild<QWidget*>(QStringLiteral("home")); }
    QPushButton* button(const QString& key) const {
        for (QPushButton* b : window.findChildren<QPushButton*>(key))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    bool labelShown(const QString& text) const {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (QLabel* label : top->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == text)
                    return true;
        return false;
    }
    CorvaneEntryServices services(std::optional<int> chain) {
        CorvaneEntryServices s;
        s.registry = &registry;
        s.evm = &proxy;
        s.selectedChain = [this, chain] { return switched ? std::optional<int>(56) : chain; };
        s.selectChain = [this]() -> QCoro::Task<void> {
            ++switches;
            if (switchFails)
                throw std::runtime_error("node unreachable");
            switched = true;
            co_return;
        };
        s.makeSession = [this] {
            ++sessions;
            return QovaCorvaneSession::create(QovaCorvaneSessionServices{}, fixture.appStore->wallet.get());
        };
        return s;
    }
    // Runs a visit until the predicate holds; the visit goes on in the background.
    void open(const CorvaneEntryServices& s, CorvaneOpenArgs args = {}) {
        ExceptionHandler::runGuarded(CorvaneEntry::open(QPointer<QWidget>(home()), model, s, args));
        QApplication::processEvents();
    }

    test::DashboardFixture fixture;
    QVEVM proxy;
    std::shared_ptr<DashboardViewModel> model;
    ServiceRegistry registry;
    QWidget window;
    Navigator* navigator = nullptr;
    std::vector<QString> routes;
    std::optional<AuthPageCompletion> completion;
    QPointer<AnsweredAuthPage> authPage;
    int sessions = 0;
    int switches = 0;
    bool switched = false;
    bool switchFails = false;
};

TEST_F(CorvaneEntryTest, ANonEvmWalletGetsOnlyTheDialog) {
    fixture.open(WalletType::bitcoin);
    model = fixture.model();
    open(services(56));
    ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::evmDialogKey()) != nullptr; }));
    EXPECT_TRUE(labelShown(QStringLiteral(
        "Select or create an EVM wallet, then open Corvane. Network fees require BNB on BSC.")));
    button(CorvaneEntry::evmDialogKey())->click();
    EXPECT_TRUE(waitUntil([&] { return button(CorvaneEntry::evmDialogKey()) == nullptr; }));
    EXPECT_EQ(sessions, 0);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(CorvaneEntryTest, AnotherChainIsSwitchedOnlyWhenTheUserSaysSo) {
    fixture.open(WalletType::bsc);
    model = fixture.model();
    // Cancel keeps the chain and opens nothing.
    open(services(1));
    ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::switchCancelKey()) != nullptr; }));
    EXPECT_TRUE(labelShown(QStringLiteral("Switch the selected wallet to BNB Smart Chain to use Corvane?")));
    button(CorvaneEntry::switchCancelKey())->click();
    EXPECT_TRUE(waitUntil([&] { return button(CorvaneEntry::switchCancelKey()) == nullptr; }));
    QApplication::processEvents();
    EXPECT_EQ(switches, 0);
    EXPECT_EQ(sessions, 0);
    EXPECT_EQ(navigator->depth(), 1);

    // Switch moves the wallet, then the visit's page opens: the programme page, not registered yet.
    open(services(1));
    ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::switchKey()) != nullptr; }));
    button(CorvaneEntry::switchKey())->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(sessions, 1);
    EXPECT_TRUE(waitUntil([&] { return labelShown(QStringLiteral("No route defined for CorvanePage")); }));
}

TEST_F(CorvaneEntryTest, EachRowOpensItsPageOrItsNoRoutePage) {
    fixture.open(WalletType::bsc);
    model = fixture.model();
    registerPage(registry, QStringLiteral("KvnSwapPage"), [](const std::any& arguments, QWidget* parent) {
        const auto& visit = std::any_cast<const CorvaneVisit&>(arguments);
        auto* page = new QLabel(
            QStringLiteral("swap %1").arg(visit.args.buy.value_or(false) ? "buy" : "sell"), parent);
        EXPECT_FALSE(visit.actions.has_value());
        EXPECT_TRUE(visit.session && visit.client && visit.authorize && visit.openTransaction);
        return page;
    });
    CorvaneOpenArgs buy;
    buy.buy = true;
    open(services(56), buy);
    ASSERT_TRUE(waitUntil([&] { return labelShown(QStringLiteral("swap buy")); }));
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    CorvaneOpenArgs limit;
    limit.buy = false;
    limit.limit = true;
    open(services(56), limit);
    EXPECT_TRUE(waitUntil([&] { return labelShown(QStringLiteral("No route defined for DexLimitPage")); }));
    EXPECT_EQ(sessions, 2);
}

TEST_F(CorvaneEntryTest, TheSwapGoesThroughTheDexNavigationAroundItElseAVisitOfItsOwn) {
    fixture.open(WalletType::bsc);
    model = fixture.model();
    registerPage(registry, QStringLiteral("KvnSwapPage"), [](const std::any& arguments, QWidget* parent) {
        const auto& visit = std::any_cast<const CorvaneVisit&>(arguments);
        EXPECT_EQ(visit.args.market, DexMarket::usdt);
        return new QLabel(QStringLiteral("swap %1").arg(visit.args.buy.value_or(true) ? "buy" : "sell"), parent);
    });
    // Without a scope: a visit of its own.
    ExceptionHandler::runGuarded(CorvaneEntry::openKvnSwap(QPointer<QWidget>(home()), model, services(56), false));
    ASSERT_TRUE(waitUntil([&] { return labelShown(QStringLiteral("swap sell")); }));
    EXPECT_EQ(sessions, 1);
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));

    // Under a scope that opens the trade: only the scope is asked, with the direction.
    std::vector<bool> asked;
    bool opens = true;
    auto* scope = new DexNavigation(&window, [&](bool buy) {
        asked.push_back(buy);
        return opens;
    });
    ExceptionHandler::runGuarded(CorvaneEntry::openKvnSwap(QPointer<QWidget>(home()), model, services(56), true));
    QApplication::processEvents();
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(navigator->depth(), 1);
    // A scope that opens nothing leaves it to a visit.
    opens = false;
    ExceptionHandler::runGuarded(CorvaneEntry::openKvnSwap(QPointer<QWidget>(home()), model, services(56), true));
    ASSERT_TRUE(waitUntil([&] { return labelShown(QStringLiteral("swap buy")); }));
    EXPECT_EQ(asked, (std::vector<bool>{true, true}));
    EXPECT_EQ(sessions, 2);
    delete scope;
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));

    // The trade with no direction is the programme's visit.
    ExceptionHandler::runGuarded(
        CorvaneEntry::openDexTrade(QPointer<QWidget>(home()), model, services(56), std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return labelShown(QStringLiteral("No route defined for CorvanePage")); }));
}

TEST_F(CorvaneEntryTest, DexPagesGetActionsThatSignOnlyOffHardwareWallets) {
    std::optional<bool> canSign;
    registerPage(registry, QStringLiteral("DexWrapPage"), [&](const std::any& arguments, QWidget* parent) {
        const auto& visit = std::any_cast<const CorvaneVisit&>(arguments);
        EXPECT_TRUE(visit.actions.has_value());
        if (visit.actions) {
            canSign = visit.actions->canSign;
            EXPECT_TRUE(visit.actions->send && visit.actions->authorize && visit.actions->viewTransaction &&
                        visit.actions->sign && visit.actions->signGas);
        }
        return new QLabel(QStringLiteral("wrap"), parent);
    });
    struct Case {
        std::optional<HardwareWalletType> hardware;
        bool canSign;
    };
    for (const Case& c : {Case{std::nullopt, true}, Case{HardwareWalletType::ledger, false}}) {
        SCOPED_TRACE(c.canSign);
        canSign.reset();
        fixture.open(WalletType::bsc, c.hardware);
        model = fixture.model();
        CorvaneOpenArgs args;
        args.wrap = true;
        args.twap = true;
        open(services(56), args);
        ASSERT_TRUE(waitUntil([&] { return canSign.has_value(); }));
        EXPECT_EQ(*canSign, c.canSign);
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    }
}

TEST_F(CorvaneEntryTest, TheSessionsSendDialogSendsOnlyForSend) {
    const CorvaneSendDialog texts{QStringLiteral("Send transaction"),
                                  QStringLiteral("Wrap 1.5 BNB\n\nWallet network fee: 0.0000210000 BNB"),
                                  QStringLiteral("Cancel"), QStringLiteral("Send")};
    struct Case {
        const char* press;
        bool sent;
    };
    for (const Case& c : {Case{"corvane_send_confirm", true}, Case{"corvane_send_cancel", false}}) {
        SCOPED_TRACE(c.press);
        std::optional<bool> answer;
        auto asked = [](QPointer<QWidget> context, CorvaneSendDialog dialog,
                        std::optional<bool>* out) -> QCoro::Task<void> {
            QCoro::Task<bool> shown = CorvaneEntry::askSend(context, std::move(dialog));
            *out = co_await std::move(shown);
        };
        ExceptionHandler::runGuarded(asked(QPointer<QWidget>(home()), texts, &answer));
        ASSERT_TRUE(waitUntil([&] { return button(QString::fromLatin1(c.press)) != nullptr; }));
        EXPECT_TRUE(labelShown(texts.title));
        EXPECT_TRUE(labelShown(texts.text));
        EXPECT_EQ(button(CorvaneEntry::sendKey())->text(), QStringLiteral("Send"));
        EXPECT_FALSE(answer.has_value()) << "the answer waits for a press";
        button(QString::fromLatin1(c.press))->click();
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.sent);
    }
    // Without its page there is no dialog, and nothing is sent.
    std::optional<bool> answer;
    auto asked = [](CorvaneSendDialog dialog, std::optional<bool>* out) -> QCoro::Task<void> {
        QCoro::Task<bool> shown = CorvaneEntry::askSend(QPointer<QWidget>(), std::move(dialog));
        *out = co_await std::move(shown);
    };
    ExceptionHandler::runGuarded(asked(texts, &answer));
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

// Inter's contextual alternate turns an x between digits into a multiplication sign when shaped: the shown
// label holding `text` takes the address font, in which "0x1" draws the font's own glyph of each character.
void expectShownAsTyped(const QString& text) {
    QLabel* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text)
                shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->font().styleStrategy() & QFont::PreferNoShaping);
    QTextLayout layout(QStringLiteral("0x1"), shown->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.front().glyphIndexes(), runs.front().rawFont().glyphIndexesForString(QStringLiteral("0x1")));
}

TEST_F(CorvaneEntryTest, TheSendDialogDrawsTheDescriptionsAddressesAsTyped) {
    const QString text = QStringLiteral("Approve 0x884d0000000000000000000000000000000000a1 for 0x1");
    const CorvaneSendDialog texts{QStringLiteral("Send transaction"), text, QStringLiteral("Cancel"),
                                  QStringLiteral("Send")};
    std::optional<bool> answer;
    auto asked = [](QPointer<QWidget> context, CorvaneSendDialog dialog,
                    std::optional<bool>* out) -> QCoro::Task<void> {
        QCoro::Task<bool> shown = CorvaneEntry::askSend(context, std::move(dialog));
        *out = co_await std::move(shown);
    };
    ExceptionHandler::runGuarded(asked(QPointer<QWidget>(home()), texts, &answer));
    ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::sendKey()) != nullptr; }));
    expectShownAsTyped(text);
    button(CorvaneEntry::sendCancelKey())->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

// The pages' own review (the swap's "Confirm swap" with its recipient) too.
TEST_F(CorvaneEntryTest, TheReviewDialogDrawsItsBodysAddressesAsTyped) {
    const QString body = QStringLiteral("Route: USDT → WBNB → KVN\nRecipient:\n0x0EDF444970EAa4f679c219b700B2DC0B2D570194");
    QPointer<QDialog> dialog = showCorvaneReview(home(), QStringLiteral("Confirm swap"), body, QStringLiteral("Cancel"),
                                        QStringLiteral("Confirm"), QStringLiteral("review_cancel"),
                                        QStringLiteral("review_confirm"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return button(QStringLiteral("review_confirm")) != nullptr; }));
    expectShownAsTyped(body);
    button(QStringLiteral("review_cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
}

TEST_F(CorvaneEntryTest, AFailingSwitchShowsTheMessageAndOpensNothing) {
    fixture.open(WalletType::bsc);
    model = fixture.model();
    switchFails = true;
    open(services(1));
    ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::switchKey()) != nullptr; }));
    button(CorvaneEntry::switchKey())->click();
    EXPECT_TRUE(waitUntil(
        [&] { return labelShown(QStringLiteral("Could not connect to BSC. Check the selected node.")); }));
    EXPECT_EQ(sessions, 0);
    EXPECT_EQ(navigator->depth(), 1);
}

TEST_F(CorvaneEntryTest, TheTextsAreRussianWithTheLanguageSetting) {
    fixture.settings->languageCode.set(QStringLiteral("ru"));
    fixture.open(WalletType::bsc);
    model = fixture.model();
    open(services(1));
    ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::switchKey()) != nullptr; }));
    EXPECT_TRUE(
        labelShown(QStringLiteral("Переключить выбранный кошелёк на BNB Smart Chain для работы с Corvane?")));
    EXPECT_EQ(button(CorvaneEntry::switchKey())->text(), QStringLiteral("Переключить"));
    button(CorvaneEntry::switchCancelKey())->click();

    CorvaneEntry card(model, services(56));
    EXPECT_NE(card.findChild<QLabel*>(QStringLiteral("corvane_entry_subtitle")), nullptr);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("corvane_entry_subtitle"))->text(),
              QStringLiteral("Депозиты, доход и реферальная сеть"));
    EXPECT_TRUE(corvaneRussian(QStringLiteral("ru_RU")));
    EXPECT_FALSE(corvaneRussian(QStringLiteral("en")));
    EXPECT_FALSE(corvaneRussian(QString()));
}

TEST_F(CorvaneEntryTest, AuthorisationAsksTheCodeOnlyWhenBothSettingsAskForIt) {
    fixture.open(WalletType::bsc);
    model = fixture.model();
    struct Case {
        bool totp;
        bool nonContact;
        std::vector<QString> pages;
    };
    for (const Case& c :
         {Case{true, false, {QStringLiteral("/auth")}}, Case{false, true, {QStringLiteral("/auth")}},
          Case{true, true, {QStringLiteral("/auth"), QStringLiteral("/totp_auth_code_page")}}}) {
        SCOPED_TRACE(c.pages.size());
        fixture.settings->useTOTP2FA.set(c.totp);
        fixture.settings->shouldRequireTOTP2FAForSendsToNonContact.set(c.nonContact);
        routes.clear();
        std::optional<bool> answer;
        auto run = [&]() -> QCoro::Task<void> {
            QCoro::Task<bool> asked = CorvaneEntry::authorize(QPointer<QWidget>(home()), model);
            answer = co_await std::move(asked);
        };
        ExceptionHandler::runGuarded(run());
        for (size_t i = 0; i < c.pages.size(); ++i) {
            ASSERT_TRUE(waitUntil([&] { return routes.size() == i + 1 && authPage && completion; }));
            EXPECT_EQ(routes[i], c.pages[i]);
            AuthPageCompletion done = *completion;
            completion.reset();
            done(true, *authPage);
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_TRUE(*answer);
        EXPECT_EQ(routes, c.pages);
    }
    // A refused PIN answers false once the page is closed.
    fixture.settings->useTOTP2FA.set(false);
    routes.clear();
    std::optional<bool> answer;
    auto run = [&]() -> QCoro::Task<void> {
        QCoro::Task<bool> asked = CorvaneEntry::authorize(QPointer<QWidget>(home()), model);
        answer = co_await std::move(asked);
    };
    ExceptionHandler::runGuarded(run());
    ASSERT_TRUE(waitUntil([&] { return authPage && completion; }));
    (*completion)(false, *authPage);
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

TEST_F(CorvaneEntryTest, TheCardIsRegisteredForTheHomePage) {
    fixture.open(WalletType::bsc);
    model = fixture.model();
    registerCorvanePages(registry);
    ASSERT_TRUE(hasRegisteredPage(registry, QStringLiteral("CorvaneEntry")));
    std::unique_ptr<QWidget> card(
        buildRegisteredPage(registry, QStringLiteral("CorvaneEntry"), model, std::nullopt, nullptr));
    auto* title = card->findChild<QLabel*>(QStringLiteral("corvane_entry_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Corvane"));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("corvane_entry_subtitle"))->text(),
              QStringLiteral("Deposits, yield and your network"));
    auto* press = card->findChild<QPushButton*>(CorvaneEntry::cardKey());
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    // The dashboard's ways in.
    EXPECT_TRUE(registry.isRegistered<DexTradeOpener>(kvnSwapOpenerName()));
    EXPECT_TRUE(registry.isRegistered<DexTradeOpener>(dexTradeOpenerName()));
    // The swap page opened without a visit stays the route's no-route page; a visit's buy gets the page.
    ASSERT_TRUE(hasRegisteredPage(registry, QStringLiteral("KvnSwapPage")));
    std::unique_ptr<QWidget> alone(
        buildRegisteredPage(registry, QStringLiteral("KvnSwapPage"), {}, std::nullopt, nullptr));
    EXPECT_EQ(qobject_cast<KvnSwapPage*>(alone.get()), nullptr);
    CorvaneVisit visit;
    visit.model = model;
    visit.session = QovaCorvaneSession::create(QovaCorvaneSessionServices{}, fixture.appStore->wallet.get());
    visit.client = std::make_shared<CorvaneClient>(visit.session);
    visit.args.buy = false;
    std::unique_ptr<QWidget> page(
        buildRegisteredPage(registry, QStringLiteral("KvnSwapPage"), visit, std::nullopt, nullptr));
    auto* swap = qobject_cast<KvnSwapPage*>(page.get());
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(swap->title(), QStringLiteral("Sell KVN"));
}

// Not a check: the card, the dialog asking for an EVM wallet and the chain switch dialog, in both
// brightnesses and in English and Russian, when QV_ROAD_SHOTS names a folder.
TEST_F(CorvaneEntryTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const char* language : {"en", "ru"}) {
            fixture.settings->languageCode.set(QString::fromLatin1(language));
            const QString suffix =
                QStringLiteral("_%1_%2.png").arg(QLatin1String(themeName), QLatin1String(language));
            fixture.open(WalletType::bsc);
            model = fixture.model();
            {
                QWidget frame;
                frame.resize(500, 120);
                auto* column = new QVBoxLayout(&frame);
                column->addWidget(new CorvaneEntry(model, services(56)));
                column->addStretch(1);
                frame.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
                EXPECT_TRUE(frame.grab().save(folder + QStringLiteral("/corvane_entry_card") + suffix));
            }
            open(services(1));
            ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::switchCancelKey()) != nullptr; }));
            QApplication::processEvents();
            EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/corvane_entry_switch") + suffix));
            button(CorvaneEntry::switchCancelKey())->click();
            ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::switchCancelKey()) == nullptr; }));

            fixture.open(WalletType::bitcoin);
            model = fixture.model();
            open(services(56));
            ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::evmDialogKey()) != nullptr; }));
            QApplication::processEvents();
            EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/corvane_entry_evm_only") + suffix));
            button(CorvaneEntry::evmDialogKey())->click();
            ASSERT_TRUE(waitUntil([&] { return button(CorvaneEntry::evmDialogKey()) == nullptr; }));
        }
    }
}

} // namespace
} // namespace qv
