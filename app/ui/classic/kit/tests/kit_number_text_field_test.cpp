#include "ui/classic/kit/number_text_field.h"

#include "kit_themed_test.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

namespace qv::kit {
namespace {

// A gift-card quantity field, 1 to 99, recording what it reports.
class NumberFieldTest : public ::testing::Test {
protected:
    QToolButton* decrease() const {
        return field.findChild<QToolButton*>(QStringLiteral("number_text_field_decrease"));
    }
    QToolButton* increase() const {
        return field.findChild<QToolButton*>(QStringLiteral("number_text_field_increase"));
    }
    QLineEdit* edit() const { return field.field()->lineEdit(); }

    std::vector<std::optional<qint64>> reported;
    NumberTextField field{1, 99, {.onChanged = [this](std::optional<qint64> v) { reported.push_back(v); }}};
};

TEST_F(NumberFieldTest, StartsEmptyWithBothArrowsUsable) {
    ASSERT_NE(decrease(), nullptr);
    ASSERT_NE(increase(), nullptr);
    EXPECT_EQ(field.text(), QString());
    EXPECT_TRUE(field.canIncrement());
    EXPECT_TRUE(field.canDecrement());
    EXPECT_TRUE(increase()->isEnabled());
    EXPECT_TRUE(decrease()->isEnabled());
    EXPECT_EQ(decrease()->arrowType(), Qt::LeftArrow);
    EXPECT_EQ(increase()->arrowType(), Qt::RightArrow);
    EXPECT_EQ(increase()->size(), QSize(24, 24));
}

TEST_F(NumberFieldTest, ArrowsStepAndStopAtTheBounds) {
    field.setText(QStringLiteral("98"));
    QTest::mouseClick(increase(), Qt::LeftButton);
    EXPECT_EQ(field.text(), QStringLiteral("99"));
    EXPECT_FALSE(increase()->isEnabled());
    EXPECT_TRUE(decrease()->isEnabled());
    // Even when asked past the bound, the value stays there.
    field.increment();
    EXPECT_EQ(field.text(), QStringLiteral("99"));
    EXPECT_EQ(reported, (std::vector<std::optional<qint64>>{99, 99}));

    field.setText(QStringLiteral("2"));
    QTest::mouseClick(decrease(), Qt::LeftButton);
    EXPECT_EQ(field.text(), QStringLiteral("1"));
    EXPECT_FALSE(decrease()->isEnabled());
    EXPECT_TRUE(increase()->isEnabled());
}

TEST_F(NumberFieldTest, ArrowOnANonNumberStartsAtMin) {
    field.setText(QStringLiteral("-"));
    field.increment();
    EXPECT_EQ(field.text(), QStringLiteral("1"));
    field.setText(QString());
    field.decrement();
    EXPECT_EQ(field.text(), QStringLiteral("1"));
    EXPECT_EQ(reported, (std::vector<std::optional<qint64>>{1, 1}));
}

TEST_F(NumberFieldTest, TypingIsKeptInRangeAndReported) {
    QTest::keyClicks(edit(), QStringLiteral("0"));
    EXPECT_EQ(field.text(), QStringLiteral("1"));
    EXPECT_FALSE(decrease()->isEnabled());
    QTest::keyClicks(edit(), QStringLiteral("5"));
    EXPECT_EQ(field.text(), QStringLiteral("15"));
    QTest::keyClicks(edit(), QStringLiteral("0"));
    EXPECT_EQ(field.text(), QStringLiteral("99"));
    EXPECT_FALSE(increase()->isEnabled());
    QTest::keyClicks(edit(), QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("99"));
    EXPECT_EQ(reported, (std::vector<std::optional<qint64>>{1, 15, 99}));

    edit()->selectAll();
    QTest::keyClick(edit(), Qt::Key_Backspace);
    EXPECT_EQ(field.text(), QString());
    EXPECT_EQ(reported.back(), std::nullopt);
    EXPECT_TRUE(increase()->isEnabled());
    EXPECT_TRUE(decrease()->isEnabled());
}

TEST(NumberTextField, AnArrowGivesTheFieldTheFocus) {
    NumberTextField field(1, 99);
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    // The editor is in the Tab chain, so activating the window may hand it the focus first.
    field.field()->editor()->clearFocus();
    ASSERT_FALSE(field.field()->editor()->hasFocus());
    field.increment();
    EXPECT_TRUE(field.field()->editor()->hasFocus());
    EXPECT_EQ(field.text(), QStringLiteral("1"));
}

TEST(NumberTextField, NewBoundsMoveTheArrowsAndTheFormatter) {
    NumberTextField field(1, 99);
    field.setText(QStringLiteral("10"));
    EXPECT_TRUE(field.canIncrement());
    field.setRange(1, 10);
    EXPECT_FALSE(field.canIncrement());
    field.field()->lineEdit()->selectAll();
    QTest::keyClicks(field.field()->lineEdit(), QStringLiteral("50"));
    EXPECT_EQ(field.text(), QStringLiteral("10"));
}

TEST(NumberTextField, StepsNearTheEndsOfTheIntegerRangeDoNotWrap) {
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    NumberTextField field(0, top, {.step = 10});
    field.setText(QString::number(top - 3));
    field.increment();
    EXPECT_EQ(field.text(), QString::number(top));
    EXPECT_FALSE(field.canIncrement());
    // Exact: the next value below is not rounded through floating point.
    field.decrement();
    EXPECT_EQ(field.text(), QStringLiteral("9223372036854775797"));
}

// Typing is cut to as many characters as the largest value has, after the range is applied; only a
// range below zero can give a longer text.
TEST(NumberTextField, TextIsNoLongerThanTheLargestValue) {
    NumberTextField field(-500, 99);
    QLineEdit* edit = field.field()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("-40"));
    EXPECT_EQ(field.text(), QStringLiteral("-4"));
    field.setRange(-500, 500);
    QTest::keyClicks(edit, QStringLiteral("0"));
    EXPECT_EQ(field.text(), QStringLiteral("-40"));
}

class NumberFieldLookTest : public test::ThemedTest {};

// A bare number: no filled box behind it, no inner space between the arrows and the digits, the
// digits in the medium title style on the bottom line, and no selection of the text.
TEST_F(NumberFieldLookTest, TheNumberSitsBareBetweenTheArrows) {
    NumberTextField field(1, 99);
    field.resize(120, 40);
    field.setText(QStringLiteral("42"));
    field.show();
    QApplication::processEvents();
    QLineEdit* edit = field.field()->lineEdit();
    const QImage shot = test::painted(field);
    // Above the bottom-aligned digits and the arrows only the ground shows.
    for (int x : {2, field.width() / 2, field.width() - 3})
        EXPECT_EQ(qAlpha(shot.pixel(x, 1)), 0) << x;
    const TextStyle title = ThemeX::current().textStyle(TextSlot::titleMedium);
    EXPECT_EQ(edit->font().pixelSize(), title.size);
    EXPECT_EQ(int(edit->font().weight()), title.weight);
    EXPECT_EQ(edit->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    const QPoint editAt = edit->mapTo(&field, QPoint(0, 0));
    EXPECT_EQ(editAt.x(), 24);
    EXPECT_EQ(edit->width(), field.width() - 48);
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(edit->dragEnabled());
}

} // namespace
} // namespace qv::kit
