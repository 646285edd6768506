// The referral network and deposit positions pages over ganache with the programme contract: a wallet's
// referrals paged ten at a time, a descent into a referral and back, searches inside and outside the
// network, grant chips, a failed refresh that keeps the cards, and a member's positions paged and failing.

#include "ui/classic/corvane/corvane_network_page.h"
#include "ui/classic/corvane/corvane_referral_lots_page.h"

#include "kit_themed_test.h"
#include "programme_test_chain.h"
#include "wait_until.h"

#include "app_core/exception_handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

using programme::CorvaneNetworkPage;
using programme::CorvaneNetworkPageArguments;
using programme::CorvaneReferralLotsPage;
using programme::CorvaneReferralLotsPageArguments;
using test::dollars;
using test::runTask;
using test::waitUntil;

QString memberAddress(int n) {
    return QStringLiteral("0x%1").arg(0x5000 + n, 40, 16, QLatin1Char('0'));
}

class CorvaneNetworkPageChainTest : public test::ProgrammeChainTest {
protected:
    void SetUp() override {
        test::ProgrammeChainTest::SetUp();
        themes.loadThemePreferences(*prefs);
        provider = std::make_unique<kit::ThemeProvider>(themes);
        themes.setTheme(ThemeList::lightTheme());
        join();
    }
    std::unique_ptr<CorvaneNetworkPage> openNetwork() {
        CorvaneNetworkPageArguments arguments;
        arguments.client = client;
        arguments.snapshot = std::make_shared<const CorvaneSnapshot>(runTask(client->snapshot(0)));
        arguments.openLots = [this](QString address) { lotsOpened.push_back(address); };
        auto page = std::make_unique<CorvaneNetworkPage>(std::move(arguments));
        page->resize(440, 900);
        page->show();
        return page;
    }
    static bool settled(CorvaneNetworkPage& page) { return !page.loading(); }
    QPushButton* button(QWidget& page, const QString& key) { return page.findChild<QPushButton*>(key); }
    QString label(QWidget& page, const QString& key) {
        auto* found = page.findChild<QLabel*>(key);
        return found ? found->text() : QStringLiteral("(missing)");
    }
    void press(CorvaneNetworkPage& page, QPushButton* pressed) {
        ASSERT_NE(pressed, nullptr);
        ASSERT_TRUE(pressed->isEnabled());
        pressed->click();
        ASSERT_TRUE(waitUntil([&] { return settled(page); }, 60000));
    }
    int cards(QWidget& page) {
        int shown = 0;
        for (QWidget* w : page.findChildren<QWidget*>())
            shown += w->objectName().startsWith(QStringLiteral("corvane_referral_0x")) ? 1 : 0;
        return shown;
    }

    std::unique_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
    std::vector<QString> lotsOpened;
};

TEST_F(CorvaneNetworkPageChainTest, TwentyFiveReferralsArePagedTenTenAndFiveAndAReferralOpensItsOwn) {
    for (int n = 0; n < 25; ++n)
        c().setMember(memberAddress(n), chain->maker);
    c().setMember(memberAddress(100), memberAddress(0));
    auto page = openNetwork();
    ASSERT_TRUE(waitUntil([&] { return settled(*page) && !page->members().isEmpty(); }, 60000));
    EXPECT_EQ(label(*page, QStringLiteral("corvane_network_level")), QStringLiteral("Level 1"));
    EXPECT_FALSE(button(*page, QStringLiteral("corvane_network_parent"))->isVisible());
    struct Step {
        int shown;
        const char* number;
        bool forward;
    };
    for (const Step& step : {Step{10, "1", true}, Step{10, "2", true}, Step{5, "3", false}}) {
        EXPECT_EQ(cards(*page), step.shown) << step.number;
        EXPECT_EQ(label(*page, QStringLiteral("corvane_network_page_number")), QString::fromLatin1(step.number));
        EXPECT_EQ(button(*page, QStringLiteral("corvane_network_next"))->isEnabled(), step.forward) << step.number;
        if (step.forward) {
            ASSERT_NO_FATAL_FAILURE(press(*page, button(*page, QStringLiteral("corvane_network_next"))));
        }
    }
    EXPECT_TRUE(button(*page, QStringLiteral("corvane_network_previous"))->isEnabled());

    // Back to the first page, then down into the first referral and up again.
    ASSERT_NO_FATAL_FAILURE(press(*page, button(*page, QStringLiteral("corvane_network_previous"))));
    ASSERT_NO_FATAL_FAILURE(press(*page, button(*page, QStringLiteral("corvane_network_previous"))));
    auto* first = page->findChild<QWidget*>(QStringLiteral("corvane_referral_") + memberAddress(0));
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(press(*page, first->findChild<QPushButton*>(QStringLiteral("corvane_referral_show"))));
    EXPECT_EQ(label(*page, QStringLiteral("corvane_network_level")), QStringLiteral("Level 2"));
    EXPECT_EQ(label(*page, QStringLiteral("corvane_network_member")), memberAddress(0));
    EXPECT_EQ(cards(*page), 1);
    ASSERT_NE(page->findChild<QWidget*>(QStringLiteral("corvane_referral_") + memberAddress(100)), nullptr);
    EXPECT_TRUE(button(*page, QStringLiteral("corvane_network_parent"))->isVisible());
    ASSERT_NO_FATAL_FAILURE(press(*page, button(*page, QStringLiteral("corvane_network_parent"))));
    EXPECT_EQ(label(*page, QStringLiteral("corvane_network_level")), QStringLiteral("Level 1"));
    EXPECT_EQ(label(*page, QStringLiteral("corvane_network_page_number")), QStringLiteral("1"));
    EXPECT_EQ(cards(*page), 10);
    // The member's positions open for its address.
    button(*page, QStringLiteral("corvane_network_positions"))->click();
    EXPECT_EQ(lotsOpened, std::vector<QString>{maker()});
}

TEST_F(CorvaneNetworkPageChainTest, ASearchJumpsInsideTheNetworkAndKeepsThePageOtherwise) {
    c().setMember(memberAddress(1), chain->maker);
    c().setMember(memberAddress(2), memberAddress(1));
    c().setMember(memberAddress(3), c().root); // beside the wallet, not below it
    auto page = openNetwork();
    ASSERT_TRUE(waitUntil([&] { return settled(*page) && !page->members().isEmpty(); }, 60000));
    struct Search {
        QString text;
        std::optional<QString> error;
        const char* level;
        int cards;
    };
    for (const Search& search :
         {Search{QStringLiteral("  ") + memberAddress(2) + QStringLiteral(" "), std::nullopt, "Level 3", 0},
          Search{maker(), std::nullopt, "Level 1", 1},
          Search{memberAddress(3), QStringLiteral("This address is not in your network."), "Level 1", 1},
          Search{QStringLiteral("0x123"), QStringLiteral("Enter a valid wallet address."), "Level 1", 1}}) {
        page->findChild<QLineEdit*>(QStringLiteral("corvane_network_search"))->setText(search.text);
        ASSERT_NO_FATAL_FAILURE(press(*page, button(*page, QStringLiteral("corvane_network_search_button"))));
        EXPECT_EQ(page->error(), search.error) << search.text.toStdString();
        EXPECT_EQ(label(*page, QStringLiteral("corvane_network_level")), QString::fromLatin1(search.level))
            << search.text.toStdString();
        EXPECT_EQ(cards(*page), search.cards) << search.text.toStdString();
    }
    // Retry after a failed search reloads the page shown, not the search.
    ASSERT_NO_FATAL_FAILURE(press(*page, button(*page, QStringLiteral("corvane_network_retry"))));
    EXPECT_EQ(page->error(), std::nullopt);
    EXPECT_EQ(cards(*page), 1);
    EXPECT_EQ(page->path(), QStringList{maker()});
}

TEST_F(CorvaneNetworkPageChainTest, OnlyActiveGrantsGetChipsAndAnEndedTermSaysCompleted) {
    c().setMember(memberAddress(1), chain->maker);
    c().setMember(memberAddress(2), chain->maker);
    // Activated at 0: counted from the launch, long over. Kind 2 of the same member is revoked.
    c().setGrant(memberAddress(1), 1, 1700000000, 0, 0, true, false, 0);
    c().setGrant(memberAddress(1), 2, 1700000000, 1700000000, 0, true, true, 0);
    c().setGrant(memberAddress(2), 2, 1700000000, 0, 0, false, false, 0);
    auto page = openNetwork();
    ASSERT_TRUE(waitUntil([&] { return settled(*page) && page->members().size() == 2; }, 60000));
    const auto chips = [&](int n) {
        QStringList texts;
        auto* card = page->findChild<QWidget*>(QStringLiteral("corvane_referral_") + memberAddress(n));
        for (QWidget* chip : card->findChildren<QWidget*>(QStringLiteral("corvane_referral_grant")))
            for (QLabel* l : chip->findChildren<QLabel*>())
                texts << l->text();
        return texts;
    };
    EXPECT_EQ(chips(1), QStringList{QStringLiteral("Corvane • Completed")});
    EXPECT_EQ(chips(2), QStringList{});
}

TEST_F(CorvaneNetworkPageChainTest, AFailedReloadKeepsTheCardsAndAFailedOtherPageEmptiesThem) {
    c().setMember(memberAddress(1), chain->maker);
    auto page = openNetwork();
    ASSERT_TRUE(waitUntil([&] { return settled(*page) && page->members().size() == 1; }, 60000));
    // A failed load of the page shown: kept, and said so.
    session->current = false;
    ExceptionHandler::runGuarded(page->_load());
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 60000));
    EXPECT_EQ(page->error(), QStringLiteral("Could not refresh. Showing previously loaded data."));
    EXPECT_EQ(cards(*page), 1);
    // A failed load of another page: emptied.
    ExceptionHandler::runGuarded(page->_load(std::nullopt, std::nullopt, 10));
    ASSERT_TRUE(waitUntil([&] { return settled(*page); }, 60000));
    EXPECT_EQ(page->error(), QStringLiteral("Could not load the network. Retry or refresh Corvane."));
    EXPECT_EQ(cards(*page), 0);
    session->current = true;
}

TEST_F(CorvaneNetworkPageChainTest, AMembersPositionsArePagedAndAFailureOffersARetry) {
    const QString member = memberAddress(7);
    c().setMember(member, chain->maker);
    for (int i = 0; i < 11; ++i)
        c().addLot(member, dollars(100 + i), 1700000000, dollars(1), i % 3, i != 10, 0);
    CorvaneReferralLotsPageArguments arguments{client, member, false};
    CorvaneReferralLotsPage page(arguments);
    page.resize(440, 900);
    page.show();
    const auto lotCards = [&] {
        int shown = 0;
        for (QWidget* w : page.findChildren<QWidget*>())
            shown += QRegularExpression(QStringLiteral("^corvane_lot_\\d+$")).match(w->objectName()).hasMatch() ? 1 : 0;
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return !page.fetching(); }, 60000));
    EXPECT_FALSE(page.failed());
    EXPECT_EQ(lotCards(), 10);
    auto* first = page.findChild<QWidget*>(QStringLiteral("corvane_lot_0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("corvane_lot_title"))->text(), QStringLiteral("#1 • Gamma • $100"));
    auto* next = page.findChild<QPushButton*>(QStringLiteral("corvane_lots_next"));
    EXPECT_TRUE(next->isEnabled());
    next->click();
    ASSERT_TRUE(waitUntil([&] { return !page.fetching(); }, 60000));
    EXPECT_EQ(lotCards(), 1);
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("corvane_lots_page_number"))->text(), QStringLiteral("2"));
    EXPECT_FALSE(next->isEnabled());

    session->current = false;
    page.findChild<QPushButton*>(QStringLiteral("corvane_lots_previous"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.fetching(); }, 60000));
    EXPECT_TRUE(page.failed());
    EXPECT_TRUE(page.findChild<QLabel*>(QStringLiteral("corvane_lots_error"))->isVisible());
    EXPECT_EQ(page.findChild<QLabel*>(QStringLiteral("corvane_lots_error"))->text(), QStringLiteral("Could not load positions."));
    session->current = true;
    page.findChild<QPushButton*>(QStringLiteral("corvane_lots_retry"))->click();
    ASSERT_TRUE(waitUntil([&] { return !page.fetching(); }, 60000));
    EXPECT_FALSE(page.failed());
    EXPECT_EQ(page.page(), 0);
    EXPECT_EQ(lotCards(), 10);
}

} // namespace
} // namespace qv
