#include "ui/classic/kit/buttons.h"

#include "l10n_pseudo_table.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

TEST(KitPrimaryButtonTest, DisabledButtonIgnoresPresses) {
    int fired = 0;
    PrimaryButton button(QStringLiteral("Next"), ColorRole::primary, ColorRole::onPrimary);
    button.setAction([&fired] { ++fired; });
    button.resize(300, 52);
    button.show();
    button.click();
    EXPECT_EQ(fired, 1);
    button.setDisabledState(true);
    button.click();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.maximumWidth(), 400);
    EXPECT_EQ(button.height(), 52);
}

TEST(KitLoadingButtonTest, LoadingBlocksDoubleTapsAndReportsNotEnabled) {
    int fired = 0;
    LoadingPrimaryButton button(QStringLiteral("Send"), ColorRole::primary, ColorRole::onPrimary);
    button.resize(300, 52);
    button.show();
    button.setAction([&] {
        ++fired;
        button.setLoading(true);
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    button.click();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(button.isLoading());
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Send"));
    // Accessibility reads the table's loading text, in the language of the moment.
    EXPECT_EQ(button.accessibleDescription(), S::base().loading());
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&button, &change);
    EXPECT_EQ(button.accessibleDescription(), l10n::pseudoTable().loading());
    l10n::TextTable::setCurrent(S::base());

    button.setLoading(false);
    EXPECT_EQ(button.accessibleDescription(), QString());
    EXPECT_EQ(button.text(), QStringLiteral("Send"));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(fired, 2);
}

struct SlideHarness {
    int completed = 0;
    StandardSlideButton slide{QStringLiteral("Swipe to send"), QStringLiteral("Send"),
                              [this] { ++completed; }};
    QWidget* knob = nullptr;

    SlideHarness() {
        slide.resize(300, 48);
        slide.show();
        knob = slide.findChild<QWidget*>(QStringLiteral("standard_slide_button_widget_slider_key"));
    }
    // A real drag on the knob: press, one move by dx, release.
    void drag(qreal dx) {
        const QPointF start = knob->mapToGlobal(QPointF(20, 20));
        const QPointF end = start + QPointF(dx, 0);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), start, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(knob, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(20 + dx, 20), end, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(knob, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(20 + dx, 20), end, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(knob, &release);
    }
};

TEST(KitSlideButtonTest, KeysArePresent) {
    SlideHarness h;
    ASSERT_NE(h.knob, nullptr);
    EXPECT_NE(
        h.slide.findChild<QWidget*>(QStringLiteral("standard_slide_button_widget_slider_container_key")),
        nullptr);
    EXPECT_NE(h.slide.findChild<QWidget*>(QStringLiteral("standard_slide_button_widget_slider_icon_key")),
              nullptr);
    EXPECT_EQ(h.knob->x(), 4);
}

TEST(KitSlideButtonTest, FiresOnlyPastTheThreshold) {
    const struct {
        qreal dx;
        bool completes;
        qreal offsetAfter;
    } cases[] = {
        {239, false, 0},  // one short of 292 - 42 - 10
        {240, true, 240}, // exactly at the threshold
        {400, true, 250}, // clamped at 292 - 42
        {-30, false, 0},
    };
    for (const auto& c : cases) {
        SlideHarness h;
        EXPECT_EQ(h.slide.maxOffset(), 250);
        h.drag(c.dx);
        EXPECT_EQ(h.completed, c.completes ? 1 : 0) << c.dx;
        EXPECT_EQ(h.slide.offset(), c.offsetAfter) << c.dx;
        EXPECT_EQ(h.knob->x(), static_cast<int>(c.offsetAfter) + 4) << c.dx;
    }
}

TEST(KitSlideButtonTest, DisabledIgnoresDrags) {
    SlideHarness h;
    h.slide.setDisabledState(true);
    h.drag(400);
    EXPECT_EQ(h.completed, 0);
    EXPECT_EQ(h.slide.offset(), 0);
}

TEST(KitSlideButtonTest, AccessibleNavigationMakesItAPlainButton) {
    StandardSlideButton::setAccessibleNavigation(true);
    SlideHarness h;
    StandardSlideButton::setAccessibleNavigation(false);
    auto* plain = h.slide.findChild<PrimaryButton*>();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->isVisible());
    EXPECT_FALSE(h.knob->isVisible());
    EXPECT_EQ(plain->text(), QStringLiteral("Send"));
    plain->click();
    EXPECT_EQ(h.completed, 1);
}

} // namespace
} // namespace qv::kit
