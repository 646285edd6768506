// The recipient dots: a row that fits is plain and centred; one that overflows pads its ends, draws its
// end dots smaller, scrolls a small dot into view before selecting it, and runs to its end on a new dot.
#include "ui/new/send/recipient_dots.h"

#include "settings/material_theme.h"
#include "ui/new/kit/kit_style.h"

#include "send_parts_test.h"
#include "wait_until.h"

#include <QAccessible>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class RecipientDotsTest : public SendPartsTest {
protected:
    std::unique_ptr<RecipientDotRow> row(int count, int selected, int width) {
        auto r =
            std::make_unique<RecipientDotRow>(count, selected, [this](int i) { selections.push_back(i); });
        r->resize(width, 36);
        r->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(r.get()));
        return r;
    }
    std::vector<int> selections;
};

TEST_F(RecipientDotsTest, FactorShrinksTowardsTheEndsOnlyWhenOverflowing) {
    const struct {
        double x, w;
        bool overflowing;
        double factor;
    } cases[] = {
        {0, 300, false, 1},    {132, 300, true, 1},    {0, 300, true, 0.64},
        {-40, 300, true, 0.4}, {264, 300, true, 0.64}, {600, 300, true, 0.4},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(recipientDotFactor(c.x, c.w, c.overflowing), c.factor, 1e-9) << c.x;
    EXPECT_FALSE(recipientDotsOverflow(124, 3)) << "three dots need 124 points";
    EXPECT_TRUE(recipientDotsOverflow(123, 3));
}

TEST_F(RecipientDotsTest, ThreeDotsOnAWideRowAreUnpaddedFullSizeAndNumbered) {
    auto r = row(3, 1, 400);
    EXPECT_FALSE(r->isOverflowing());
    ASSERT_EQ(r->dots().size(), 3u);
    for (RecipientDot* dot : r->dots()) {
        EXPECT_DOUBLE_EQ(dot->scale(), 1);
        EXPECT_EQ(dot->accessibleName(), QStringLiteral("Recipient %1").arg(dot->index() + 1));
        EXPECT_EQ(dot->isSelected(), dot->index() == 1);
    }
    // Centred: as much room left of the first dot as right of the last.
    const int left = r->dots().front()->x();
    const int right = r->width() - (r->dots().back()->x() + 36);
    EXPECT_NEAR(left, right, 2);
    QTest::mouseClick(r->dots()[2], Qt::LeftButton);
    EXPECT_EQ(selections, std::vector<int>{2});
    EXPECT_TRUE(r->dots()[1]->isSelected()) << "the caller, not the tap, moves the selection";
    EXPECT_FALSE(r->dots()[2]->isSelected());
}

TEST_F(RecipientDotsTest, ADotIsAnnouncedAsAButtonWithItsSelectionUnlessItIsNotDrawn) {
    auto r = row(3, 1, 400);
    const struct {
        int dot;
        double scale;
        bool announced;
    } cases[] = {{0, 1, true}, {1, 0.4, true}, {2, 0.01, true}, {2, 0, false}, {0, -0.2, false}};
    for (const auto& c : cases) {
        RecipientDot* dot = r->dots()[std::size_t(c.dot)];
        dot->setScale(c.scale);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(dot);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Recipient %1").arg(c.dot + 1));
        EXPECT_EQ(bool(node->state().checked), c.dot == 1) << c.dot;
        EXPECT_EQ(!node->state().invisible, c.announced) << c.dot << " at " << c.scale;
    }
}

TEST_F(RecipientDotsTest, AnOverflowingRowShrinksItsEndsAndScrollsASmallDotBeforeSelectingIt) {
    auto r = row(6, 0, 150);
    ASSERT_TRUE(r->isOverflowing());
    QScrollBar* bar = r->scrollArea()->horizontalScrollBar();
    EXPECT_EQ(bar->value(), 35) << "the jump when the row starts to overflow";
    const RecipientDot* last = r->dots().back();
    EXPECT_LT(last->scale(), 1);
    EXPECT_GE(last->scale(), 0.4);
    const int before = bar->value();
    QTest::mouseClick(r->dots()[5], Qt::LeftButton);
    EXPECT_EQ(selections, std::vector<int>{5});
    EXPECT_NE(bar->value(), before) << "a small dot is scrolled towards";
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), 36 * 5));
}

TEST_F(RecipientDotsTest, AddingARecipientRunsTheRowToItsEnd) {
    auto r = row(5, 0, 150);
    QScrollBar* bar = r->scrollArea()->horizontalScrollBar();
    bar->setValue(0);
    r->setValues(6, 5);
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }, 3000));
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(r->dots().back()->isSelected());
}

// With animations on: a dot slides in after its first frame, only an added dot does so again, and a new
// selection cross-fades on the dots that stay.
TEST_F(RecipientDotsTest, NewDotsSlideInAndTheSelectionCrossFades) {
    const double scale = setAnimationScale(1);
    auto r = row(2, 0, 400);
    RecipientDot* first = r->dots().front();
    ASSERT_TRUE(waitUntil([&] { return first->slideOffset() > 0; }, 3000)) << "sliding in";
    ASSERT_TRUE(waitUntil([&] { return first->slideOffset() == 0; }, 3000));

    r->setValues(3, 2);
    ASSERT_EQ(r->dots().size(), 3u);
    EXPECT_EQ(r->dots().front(), first) << "a dot that stays is kept";
    EXPECT_EQ(first->slideOffset(), 0) << "and does not slide again";
    EXPECT_FALSE(first->isSelected());
    EXPECT_GT(first->selection(), 0) << "the old selection fades out";
    ASSERT_TRUE(waitUntil([&] { return first->selection() == 0; }, 3000));
    RecipientDot* added = r->dots().back();
    EXPECT_TRUE(added->isSelected());
    ASSERT_TRUE(waitUntil([&] { return added->slideOffset() == 0; }, 3000));
    setAnimationScale(scale);
}

TEST_F(RecipientDotsTest, AsSeenInBothThemes) {
    pictures(QStringLiteral("recipient_dots"), {360, 110}, kit::ColorRole::surface, [](QWidget& page) {
        auto* column = new QVBoxLayout(&page);
        column->addWidget(new RecipientDotRow(3, 0, {}, &page));
        auto* narrow = new RecipientDotRow(9, 4, {}, &page);
        narrow->setFixedWidth(220);
        column->addWidget(narrow, 0, Qt::AlignHCenter);
    });
}

} // namespace
} // namespace qv::test
