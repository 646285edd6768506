// The tests' wait for the end of what moves: it returns only once every animation that ends by itself
// has ended and the window shows its last frame, leaves endless ones aside and tells what never stops.

#include "ui/classic/kit/bottom_sheet.h"

#include "animations_settled.h"
#include "kit_test_support.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace qv::kit {
namespace {

using test::runningAnimations;
using test::waitForAnimationsToEnd;

// A widget that draws the value its animation is at and remembers the last value it drew.
class Gauge : public QWidget {
public:
    explicit Gauge(QWidget* parent = nullptr) : QWidget(parent), animation(new QVariantAnimation(this)) {
        resize(200, 100);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            value = v.toInt();
            update();
        });
    }
    QVariantAnimation* animation;
    int value = 0;
    int drawn = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(value % 256, 0, 0));
        drawn = value;
    }
};

// Runs until it is stopped, as a style's animation of a busy progress bar does.
class Unbounded : public QAbstractAnimation {
public:
    using QAbstractAnimation::QAbstractAnimation;
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override {}
};

void play(QVariantAnimation& animation, int from, int to, int ms, int loops = 1) {
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(ms);
    animation.setLoopCount(loops);
    animation.start();
}

TEST(AnimationsSettledTest, ABottomSheetHasSlidIntoPlaceWhenTheWaitReturns) {
    QWidget window;
    window.resize(400, 800);
    window.show();
    QPointer<LoadingBottomSheet> sheet = new LoadingBottomSheet(QStringLiteral("Generating transaction"));
    QPointer<ModalOverlay> overlay = showBottomSheet(sheet, &window, false);
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(runningAnimations().isEmpty()) << "the sheet's slide is an animation the wait can see";
    ASSERT_TRUE(waitForAnimationsToEnd());
    EXPECT_TRUE(runningAnimations().isEmpty());
    EXPECT_EQ(sheet->geometry().bottom(), overlay->height() - 1) << "the sheet is still on its way up";
    closeBottomSheet(sheet);
}

TEST(AnimationsSettledTest, TheLastFrameIsPaintedWhenTheWaitReturns) {
    Gauge gauge;
    gauge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    play(*gauge.animation, 0, 200, 150);
    ASSERT_TRUE(waitForAnimationsToEnd());
    EXPECT_EQ(gauge.animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(gauge.value, 200);
    EXPECT_EQ(gauge.drawn, 200) << "the window still shows an earlier frame";
}

TEST(AnimationsSettledTest, AnAnimationThatTheEndOfAnotherStartsIsWaitedForToo) {
    Gauge gauge;
    gauge.show();
    auto* next = new QVariantAnimation(&gauge);
    QObject::connect(gauge.animation, &QAbstractAnimation::finished, &gauge,
                     [next] { QTimer::singleShot(0, next, [next] { play(*next, 0, 1, 150); }); });
    play(*gauge.animation, 0, 100, 50);
    ASSERT_TRUE(waitForAnimationsToEnd());
    EXPECT_EQ(gauge.animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(next->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(next->currentTime(), 150) << "the second animation never ran to its end";
}

TEST(AnimationsSettledTest, AnEndlessAnimationIsNotWaitedFor) {
    Gauge gauge;
    gauge.show();
    auto* hint = new QVariantAnimation(&gauge);
    play(*hint, 0, 10, 100, -1);
    auto* busy = new Unbounded(&gauge);
    busy->start();
    play(*gauge.animation, 0, 100, 100);
    ASSERT_TRUE(waitForAnimationsToEnd());
    EXPECT_EQ(gauge.animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(hint->state(), QAbstractAnimation::Running);
    EXPECT_EQ(busy->state(), QAbstractAnimation::Running);
    hint->stop();
    busy->stop();
}

TEST(AnimationsSettledTest, AnAnimationLongerThanTheDeadlineFailsTheWaitByName) {
    Gauge gauge;
    gauge.setObjectName(QStringLiteral("slow_gauge"));
    gauge.show();
    gauge.animation->setObjectName(QStringLiteral("slow_fill"));
    play(*gauge.animation, 0, 100, 60000);
    const ::testing::AssertionResult result = waitForAnimationsToEnd(200);
    EXPECT_FALSE(result);
    EXPECT_THAT(std::string(result.message()), ::testing::HasSubstr("'slow_fill' of"));
    EXPECT_THAT(std::string(result.message()), ::testing::HasSubstr("'slow_gauge'"));
    EXPECT_EQ(gauge.animation->state(), QAbstractAnimation::Running);
    gauge.animation->stop();
}

} // namespace
} // namespace qv::kit
