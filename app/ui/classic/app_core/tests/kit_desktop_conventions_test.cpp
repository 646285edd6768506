// The desktop conventions every classic page inherits from the kit: interaction states, the focus frame,
// Tab in reading order, Return/Enter, Escape and Alt+Left, thin themed scroll bars, the back button's
// hit area.
#include "kit_test_support.h"
#include "kit_themed_test.h"

#include "ui/classic/auth/pin_code_widget.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/window_state.h"
#include "ui/classic/routing/navigator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace qv::kit {
namespace {

// A page whose body the test builds.
class BodyPage : public BasePage {
public:
    explicit BodyPage(std::function<QWidget*()> makeBody, bool withBack = false)
        : m_makeBody(std::move(makeBody)) {
        setRoute(true, !withBack);
    }

protected:
    QWidget* body() override { return m_makeBody(); }

private:
    std::function<QWidget*()> m_makeBody;
};

PrimaryButton* button(const QString& key, int* presses) {
    auto* b = new PrimaryButton(key, ColorRole::primary, ColorRole::onPrimary);
    b->setObjectName(key);
    b->setAction([presses] { ++*presses; });
    return b;
}

// The pixels that differ between two grabs of the same widget.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

class DesktopConventionsTest : public test::ThemedTest {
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
            route.builder = [this, name](QWidget* parent) {
                QWidget* page = makePage(name);
                page->setParent(parent);
                return page;
            };
            if (name == QStringLiteral("/refuses"))
                route.onBackRequest = [] { return false; };
            return route;
        });
        layout->addWidget(navigator);
        DesktopKeys::install(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
    }

    QWidget* makePage(const QString& name) {
        if (name == QStringLiteral("/form")) {
            // Made bottom-up and right to left: Tab must still read top-down, left to right.
            auto* page = new BodyPage(
                [this] {
                    auto* body = new QWidget;
                    auto* column = new QVBoxLayout(body);
                    auto* lower = button(QStringLiteral("lower"), &presses);
                    auto* row = new QWidget;
                    auto* rowLayout = new QHBoxLayout(row);
                    auto* right = button(QStringLiteral("right"), &presses);
                    auto* left = button(QStringLiteral("left"), &presses);
                    rowLayout->addWidget(left);
                    rowLayout->addWidget(right);
                    column->addWidget(row);
                    column->addStretch();
                    column->addWidget(lower);
                    return body;
                },
                true);
            page->setOnClose([this] { navigator->pop(); });
            return page;
        }
        return new BodyPage([this] {
            auto* body = new QWidget;
            auto* column = new QVBoxLayout(body);
            column->addWidget(button(QStringLiteral("only"), &defaultPresses));
            return body;
        });
    }

    // Puts the pointer in the window's bottom-right corner, off every control; a move to where the
    // pointer already is sends nothing, so it goes through two neighbouring points.
    void moveAway() {
        QTest::mouseMove(&window, QPoint(window.width() - 3, window.height() - 3));
        QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
        QApplication::processEvents();
    }

    // Pushes a route that shows the widget.
    void showAlone(QWidget* page) {
        PageRoute route;
        route.builder = [page](QWidget* parent) {
            page->setParent(parent);
            return page;
        };
        navigator->push(std::move(route));
        QApplication::processEvents();
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }

    QWidget window;
    Navigator* navigator = nullptr;
    int presses = 0;
    int defaultPresses = 0;
};

TEST_F(DesktopConventionsTest, ReturnPressesTheFocusedButtonElseThePagesDefault) {
    navigator->pushNamed(QStringLiteral("/"));
    QApplication::processEvents();
    key(Qt::Key_Tab);
    ASSERT_EQ(focused()->objectName(), QStringLiteral("only"));
    EXPECT_NE(focused()->findChild<QWidget*>(QStringLiteral("focus_frame")), nullptr);
    navigator->pushNamed(QStringLiteral("/form"));
    QApplication::processEvents();
    // The next page took the focus along, which is no keyboard focus: no frame anywhere.
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("focus_frame")), nullptr);
    if (QWidget* carried = focused())
        carried->clearFocus();
    // Nothing focused and several primary buttons: no default, Return does nothing.
    key(Qt::Key_Return);
    EXPECT_EQ(presses, 0);
    // Focus the window's activation put on a control shows no frame, and Return does not press it.
    auto* left = window.findChild<QWidget*>(QStringLiteral("left"));
    left->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(left->hasFocus());
    EXPECT_EQ(left->findChild<QWidget*>(QStringLiteral("focus_frame")), nullptr);
    key(Qt::Key_Return);
    EXPECT_EQ(presses, 0);
    left->clearFocus();
    key(Qt::Key_Tab); // the back button first, in the app bar
    ASSERT_NE(focused(), nullptr);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("back_button"));
    key(Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("left"));
    EXPECT_NE(left->findChild<QWidget*>(QStringLiteral("focus_frame")), nullptr);
    key(Qt::Key_Return);
    EXPECT_EQ(presses, 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("right"));
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(presses, 2);
    key(Qt::Key_Tab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("lower"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("right"));
    // A click does not move the focus: the frame stays a keyboard sign.
    QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("lower")), Qt::LeftButton);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("right"));
    EXPECT_EQ(presses, 3);

    // Back on the first page: its only primary button is its default action.
    key(Qt::Key_Escape);
    ASSERT_EQ(navigator->depth(), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(defaultPresses, 1);
}

// A scroll area of controls is no Tab stop of its own (that press would show nothing); a scroll area of
// text alone keeps its stop, so that the keyboard can scroll it.
TEST_F(DesktopConventionsTest, TabSkipsAScrollAreaOfControlsButStopsOnOneOfText) {
    auto* page = new BodyPage([this] {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        auto* controls = new QScrollArea;
        controls->setObjectName(QStringLiteral("controls_area"));
        controls->setWidgetResizable(true);
        auto* inside = new QWidget;
        auto* insideColumn = new QVBoxLayout(inside);
        insideColumn->addWidget(button(QStringLiteral("first"), &presses));
        insideColumn->addWidget(button(QStringLiteral("second"), &presses));
        controls->setWidget(inside);
        column->addWidget(controls);
        auto* reading = new QScrollArea;
        reading->setObjectName(QStringLiteral("reading_area"));
        auto* text = new QLabel(QStringLiteral("Terms\n").repeated(80));
        reading->setWidget(text);
        column->addWidget(reading);
        return body;
    });
    showAlone(page);
    QStringList stops;
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Tab);
        stops << (focused() ? focused()->objectName() : QString());
    }
    EXPECT_EQ(stops, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                  QStringLiteral("reading_area"), QStringLiteral("first")}));
}

TEST_F(DesktopConventionsTest, EscapeAndAltLeftGoBackUnlessThePageRefuses) {
    navigator->pushNamed(QStringLiteral("/"));
    key(Qt::Key_Escape); // the first page has nowhere to go back to
    EXPECT_EQ(navigator->depth(), 1);

    navigator->pushNamed(QStringLiteral("/form"));
    QApplication::processEvents();
    key(Qt::Key_Escape); // through the page's back button
    EXPECT_EQ(navigator->depth(), 1);

    navigator->pushNamed(QStringLiteral("/plain"));
    QApplication::processEvents();
    key(Qt::Key_Left, Qt::AltModifier); // no back button: a back request to the navigator
    EXPECT_EQ(navigator->depth(), 1);

    navigator->pushNamed(QStringLiteral("/refuses"));
    QApplication::processEvents();
    key(Qt::Key_Escape);
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/refuses"));
    // A plain Left arrow is no back key.
    navigator->pop();
    navigator->pushNamed(QStringLiteral("/plain"));
    key(Qt::Key_Left);
    EXPECT_EQ(navigator->depth(), 2);
}

// Hover and press show as layers of the ink over the background; a disabled button shows neither.
TEST_F(DesktopConventionsTest, HoverAndPressRenderDifferentPixelsForPrimaryButtonAndKeypadKey) {
    auto* primary = button(QStringLiteral("primary"), &presses);
    auto* key = new PinKeyButton(QStringLiteral("5"));
    key->setObjectName(PinCodeWidget::digitKey(5));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(primary);
    column->addWidget(key);
    key->setFixedSize(80, 80);
    column->addStretch();
    showAlone(page);
    QApplication::processEvents();

    for (QAbstractButton* control :
         {static_cast<QAbstractButton*>(primary), static_cast<QAbstractButton*>(key)}) {
        SCOPED_TRACE(control->objectName().toStdString());
        moveAway();
        QApplication::processEvents();
        const QImage normal = control->grab().toImage();
        QTest::mouseMove(control, control->rect().center());
        ASSERT_TRUE(test::waitUntil([control] { return isHovered(control) && control->underMouse(); }));
        const QImage hovered = control->grab().toImage();
        control->setDown(true);
        const QImage pressed = control->grab().toImage();
        control->setDown(false);
        EXPECT_GT(differingPixels(normal, hovered), control->width() * control->height() / 4);
        EXPECT_GT(differingPixels(hovered, pressed), control->width() * control->height() / 4);
        EXPECT_GT(differingPixels(normal, pressed), control->width() * control->height() / 4);
        moveAway();
        ASSERT_TRUE(test::waitUntil([control] { return !isHovered(control); }));
        EXPECT_EQ(differingPixels(normal, control->grab().toImage()), 0);
    }
    // A disabled button does not answer the pointer.
    primary->setDisabledState(true);
    moveAway();
    QApplication::processEvents();
    const QImage disabled = primary->grab().toImage();
    QTest::mouseMove(primary, primary->rect().center());
    ASSERT_TRUE(test::waitUntil([primary] { return primary->underMouse(); }));
    EXPECT_EQ(differingPixels(disabled, primary->grab().toImage()), 0);

    // The primary colours under each state come from the theme, in every theme.
    for (const MaterialTheme& theme :
         {ThemeList::lightTheme(), ThemeList::darkTheme(), ThemeList::all()[2]}) {
        useTheme(theme);
        const ThemeDefinition& t = ThemeX::current();
        const QColor base = t.color(ColorRole::primary);
        EXPECT_NE(t.interactionColor(ColorRole::primary, Interaction::hovered), base);
        EXPECT_NE(t.interactionColor(ColorRole::primary, Interaction::pressed),
                  t.interactionColor(ColorRole::primary, Interaction::hovered));
    }
}

// A list row that reacts to taps shows the pointer over it and the press; one that does not stays still.
TEST_F(DesktopConventionsTest, TappableListRowsShowHoverAndPress) {
    ListItemStyleWrapper::Options tappable;
    tappable.isFirstInSection = true;
    tappable.height = 48;
    tappable.onTap = [] {};
    ListItemStyleWrapper::Options still = tappable;
    still.onTap = {};
    auto* row = new ListItemStyleWrapper(tappable);
    auto* plain = new ListItemStyleWrapper(still);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(row);
    column->addWidget(plain);
    column->addStretch();
    showAlone(page);

    for (ListItemStyleWrapper* r : {row, plain}) {
        // The pointer's departure and arrival as the window system reports them to the row (the
        // pointer of an earlier test may rest where the row now is).
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(r, &leave);
        const QImage normal = r->grab().toImage();
        QEnterEvent enter(r->rect().center(), r->mapTo(&window, r->rect().center()),
                          r->mapToGlobal(r->rect().center()));
        QApplication::sendEvent(r, &enter);
        const QImage hovered = r->grab().toImage();
        QTest::mousePress(r, Qt::LeftButton, {}, r->rect().center());
        const QImage pressed = r->grab().toImage();
        QTest::mouseRelease(r, Qt::LeftButton, {}, r->rect().center());
        QApplication::sendEvent(r, &leave);
        if (r == row) {
            EXPECT_GT(differingPixels(normal, hovered), r->width() * r->height() / 2);
            EXPECT_GT(differingPixels(hovered, pressed), r->width() * r->height() / 2);
        } else {
            EXPECT_EQ(differingPixels(normal, hovered), 0);
            EXPECT_EQ(differingPixels(normal, pressed), 0);
        }
        EXPECT_EQ(differingPixels(normal, r->grab().toImage()), 0);
    }
}

// The frame is drawn inside the control's shape: the corners outside a key's circle and a button's
// rounded corners stay as they were.
TEST_F(DesktopConventionsTest, FocusFrameLiesInsideTheRoundedShape) {
    auto* primary = button(QStringLiteral("primary"), &presses);
    primary->setFixedWidth(300);
    auto* key = new PinKeyButton(QStringLiteral("5"));
    key->setFixedSize(80, 80);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(primary);
    column->addWidget(key);
    column->addStretch();
    showAlone(page);
    QApplication::processEvents();

    for (QWidget* control : {static_cast<QWidget*>(primary), static_cast<QWidget*>(key)}) {
        SCOPED_TRACE(control->metaObject()->className());
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        const QImage framed = control->grab().toImage();
        EXPECT_GT(differingPixels(plain, framed), 100);
        // Nothing changes in the 4 by 4 corners, which lie outside the rounded shape.
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(control->width() - 4, 0), QPoint(0, control->height() - 4),
              QPoint(control->width() - 4, control->height() - 4)}) {
            EXPECT_EQ(differingPixels(plain.copy(QRect(corner, QSize(4, 4))),
                                      framed.copy(QRect(corner, QSize(4, 4)))),
                      0);
        }
        control->clearFocus();
        QApplication::processEvents();
        EXPECT_EQ(differingPixels(plain, control->grab().toImage()), 0);
    }
}

// The colours the kit picks itself (the theme tables are given and stay) keep their contrast: the focus
// frame stands out 3:1 from the control it is drawn in, and a hovered or pressed control keeps its text
// at 4.5:1, or, where the given colours have less at rest, no lower than at rest.
TEST_F(DesktopConventionsTest, TheKitsOwnColoursKeepTheirContrast) {
    // The backgrounds of the kit's controls: buttons, keys, rows, the back and close buttons.
    const ColorRole backgrounds[] = {ColorRole::primary,
                                     ColorRole::surface,
                                     ColorRole::surfaceContainer,
                                     ColorRole::surfaceContainerHighest,
                                     ColorRole::error,
                                     ColorRole::errorContainer,
                                     ColorRole::secondary,
                                     ColorRole::primaryContainer};
    for (const MaterialTheme& theme :
         {ThemeList::lightTheme(), ThemeList::darkTheme(), ThemeList::all()[2]}) {
        SCOPED_TRACE(theme.toString().toStdString());
        useTheme(theme);
        const ThemeDefinition& t = ThemeX::current();
        for (const ColorRole role : backgrounds) {
            SCOPED_TRACE(colorRoleName(role).toStdString());
            const QColor fill = t.color(role);
            const QColor ink = t.inkFor(role);
            EXPECT_GE(t.contrast(t.focusFrameColor(role), fill), 3.0);
            const qreal rest = t.contrast(ink, fill);
            for (const Interaction state : {Interaction::hovered, Interaction::pressed}) {
                const qreal now = t.contrast(ink, t.interactionColor(role, state));
                EXPECT_GE(now, std::min<qreal>(4.5, rest) - 0.01) << "at rest " << rest;
            }
        }
        // The PIN page's close button is drawn in the text colour on the page.
        EXPECT_GE(t.contrast(t.color(ColorRole::onSurface), t.color(ColorRole::surface)), 4.5);
    }
    // The ratio itself, for white on black and on the light theme's primary (the given colours).
    EXPECT_NEAR(ThemeDefinition::contrastOfOpaque(Qt::white, Qt::black), 21.0, 0.01);
    EXPECT_NEAR(ThemeDefinition::contrastOfOpaque(Qt::white, QColor(0x2D, 0x9E, 0xFA)), 2.84, 0.01);
}

TEST_F(DesktopConventionsTest, ScrollBarsAreThinWithoutArrowsAndTheHandleStandsOut) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](qreal v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    for (const MaterialTheme& theme :
         {ThemeList::lightTheme(), ThemeList::darkTheme(), ThemeList::all()[2]}) {
        SCOPED_TRACE(theme.toString().toStdString());
        useTheme(theme);
        const ThemeDefinition& t = ThemeX::current();
        const qreal a = luminance(t.scrollTrackColor()) + 0.05;
        const qreal b = luminance(t.scrollHandleColor()) + 0.05;
        EXPECT_GE(std::max(a, b) / std::min(a, b), 3.0); // the contrast asked of controls
    }

    QScrollArea area;
    auto* tall = new QWidget;
    tall->setMinimumSize(100, 3000);
    area.setWidget(tall);
    area.resize(200, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QScrollBar* bar = area.verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->width(), ThemeDefinition::kScrollBarThickness);
    // No arrow buttons: the handle can reach both ends of the bar.
    bar->setValue(bar->minimum());
    const QImage top = bar->grab().toImage();
    EXPECT_EQ(QColor(top.pixel(bar->width() / 2, 1)), ThemeX::current().scrollHandleColor());
    bar->setValue(bar->maximum());
    const QImage bottom = bar->grab().toImage();
    EXPECT_EQ(QColor(bottom.pixel(bar->width() / 2, bar->height() - 2)),
              ThemeX::current().scrollHandleColor());
    EXPECT_EQ(QColor(bottom.pixel(bar->width() / 2, 1)), ThemeX::current().scrollTrackColor());
}

TEST_F(DesktopConventionsTest, BackButtonShowsAReadableChevronAndIsAtLeast40By40) {
    navigator->pushNamed(QStringLiteral("/"));
    navigator->pushNamed(QStringLiteral("/form"));
    QApplication::processEvents();
    auto* back = window.findChild<BackButton*>(QStringLiteral("back_button"));
    ASSERT_NE(back, nullptr);
    EXPECT_GE(back->width(), 40);
    EXPECT_GE(back->height(), 40);
    EXPECT_EQ(back->arrowType(), Qt::LeftArrow);
    EXPECT_FALSE(back->accessibleName().isEmpty());
    // A glyph that reads at a glance: its ink is at least 16 high, not the style's few-pixel arrow.
    const QImage shot = back->grab().toImage();
    const QColor ground = shot.pixelColor(1, 1);
    int top = shot.height();
    int bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                    std::abs(c.blue() - ground.blue()) >
                120) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_GE(bottom - top + 1, 16);
    // The press lands anywhere in the 40 by 40 square, up to its corner.
    QTest::mouseClick(back, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(navigator->depth(), 1);
}

// Where a stored window goes on the screens of the next start.
TEST(KitWindowPlace, StaysOnAScreenThatIsThereAndNeverBelowTheMinimum) {
    const QRect full(0, 0, 1920, 1080);
    const QRect second(1920, 0, 1280, 1024);
    struct Case {
        const char* what;
        QRect stored;
        QList<QRect> screens;
        QRect expected;
    };
    const Case cases[] = {
        {"kept as it was", QRect(100, 100, 800, 900), {full}, QRect(100, 100, 800, 900)},
        {"raised to the minimum", QRect(100, 100, 300, 400), {full}, QRect(100, 100, 500, 700)},
        {"on the second screen", QRect(2000, 50, 800, 900), {full, second}, QRect(2000, 50, 800, 900)},
        {"its screen is gone: centred on the primary",
         QRect(2000, 50, 800, 900),
         {full},
         QRect(560, 90, 800, 900)},
        {"overhanging: moved inside", QRect(1400, 300, 800, 900), {full}, QRect(1120, 180, 800, 900)},
        {"larger than the screen", QRect(0, 0, 3000, 2000), {full}, QRect(0, 0, 1920, 1080)},
        {"a screen smaller than the minimum",
         QRect(0, 0, 600, 800),
         {QRect(0, 0, 800, 600)},
         QRect(0, 0, 600, 700)},
        {"no screen known", QRect(10, 20, 300, 300), {}, QRect(10, 20, 500, 700)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeOnScreens(c.stored, c.screens), c.expected) << c.what;
}

} // namespace
} // namespace qv::kit
