#include "ui/new/kit/animated_dropdown.h"
#include "ui/new/kit/copy_wrapper.h"
#include "ui/new/kit/directional_animated_switcher.h"
#include "ui/new/kit/keyboard_hide_overlay.h"
#include "ui/new/kit/line_tab_switcher.h"
#include "ui/new/kit/long_press_menu.h"
#include "ui/new/kit/select_deselect_all_bar.h"

#include "kit_test_support.h"
#include "new_kit_test_support.h"

#include <haptics/haptics.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

using NewKitMenus = test::NewKitTest;

TEST_F(NewKitMenus, TabUnderlineFollowsTheMeasuredCaption) {
    QList<int> taps;
    LineTabSwitcher tabs(
        {QStringLiteral("Assets"), QStringLiteral("History")}, 0, [&](int i) { taps << i; }, &window);
    tabs.show();
    // Before the first frame nothing is measured: no width, at the left edge.
    EXPECT_FALSE(tabs.isMeasured());
    EXPECT_EQ(tabs.underline().width(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return tabs.isMeasured(); }));
    const QList<int> sizes = tabs.tabSizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_EQ(tabs.totalWidth(), sizes[0] + 16 + sizes[1] + 16 + 8);
    EXPECT_EQ(tabs.underline(), QRectF(8, 28, sizes[0], 2));
    tabs.setSelectedIndex(1);
    EXPECT_EQ(tabs.underline(), QRectF(8 + sizes[0] + 16, 28, sizes[1], 2));
    QTest::mouseClick(tabs.findChild<QAbstractButton*>(QStringLiteral("line_tab_switcher_0_key")),
                      Qt::LeftButton);
    EXPECT_EQ(taps, QList<int>{0});
    // Renaming measures again.
    tabs.setTabs({QStringLiteral("A much longer caption"), QStringLiteral("History")});
    EXPECT_FALSE(tabs.isMeasured());
    ASSERT_TRUE(test::waitUntil([&] { return tabs.isMeasured(); }));
    EXPECT_GT(tabs.tabSizes()[0], sizes[0]);
    EXPECT_EQ(tabs.underline().left(), 8 + tabs.tabSizes()[0] + 16);
}

TEST_F(NewKitMenus, OneTabHasNoUnderline) {
    LineTabSwitcher tabs({QStringLiteral("Only")}, 0, {}, &window);
    tabs.show();
    ASSERT_TRUE(test::waitUntil([&] { return tabs.isMeasured(); }));
    EXPECT_FALSE(tabs.hasUnderline());
    const QImage image = test::painted(tabs);
    for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(qAlpha(image.pixel(x, 29)), 0) << x;
}

TEST_F(NewKitMenus, DropdownShowsItsContentOnlyWhileExpanded) {
    auto* content = new QLabel(QStringLiteral("details"));
    AnimatedDropdown dropdown(QStringLiteral("Advanced"), content, &window);
    dropdown.show();
    EXPECT_FALSE(content->isVisible());
    EXPECT_DOUBLE_EQ(dropdown.row()->arrowTurn(), 180);
    QTest::mouseClick(dropdown.row(), Qt::LeftButton);
    EXPECT_TRUE(dropdown.isExpanded());
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(dropdown.divider()->isVisible());
    EXPECT_DOUBLE_EQ(dropdown.row()->arrowTurn(), 0);
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(dropdown.row());
    EXPECT_TRUE(row->state().expanded);
    QTest::mouseClick(dropdown.row(), Qt::LeftButton);
    EXPECT_FALSE(content->isVisible());
    EXPECT_TRUE(row->state().collapsed);
}

TEST_F(NewKitMenus, DropdownArrowStandsAtTheTrailingEdgeClearOfItsText) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        AnimatedDropdown dropdown(QStringLiteral("Advanced settings"), new QLabel(QStringLiteral("details")),
                                  &window);
        dropdown.setLayoutDirection(direction);
        dropdown.setFixedWidth(300);
        dropdown.show();
        const DropdownRow* row = dropdown.row();
        const int textWidth = row->fontMetrics().horizontalAdvance(row->text());
        const QRectF text = direction == Qt::LeftToRight
                                ? QRectF(16, 0, textWidth, row->height())
                                : QRectF(row->width() - 16 - textWidth, 0, textWidth, row->height());
        const QRectF arrow = row->arrowRect();
        EXPECT_FALSE(arrow.intersects(text)) << direction;
        EXPECT_EQ(arrow.center().x() < row->width() / 2.0, direction == Qt::RightToLeft) << direction;
    }
}

TEST_F(NewKitMenus, MenuLinesUpByTheSideOfTheWindowItsViewIsOn) {
    struct Case {
        int x;
        bool rightAligned;
    };
    for (const Case& c : {Case{10, false}, Case{300, true}}) {
        int taps = 0;
        auto* view = new QPushButton(QStringLiteral("Wallet"));
        view->setFixedSize(100, 40);
        LongPressPopupBuilder builder(
            view,
            [&taps] {
                return new LongPressMenu(
                    {LongPressMenuItem{QStringLiteral("Rename"), QStringLiteral("assets/new-ui/copy.svg"),
                                       [&taps] { ++taps; }, std::nullopt}});
            },
            QStringLiteral("Long press a wallet for its actions"), false, &window);
        builder.setGeometry(c.x, 200, 100, 40);
        builder.show();
        QPointer<LongPressPopup> popup = builder.open();
        ASSERT_TRUE(popup);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.data()));
        ASSERT_TRUE(test::waitUntil([&] { return popup->menu()->isShown(); }));
        const QRect menu = popup->menu()->geometry();
        if (c.rightAligned)
            EXPECT_EQ(menu.right(), builder.geometry().right());
        else
            EXPECT_EQ(menu.left(), c.x);
        EXPECT_EQ(menu.top(), 240 + 8);
        EXPECT_GT(menu.height(), 0);
        EXPECT_EQ(popup->footer()->geometry().bottom(), popup->height() - 1);
        QTest::mouseClick(
            popup->menu()->findChild<QAbstractButton*>(QStringLiteral("long_press_menu_item_Rename")),
            Qt::LeftButton);
        EXPECT_EQ(taps, 1);
        EXPECT_TRUE(test::waitUntil([&] { return !popup; }));
    }
    EXPECT_NEAR(LongPressPopup::blurRadius(), 16.45, 0.01);
}

TEST_F(NewKitMenus, TheLiftedCopyKeepsItsShapeAndTheMenuShowsWhatLiesBehindIt) {
    // A round view on a red window.
    class Dot : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(Qt::black);
            p.drawEllipse(rect());
        }
    };
    QPalette red = window.palette();
    red.setColor(QPalette::Window, Qt::red);
    window.setPalette(red);
    window.setAutoFillBackground(true);
    auto* dot = new Dot;
    dot->setFixedSize(60, 60);
    LongPressPopupBuilder builder(
        dot,
        [] {
            return new LongPressMenu({LongPressMenuItem{
                QStringLiteral("Rename"), QStringLiteral("assets/new-ui/copy.svg"), {}, {}}});
        },
        {}, false, &window);
    builder.setGeometry(20, 100, 60, 60);
    builder.show();
    QApplication::processEvents();
    QPointer<LongPressPopup> popup = builder.open();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(test::waitUntil([&] { return popup->menu()->isShown() && popup->menu()->height() > 30; }));
    const QImage copy = popup->childCopy().toImage();
    EXPECT_EQ(qAlpha(copy.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(copy.pixel(30, 30)), 255);
    const QImage menu = popup->menu()->grab().toImage();
    const QColor body = menu.pixelColor(4, menu.height() / 2);
    EXPECT_GT(body.red(), 150) << body.name().toStdString();
    EXPECT_LT(body.green(), 110) << body.name().toStdString();
    popup->reject();
}

TEST_F(NewKitMenus, ATapOpensTheMenuOnlyWhenAsked) {
    for (bool tapToOpen : {false, true}) {
        int clicks = 0, opened = 0;
        auto* view = new QPushButton(QStringLiteral("Wallet"));
        QObject::connect(view, &QPushButton::clicked, [&clicks] { ++clicks; });
        LongPressPopupBuilder builder(
            view,
            [&opened] {
                ++opened;
                return new LongPressMenu({});
            },
            {}, tapToOpen, &window);
        builder.setGeometry(10, 10, 120, 40);
        builder.show();
        QTest::mouseClick(tapToOpen ? static_cast<QWidget*>(&builder) : view, Qt::LeftButton, Qt::NoModifier,
                          QPoint(20, 20));
        EXPECT_EQ(clicks, tapToOpen ? 0 : 1);
        EXPECT_EQ(opened, tapToOpen ? 1 : 0);
        qDeleteAll(window.findChildren<LongPressPopup*>());
    }
}

TEST_F(NewKitMenus, CopyWrapperShowsTheCopiedLookForOnePointTwoSecondsFromTheFirstCopy) {
    reactive::ManualScheduler clock;
    qvhaptics::RecordingHaptics haptics;
    qvhaptics::Haptics* previous = qvhaptics::installHaptics(&haptics);
    CopyWrapper::Options o;
    o.clipboardData = QStringLiteral("bc1qexample");
    o.scheduler = &clock;
    o.builder = [](bool copied) {
        return new QLabel(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    };
    auto* wrapper = new CopyWrapper(o, &window);
    wrapper->show();
    QTest::mouseClick(wrapper->view(), Qt::LeftButton);
    EXPECT_TRUE(wrapper->copied());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bc1qexample"));
    EXPECT_EQ(haptics.impacts, std::vector<qvhaptics::Impact>{qvhaptics::Impact::medium});
    clock.advance(std::chrono::milliseconds(600));
    QTest::mouseClick(wrapper->view(), Qt::LeftButton);
    clock.advance(std::chrono::milliseconds(599));
    EXPECT_TRUE(wrapper->copied());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(wrapper->copied());
    EXPECT_EQ(qobject_cast<QLabel*>(wrapper->view())->text(), QStringLiteral("Copy"));
    // Gone before its reset: the reset leaves it alone.
    QTest::mouseClick(wrapper->view(), Qt::LeftButton);
    delete wrapper;
    clock.advance(std::chrono::milliseconds(2000));
    qvhaptics::installHaptics(previous);
}

TEST_F(NewKitMenus, CopyWrapperWithoutDataOrWithLongPressIgnoresTaps) {
    reactive::ManualScheduler clock;
    CopyWrapper::Options none;
    none.scheduler = &clock;
    none.builder = [](bool) { return new QLabel(QStringLiteral("nothing")); };
    CopyWrapper plain(none, &window);
    EXPECT_TRUE(plain.accessibleDescription().isEmpty());
    QTest::mouseClick(plain.view(), Qt::LeftButton);
    EXPECT_FALSE(plain.copied());
    CopyWrapper::Options held = none;
    held.clipboardData = QStringLiteral("x");
    held.longPressToCopy = true;
    CopyWrapper longPress(held, &window);
    longPress.show();
    EXPECT_EQ(longPress.accessibleDescription(), QStringLiteral("Long press to copy"));
    QTest::mouseClick(longPress.view(), Qt::LeftButton);
    EXPECT_FALSE(longPress.copied());
    QTest::mousePress(longPress.view(), Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return longPress.copied(); }));
    QTest::mouseRelease(longPress.view(), Qt::LeftButton);
}

TEST_F(NewKitMenus, CopyWrapperOffersACopyActionToAccessibilityServices) {
    reactive::ManualScheduler clock;
    struct Case {
        std::optional<QString> data;
        bool longPress;
        QAccessible::Role role;
        QStringList actions;
    };
    const QString press = QAccessibleActionInterface::pressAction();
    const QString copy = CopyWrapper::copyActionName();
    const Case cases[] = {
        {QStringLiteral("bc1qtap"), false, QAccessible::Button, {press, copy}},
        {QStringLiteral("bc1qheld"), true, QAccessible::Grouping, {copy}},
        {std::nullopt, false, QAccessible::Grouping, {}},
    };
    for (const Case& c : cases) {
        QApplication::clipboard()->clear();
        CopyWrapper::Options o;
        o.clipboardData = c.data;
        o.longPressToCopy = c.longPress;
        o.scheduler = &clock;
        o.builder = [](bool) { return new QLabel(QStringLiteral("address")); };
        CopyWrapper wrapper(o, &window);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&wrapper);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->actionInterface(), nullptr);
        EXPECT_EQ(node->role(), c.role) << c.longPress;
        EXPECT_EQ(node->actionInterface()->actionNames(), c.actions) << c.longPress;
        node->actionInterface()->doAction(copy);
        EXPECT_EQ(wrapper.copied(), c.data.has_value());
        EXPECT_EQ(QApplication::clipboard()->text(), c.data.value_or(QString()));
        EXPECT_EQ(node->text(QAccessible::Name), c.data ? QStringLiteral("Copied") : QString());
    }
}

TEST_F(NewKitMenus, SwitcherSlidesByTheOrderOfItsKeys) {
    setAnimationScale(1);
    DirectionalAnimatedSwitcher switcher(200, &window);
    switcher.setGeometry(0, 0, 300, 100);
    switcher.show();
    switcher.setChild(new QLabel(QStringLiteral("one")), 1);
    struct Case {
        int key;
        bool forward;
        qreal entry;
    };
    for (const Case& c : {Case{2, true, 1.2}, Case{1, false, -1.2}, Case{1, false, 0}, Case{3, true, 1.2}}) {
        switcher.setChild(new QLabel(QString::number(c.key)), c.key);
        EXPECT_EQ(switcher.forward(), c.forward) << c.key;
        EXPECT_DOUBLE_EQ(switcher.lastEntryOffset(), c.entry) << c.key;
        EXPECT_EQ(switcher.isAnimating(), c.entry != 0);
    }
    // Resized mid-slide (a sheet settling on its height), the content ends filling the new size.
    switcher.resize(360, 120);
    ASSERT_TRUE(test::waitUntil([&] { return !switcher.isAnimating(); }));
    EXPECT_EQ(switcher.child()->geometry(), switcher.rect());
    setAnimationScale(0);
}

TEST_F(NewKitMenus, OverlayTapTakesTheFocusOnlyWhenAsked) {
    for (bool unfocus : {false, true}) {
        auto* page = new QWidget;
        auto* field = new QLineEdit(page);
        field->move(0, 0);
        KeyboardHideOverlay overlay(page, unfocus, &window);
        overlay.setGeometry(0, 0, 300, 300);
        overlay.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
        EXPECT_EQ(field->hasFocus(), !unfocus);
    }
}

TEST_F(NewKitMenus, SelectAllBarReportsBothActions) {
    QList<bool> calls;
    SelectDeselectAllBar bar(
        QStringLiteral("Coins"), [&calls](bool all) { calls << all; }, &window);
    bar.show();
    auto* all = bar.findChild<QPushButton*>(QStringLiteral("select_all_button"));
    auto* none = bar.findChild<QPushButton*>(QStringLiteral("unselect_all_button"));
    EXPECT_EQ(all->text(), QStringLiteral("Select all"));
    EXPECT_EQ(none->text(), QStringLiteral("Unselect all"));
    QTest::mouseClick(all, Qt::LeftButton);
    QTest::mouseClick(none, Qt::LeftButton);
    EXPECT_EQ(calls, (QList<bool>{true, false}));
    EXPECT_EQ(none->x() - all->geometry().right() - 1, 20);
}

} // namespace
} // namespace qv::newui
