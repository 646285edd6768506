// The navigation bar's pill: it slides and stretches to the bar's values in 250 ms, and a label wider
// than the pill shrinks to fit on one line.

#include "ui/new/home/animated_pill.h"

#include "wait_until.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

using test::waitUntil;

TEST(AnimatedPillTest, PositionAndWidthMoveTogetherInAQuarterSecond) {
    QWidget bar;
    bar.resize(400, 68);
    auto* pill = new AnimatedPill(&bar);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    pill->setTarget(0, 120, Qt::blue, Qt::white, QStringLiteral("Home"), false);
    EXPECT_EQ(pill->geometry(), QRect(0, 6, 120, 56));

    QElapsedTimer clock;
    clock.start();
    pill->setTarget(200, 160, Qt::blue, Qt::white, QStringLiteral("Wallets"), true);
    ASSERT_TRUE(pill->isAnimating());
    // Part of the way, both values are between their ends.
    ASSERT_TRUE(waitUntil([&] { return pill->left() > 0; }));
    if (pill->isAnimating()) {
        EXPECT_LT(pill->left(), 200);
        EXPECT_GT(pill->pillWidth(), 120);
        EXPECT_LT(pill->pillWidth(), 160);
    }
    ASSERT_TRUE(waitUntil([&] { return !pill->isAnimating(); }));
    EXPECT_GE(clock.elapsed(), AnimatedPill::kAnimationMs - 20);
    EXPECT_EQ(pill->geometry(), QRect(200, 6, 160, 56));
    EXPECT_EQ(pill->label(), QStringLiteral("Wallets"));
}

TEST(AnimatedPillTest, ALabelWiderThanThePillShrinksInsteadOfWrapping) {
    QWidget bar;
    bar.resize(400, 68);
    auto* pill = new AnimatedPill(&bar);
    const std::vector<std::pair<qreal, bool>> cases{{300, false}, {60, true}};
    for (const auto& [width, shrinks] : cases) {
        pill->setTarget(0, width, Qt::blue, Qt::white, QStringLiteral("A rather long entry label"), false);
        if (shrinks) {
            EXPECT_LT(pill->labelScale(), 1.0) << width;
            EXPECT_GT(pill->labelScale(), 0.0) << width;
        } else {
            EXPECT_DOUBLE_EQ(pill->labelScale(), 1.0) << width;
        }
    }
    // Painted only: nothing of the label reaches screen readers.
    EXPECT_TRUE(pill->accessibleName().isEmpty());
    EXPECT_EQ(pill->focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace qv::newui
