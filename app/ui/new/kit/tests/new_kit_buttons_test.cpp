#include "ui/classic/kit/buttons.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_future_primary_button.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/kit/stacked_buttons.h"

#include "kit_test_support.h"
#include "new_kit_test_support.h"

#include <QApplication>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

using NewKitButtons = test::NewKitTest;

TEST_F(NewKitButtons, LoadingAndDisabledLooks) {
    struct Case {
        bool loading, disabled, pressable;
    };
    for (const Case& c : {Case{false, false, true}, Case{true, false, true}, Case{false, true, false},
                          Case{true, true, false}}) {
        int presses = 0;
        NewPrimaryButton button(
            QStringLiteral("Send"), Qt::blue, Qt::white, [&presses] { ++presses; }, &window);
        button.setLoading(c.loading);
        button.setDisabledState(c.disabled);
        button.resize(300, NewPrimaryButton::kHeight);
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(presses, c.pressable ? 1 : 0) << c.loading << c.disabled;
        EXPECT_EQ(button.paintedBackground().alpha(), c.disabled ? 128 : 255);
        auto* spinner = button.findChild<QWidget*>(QStringLiteral("new_primary_button_spinner"));
        EXPECT_EQ(spinner->isVisible(), c.loading);
        EXPECT_EQ(button.height(), 52);
    }
}

// The image and the caption are centred together, for an image that sizes itself and for a fixed-size
// one (an asset icon), which gives no size hint.
class HintedImage : public QWidget {
public:
    QSize sizeHint() const override { return {24, 24}; }
};

TEST_F(NewKitButtons, TheImageAndTheCaptionAreCentredTogether) {
    for (const bool fixed : {false, true}) {
        NewPrimaryButton button(QStringLiteral("Send from External"), Qt::blue, Qt::white, {}, &window);
        QWidget* image = fixed ? assetIcon(QStringLiteral("assets/new-ui/none.svg"), 20, Qt::white)
                               : static_cast<QWidget*>(new HintedImage);
        button.setImage(image);
        button.resize(360, NewPrimaryButton::kHeight);
        button.show();
        QApplication::processEvents();
        const int caption = button.fontMetrics().horizontalAdvance(button.text());
        const QRect box = image->geometry();
        EXPECT_EQ(box.width(), fixed ? 20 : 24);
        EXPECT_EQ(box.center().y(), button.rect().center().y()) << fixed;
        // A gap of 10 and the caption follow the image; the whole is centred.
        EXPECT_NEAR(box.left(), (button.width() - box.width() - 10 - caption) / 2, 1) << fixed;
    }
}

TEST_F(NewKitButtons, FutureButtonIgnoresPressesWhileRunningAndPassesErrorsOn) {
    int started = 0;
    bool release = false;
    bool fail = false;
    NewFuturePrimaryButton button(
        QStringLiteral("Go"), Qt::blue, Qt::white,
        [&]() -> QCoro::Task<> {
            ++started;
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            if (fail)
                throw std::runtime_error("node refused");
        },
        &window);
    std::vector<std::string> errors;
    button.setErrorHandler([&errors](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& error) {
            errors.push_back(error.what());
        }
    });
    button.show();
    button.click();
    EXPECT_TRUE(button.isRunning());
    EXPECT_TRUE(button.isLoading());
    button.click();
    EXPECT_EQ(started, 1);
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return !button.isRunning(); }));
    EXPECT_FALSE(button.isLoading());
    EXPECT_TRUE(errors.empty());

    release = false;
    fail = true;
    button.click();
    EXPECT_EQ(started, 2);
    release = true;
    ASSERT_TRUE(test::waitUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, std::vector<std::string>{"node refused"});
    EXPECT_FALSE(button.isRunning());
}

TEST_F(NewKitButtons, ModernButtonIconSizesAndLabel) {
    struct Case {
        QString iconPath;
        std::optional<qreal> iconSize;
        qreal expected;
    };
    for (const Case& c :
         {Case{QStringLiteral("assets/new-ui/cog.svg"), std::nullopt, 36}, Case{QString(), std::nullopt, 24},
          Case{QStringLiteral("assets/new-ui/cog.svg"), 20, 20}}) {
        ModernButtonOptions o;
        o.iconPath = c.iconPath;
        o.icon = KitIcon::close();
        o.iconSize = c.iconSize;
        ModernButton button(36, o);
        EXPECT_DOUBLE_EQ(button.iconSize(), c.expected) << c.iconPath.toStdString();
        // No action: the button cannot be pressed.
        EXPECT_FALSE(button.isEnabled());
    }
    ModernButtonOptions labelled;
    labelled.icon = KitIcon::close();
    labelled.label = QStringLiteral("Receive");
    labelled.onPressed = [] {};
    ModernButton withLabel(48, labelled);
    EXPECT_EQ(withLabel.accessibleName(), QStringLiteral("Receive"));
    EXPECT_GT(withLabel.height(), 48 + ModernButton::kLabelGap);
    labelled.semanticLabel = QStringLiteral("Receive funds");
    EXPECT_EQ(ModernButton(48, labelled).accessibleName(), QStringLiteral("Receive funds"));
}

// A label in a script whose typeface stands taller than the kit's family gets the room its line needs.
TEST_F(NewKitButtons, ModernButtonMakesRoomForItsLabelsLine) {
    for (const QString& label : {QStringLiteral("Receive"), QString::fromUtf8("လက်ခံရန်"),
                                 QString::fromUtf8("وصول کریں"), QString::fromUtf8("รับ")}) {
        ModernButtonOptions labelled;
        labelled.icon = KitIcon::close();
        labelled.label = label;
        labelled.onPressed = [] {};
        ModernButton button(48, labelled);
        QTextLayout layout(label, button.font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        EXPECT_GE(button.height(), 48 + ModernButton::kLabelGap + line.height())
            << label.toStdString();
    }
}

TEST_F(NewKitButtons, StackedButtonsSecondaryForms) {
    for (bool asText : {false, true}) {
        int primary = 0, secondary = 0;
        StackedButtons buttons({QStringLiteral("Continue"), [&] { ++primary; },
                                QStringLiteral("continue_key"), QStringLiteral("Skip"), [&] { ++secondary; },
                                QStringLiteral("skip_key"), asText},
                               &window);
        buttons.show();
        auto* first = buttons.findChild<QAbstractButton*>(QStringLiteral("continue_key"));
        auto* second = buttons.findChild<QAbstractButton*>(QStringLiteral("skip_key"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(qobject_cast<NewPrimaryButton*>(second) != nullptr, !asText);
        QTest::mouseClick(first, Qt::LeftButton);
        QTest::mouseClick(second, Qt::LeftButton);
        EXPECT_EQ(primary, 1);
        EXPECT_EQ(secondary, 1);
        EXPECT_EQ(second->y() - first->geometry().bottom() - 1, asText ? 9 : 12);
    }
}

// Drags the knob by mouse from its centre by dx and lets go.
void swipe(ConfirmSwiper& swiper, qreal dx) {
    const QPoint start = swiper.knobRect().center().toPoint();
    QTest::mousePress(&swiper, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start) + QPointF(dx, 0),
                     swiper.mapToGlobal(QPointF(start) + QPointF(dx, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&swiper, &move);
    QTest::mouseRelease(&swiper, Qt::LeftButton, Qt::NoModifier, (QPointF(start) + QPointF(dx, 0)).toPoint());
}

TEST_F(NewKitButtons, SwiperConfirmsWithinTwentyOfTheEndOnly) {
    int confirms = 0;
    ConfirmSwiper swiper(
        QStringLiteral("Swipe to send"), QStringLiteral("Send"), [&] { ++confirms; }, &window);
    swiper.setGeometry(10, 10, 300, ConfirmSwiper::kHeight);
    swiper.show();
    EXPECT_DOUBLE_EQ(swiper.dragPosition(), 4);
    EXPECT_DOUBLE_EQ(swiper.maxDrag(), 300 - 48 - 4);
    const qreal toEnd = swiper.maxDrag() - 4;
    struct Case {
        qreal shortBy;
        int confirmsAfter;
    };
    for (const Case& c : {Case{21, 0}, Case{20, 1}, Case{0, 2}, Case{-100, 3}}) {
        swipe(swiper, toEnd - c.shortBy);
        EXPECT_EQ(confirms, c.confirmsAfter) << c.shortBy;
        EXPECT_DOUBLE_EQ(swiper.dragPosition(), 4);
    }
    // The hint fades out as the knob advances.
    swiper.dragBy(swiper.maxDrag() / 2 - 2);
    EXPECT_NEAR(swiper.hint()->opacity(), 0.5, 0.01);
    swiper.endDrag();
    EXPECT_EQ(swiper.accessibleName(), QStringLiteral("Swipe to send"));
}

TEST_F(NewKitButtons, SwiperKeyboardDragFollowsTheSameRule) {
    int confirms = 0;
    ConfirmSwiper swiper(
        QStringLiteral("Swipe to send"), QStringLiteral("Send"), [&] { ++confirms; }, &window);
    swiper.setGeometry(0, 0, 200, ConfirmSwiper::kHeight);
    swiper.show();
    for (int i = 0; i < 3; ++i)
        QTest::sendKeyEvent(QTest::Press, &swiper, Qt::Key_Right, QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, &swiper, Qt::Key_Right, QString(), Qt::NoModifier);
    EXPECT_EQ(confirms, 0);
    for (int i = 0; i < 20; ++i)
        QTest::sendKeyEvent(QTest::Press, &swiper, Qt::Key_Right, QString(), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, &swiper, Qt::Key_Right, QString(), Qt::NoModifier);
    EXPECT_EQ(confirms, 1);
}

TEST_F(NewKitButtons, SwiperUnderAccessibilityNavigationIsAButton) {
    auto previous = ConfirmSwiper::setAccessibilityProbe([] { return true; });
    int confirms = 0;
    ConfirmSwiper swiper(
        QStringLiteral("Swipe to send"), QStringLiteral("Send"), [&] { ++confirms; }, &window);
    ConfirmSwiper::setAccessibilityProbe(previous);
    swiper.resize(300, ConfirmSwiper::kHeight);
    swiper.show();
    ASSERT_TRUE(swiper.isButtonForm());
    EXPECT_EQ(swiper.button()->text(), QStringLiteral("Send"));
    QTest::mouseClick(swiper.button(), Qt::LeftButton);
    EXPECT_EQ(confirms, 1);
}

TEST_F(NewKitButtons, SwiperWithoutOfferedWidthTakesPartOfTheWindow) {
    // A row that offers no width of its own: the swiper is laid out at its own size.
    auto* row = new QWidget(&window);
    auto* layout = new QHBoxLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* swiper = new ConfirmSwiper(
        QStringLiteral("Swipe"), QStringLiteral("Go"), [] {}, row);
    layout->addWidget(swiper);
    row->show();
    QApplication::processEvents();
    EXPECT_EQ(swiper->width(), qRound(window.width() * 0.77));
}

TEST_F(NewKitButtons, KeyboardDoneButtonTakesTheFocusAway) {
    auto* field = new QLineEdit(&window);
    auto* done = new kit::KeyboardDoneButton(&window);
    done->move(0, 40);
    field->show();
    done->show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

} // namespace
} // namespace qv::newui
