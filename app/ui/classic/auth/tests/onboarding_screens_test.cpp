// The first-run screens in their frame: artwork sized by the body's height, the back and help keys where
// the screen has them, the help sheet.
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/welcome_pages.h"

#include "ui/classic/kit/asset_image.h"

#include "wait_until.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::waitUntil;

// The page alone in a window whose body (below the 56-high app bar) is `bodyHeight` high.
template <class Page> std::unique_ptr<QWidget> show(Page*& page, int bodyHeight) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page = new Page;
    layout->addWidget(page);
    window->resize(500, bodyHeight + 56);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

TEST(OnboardingScreens, ArtworkFollowsTheBodyHeightWithinItsBounds) {
    struct Case {
        int body;
        int emblem;
        int illustration;
    };
    for (const Case c : {Case{400, 170, 180}, Case{700, 224, 259}, Case{1000, 260, 290}}) {
        SCOPED_TRACE(c.body);
        CreatePinWelcomePage* welcome = nullptr;
        const auto first = show(welcome, c.body);
        auto* orbit = welcome->findChild<BrandOrbit*>();
        ASSERT_NE(orbit, nullptr);
        auto* scroll = welcome->findChild<QScrollArea*>(QStringLiteral("corvane_onboarding_scroll"));
        ASSERT_TRUE(waitUntil([&] { return scroll->viewport()->height() == c.body; }))
            << scroll->viewport()->height();
        EXPECT_TRUE(waitUntil([&] { return orbit->width() == c.emblem; })) << orbit->width();

        WelcomePage* setUp = nullptr;
        const auto second = show(setUp, c.body);
        auto* illustration = setUp->findChild<QWidget*>(QStringLiteral("welcome_page_illustration"));
        ASSERT_NE(illustration, nullptr);
        EXPECT_TRUE(waitUntil([&] { return illustration->width() == c.illustration; }))
            << illustration->width();
        EXPECT_EQ(illustration->height(), illustration->width());
    }
}

TEST(OnboardingScreens, OnlyTheWalletScreenHasBackAndHelpAndHelpOpensItsSheet) {
    CreatePinWelcomePage* welcome = nullptr;
    const auto first = show(welcome, 700);
    EXPECT_EQ(welcome->findChild<QWidget*>(OnboardingFrame::backKey()), nullptr);
    EXPECT_EQ(welcome->findChild<QWidget*>(OnboardingFrame::helpKey()), nullptr);
    EXPECT_NE(welcome->findChild<QWidget*>(QStringLiteral("corvane_onboarding_mark")), nullptr);
    EXPECT_EQ(welcome->findChildren<QWidget*>(QStringLiteral("corvane_badge")).size(), 2);
    // "Set a PIN" carries its arrow as a glyph, not in its text.
    auto* setPin = welcome->findChild<QAbstractButton*>(CreatePinWelcomePage::setPinButtonKey());
    ASSERT_NE(setPin, nullptr);
    EXPECT_EQ(setPin->accessibleName(), QStringLiteral("Set a PIN"));

    WelcomePage* setUp = nullptr;
    const auto second = show(setUp, 700);
    auto* back = setUp->findChild<QAbstractButton*>(OnboardingFrame::backKey());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back"));
    auto* help = setUp->findChild<QAbstractButton*>(OnboardingFrame::helpKey());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolTip(), QStringLiteral("Wallet help"));
    help->click();
    const auto sheet = [] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<QWidget*>(OnboardingFrame::helpSheetKey());
                found && found->isVisible())
                return found;
        }
        return static_cast<QWidget*>(nullptr);
    };
    ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    auto* gotIt = sheet()->findChild<QAbstractButton*>(QStringLiteral("corvane_onboarding_help_got_it"));
    ASSERT_NE(gotIt, nullptr);
    gotIt->click();
    EXPECT_TRUE(waitUntil([&] { return sheet() == nullptr; }));
}

} // namespace
} // namespace qv
