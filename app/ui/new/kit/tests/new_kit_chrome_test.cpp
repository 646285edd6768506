#include "ui/classic/kit/buttons.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/heading_label.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include "kit_test_support.h"
#include "new_kit_test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace qv::newui {
namespace {

using NewKitChrome = test::NewKitTest;

TEST_F(NewKitChrome, TopBarRefusesTwoControlsInOneSlot) {
    struct Case {
        bool leading;
        const char* message;
    };
    for (const Case& c : {Case{true, "Cannot have both leadingIcon and leadingWidget"},
                          Case{false, "Cannot have both trailingIcon and trailingWidget"}}) {
        ModalTopBarOptions o;
        auto* widget = new QLabel(QStringLiteral("x"));
        (c.leading ? o.leadingIcon : o.trailingIcon) = KitIcon::close();
        (c.leading ? o.leadingWidget : o.trailingWidget) = widget;
        try {
            ModalTopBar bar(QStringLiteral("Title"), o);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        delete widget;
    }
}

TEST_F(NewKitChrome, TopBarSlotsTitleSizesAndHeading) {
    ModalTopBar plain(QStringLiteral("Settings"), {}, &window);
    plain.setGeometry(0, 0, 420, plain.sizeHint().height());
    plain.show();
    // Empty slots keep 36 on each side, so the title stays centred.
    EXPECT_EQ(plain.leadingSlot()->size(), QSize(36, 36));
    EXPECT_EQ(plain.trailingSlot()->size(), QSize(36, 36));
    EXPECT_NEAR(plain.titleBlock()->geometry().center().x(), 210, 1);
    EXPECT_EQ(plain.titleLabel()->font().pixelSize(), 18);
    EXPECT_EQ(plain.titleBlock()->y(), 18 + 6);
    EXPECT_EQ(plain.subtitleLabel(), nullptr);
    EXPECT_EQ(plain.bottomTextLabel(), nullptr);
    EXPECT_EQ(plain.height(), 18 + 36 + 18);
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(plain.titleLabel());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->role(), QAccessible::Heading);

    ModalTopBarOptions o;
    o.bottomText = QStringLiteral("Bitcoin");
    o.subtitle = QStringLiteral("(2)");
    ModalTopBar full(QStringLiteral("Wallets"), o, &window);
    full.setGeometry(0, 0, 420, full.sizeHint().height());
    EXPECT_EQ(full.titleLabel()->font().pixelSize(), 16);
    EXPECT_EQ(full.titleBlock()->y(), 18 + 4);
    ASSERT_NE(full.subtitleLabel(), nullptr);
    EXPECT_EQ(full.bottomTextLabel()->font().pixelSize(), 12);

    ModalTopBar empty(QString(), {}, &window);
    EXPECT_NE(QAccessible::queryAccessibleInterface(empty.titleLabel())->role(), QAccessible::Heading);
}

TEST_F(NewKitChrome, ATitleBesideAnImageIsCutWhenNarrowAndWholeAgainWhenWide) {
    ModalTopBarOptions o;
    o.titleLeadingWidget = new QWidget;
    o.titleLeadingWidget->setFixedSize(24, 24);
    o.leadingIcon = KitIcon::backIos();
    // Laid out narrow first, as a page is before it first slides in, then at its real width.
    ModalTopBar bar(QStringLiteral("Bitcoin Cash Settings"), o, &window);
    bar.setGeometry(0, 0, 160, bar.sizeHint().height());
    bar.show();
    EXPECT_NE(bar.titleLabel()->text(), bar.title());
    bar.resize(420, bar.height());
    QApplication::processEvents();
    EXPECT_EQ(bar.titleLabel()->text(), bar.title());
    EXPECT_GE(bar.titleBlock()->width(), 24 + bar.titleLabel()->fontMetrics().horizontalAdvance(bar.title()));
}

TEST_F(NewKitChrome, RightToLeftTheLeadingSlotStandsAtTheRight) {
    ModalTopBarOptions o;
    o.leadingIcon = KitIcon::close();
    o.trailingIcon = KitIcon::close();
    ModalTopBar bar(QStringLiteral("Send"), o, &window);
    bar.setGeometry(0, 0, 420, bar.sizeHint().height());
    bar.show();
    const QRect leftToRight = bar.leadingSlot()->geometry();
    EXPECT_LT(leftToRight.center().x(), 210);
    // Switched while shown, as a language change does: the mirror image of where it stood.
    bar.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(bar.leadingSlot()->geometry().x(), 420 - leftToRight.x() - leftToRight.width());
    EXPECT_LT(bar.trailingSlot()->geometry().center().x(), 210);
    EXPECT_NEAR(bar.titleBlock()->geometry().center().x(), 210, 1);
}

TEST_F(NewKitChrome, TopBarIconButtonsRunTheirActions) {
    int closes = 0;
    ModalTopBarOptions o;
    o.leadingIcon = KitIcon::backIos();
    o.leadingSemanticLabel = QStringLiteral("Go back");
    o.trailingIcon = KitIcon::close();
    o.onTrailingPressed = [&closes] { ++closes; };
    ModalTopBar bar(QStringLiteral("Nodes"), o, &window);
    bar.show();
    auto* back = bar.findChild<ModernButton*>(QStringLiteral("arrow_back_ios"));
    auto* close = bar.findChild<ModernButton*>(QStringLiteral("close"));
    ASSERT_TRUE(back && close);
    EXPECT_EQ(back->accessibleName(), QStringLiteral("Go back"));
    // A leading icon without an action is a button that does nothing.
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(back->iconColor(), color(kit::ColorRole::onSurfaceVariant));
    EXPECT_EQ(close->iconColor(), color(kit::ColorRole::primary));
}

// A sheet's pages: "/" is the first page; "second" and "third" are routes of the table; anything else
// is unknown to it.
class SheetTest : public test::NewKitTest {
protected:
    RouteTable table{registry,
                     {RouteEntry{QStringLiteral("second"), PageRouteKind::standard, route_flags::none,
                                 [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                                     return handleRouteWithPlatformAwareness([](QWidget* parent) {
                                         auto* page = new QLabel(QStringLiteral("second page"), parent);
                                         page->setObjectName(QStringLiteral("second_page"));
                                         page->setMinimumHeight(500);
                                         return page;
                                     });
                                 }}}};

    ModalNavigator* open(ModalHeightModes mode) {
        sheet = showModalSheet(&window, [&](ModalSheet&) {
            return new ModalNavigator(
                [this](QWidget* parent) {
                    first = new QWidget(parent);
                    first->setObjectName(QStringLiteral("first_page"));
                    auto* layout = new QVBoxLayout(first);
                    grower = new QLabel(QStringLiteral("first"), first);
                    grower->setMinimumHeight(200);
                    layout->addWidget(grower);
                    return first;
                },
                table, mode);
        });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
        return sheet ? sheet->findChild<ModalNavigator*>() : nullptr;
    }

    ServiceRegistry registry;
    QPointer<ModalSheet> sheet;
    QPointer<QWidget> first;
    QLabel* grower = nullptr;
};

TEST_F(SheetTest, TheBarrierCoversTheWindowInTheKitsVeilOrTheColourGiven) {
    ASSERT_NE(open(ModalHeightModes::natural), nullptr);
    // The veil as the sheet paints it over whatever the window shows under it.
    const auto corner = [&] {
        QImage veil(sheet->size(), QImage::Format_ARGB32);
        veil.fill(Qt::transparent);
        sheet->render(&veil, QPoint(), QRegion(), QWidget::DrawChildren);
        return veil.pixelColor(2, 2);
    };
    EXPECT_EQ(corner().alpha(), 25);
    sheet->setScrim(QColor(0, 0, 0, 85));
    EXPECT_EQ(corner(), QColor(0, 0, 0, 85));
}

TEST_F(SheetTest, BackReturnsFromASubPageAndClosesOnTheFirst) {
    ModalNavigator* navigator = open(ModalHeightModes::natural);
    ASSERT_NE(navigator, nullptr);
    navigator->navigator()->pushNamed(QStringLiteral("second"));
    EXPECT_EQ(navigator->navigator()->depth(), 2);
    navigator->back();
    EXPECT_EQ(navigator->navigator()->depth(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(sheet && sheet->isVisible());
    navigator->back();
    EXPECT_TRUE(test::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

TEST_F(SheetTest, APopOfTheFirstPageClosesTheSheet) {
    ModalNavigator* navigator = open(ModalHeightModes::natural);
    ASSERT_NE(navigator, nullptr);
    EXPECT_FALSE(navigator->navigator()->pop());
    EXPECT_TRUE(test::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

TEST_F(SheetTest, NaturalHeightIsFixedAfterTheFirstFrame) {
    ModalNavigator* navigator = open(ModalHeightModes::natural);
    ASSERT_NE(navigator, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return navigator->measuredHeight().has_value(); }));
    const int measured = *navigator->measuredHeight();
    EXPECT_LT(measured, 400);
    grower->setMinimumHeight(600);
    QApplication::processEvents();
    EXPECT_EQ(navigator->height(), measured);
    navigator->navigator()->pushNamed(QStringLiteral("second"));
    QApplication::processEvents();
    EXPECT_EQ(navigator->height(), measured);
    EXPECT_EQ(*navigator->measuredHeight(), measured);
}

TEST_F(SheetTest, FullScreenTakesTheWindowHeight) {
    ModalNavigator* navigator = open(ModalHeightModes::fullScreen);
    ASSERT_NE(navigator, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return navigator->height() == window.height(); }));
}

TEST_F(SheetTest, AnUnknownRouteShowsTheNoRoutePageInsideTheSheet) {
    ModalNavigator* navigator = open(ModalHeightModes::natural);
    ASSERT_NE(navigator, nullptr);
    navigator->navigator()->pushNamed(QStringLiteral("nowhere"));
    auto* text = navigator->navigator()->currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("No route defined for nowhere"));
    EXPECT_TRUE(sheet->isAncestorOf(text));
}

TEST_F(SheetTest, PagesSlideInsideTheSheetInBothDirections) {
    ModalNavigator* navigator = open(ModalHeightModes::natural);
    ASSERT_NE(navigator, nullptr);
    setAnimationScale(1);
    navigator->navigator()->pushNamed(QStringLiteral("second"));
    EXPECT_TRUE(navigator->isSliding());
    EXPECT_TRUE(navigator->lastSlideForward());
    ASSERT_TRUE(test::waitUntil([&] { return !navigator->isSliding(); }));
    navigator->back();
    EXPECT_TRUE(navigator->isSliding());
    EXPECT_FALSE(navigator->lastSlideForward());
    ASSERT_TRUE(test::waitUntil([&] { return !navigator->isSliding(); }));
    EXPECT_EQ(navigator->navigator()->currentPage(), first.data());
    setAnimationScale(0);
    // Without animations the pages change at once.
    navigator->navigator()->pushNamed(QStringLiteral("second"));
    EXPECT_FALSE(navigator->isSliding());
}

// A sheet whose page is a page frame with more content than the window holds.
class SheetDragTest : public test::NewKitTest {
protected:
    void SetUp() override {
        test::NewKitTest::SetUp();
        sheet = showModalSheet(&window, [&](ModalSheet&) {
            auto* body = new QLabel(QStringLiteral("long content"));
            body->setMinimumHeight(1500);
            page = new ModalPageWrapper(body, new ModalTopBar(QStringLiteral("Nodes")));
            return page.data();
        });
        ASSERT_TRUE(sheet && QTest::qWaitForWindowExposed(sheet.data()));
        ASSERT_TRUE(test::waitUntil([&] { return sheet->scrollArea() == page->scrollArea(); }));
        bar = page->scrollArea()->verticalScrollBar();
    }
    // Presses at a point of the page and moves the pointer down by dy in steps, as a hand does; gives
    // where it ended, in the sheet.
    QPoint drag(QWidget* on, QPoint at, int dy, bool release = true) {
        QWindow* handle = sheet->window()->windowHandle();
        const QPoint start = on->mapTo(sheet.data(), at);
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(handle, start + QPoint(0, dy * i / steps));
        if (release)
            QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
        return start + QPoint(0, dy);
    }
    int panelTop() const { return sheet->panelFrame()->y(); }

    QPointer<ModalSheet> sheet;
    QPointer<ModalPageWrapper> page;
    QScrollBar* bar = nullptr;
};

TEST_F(SheetDragTest, AShortDragSettlesBackAndALongOneCloses) {
    const int rest = panelTop();
    QWidget* title = page->topBar();
    const QPoint end = drag(title, title->rect().center(), sheet->panelFrame()->height() / 4, false);
    EXPECT_GT(sheet->dragOffset(), 0);
    EXPECT_EQ(panelTop(), rest + sheet->dragOffset());
    QTest::mouseRelease(sheet->window()->windowHandle(), Qt::LeftButton, {}, end);
    EXPECT_EQ(sheet->dragOffset(), 0);
    EXPECT_EQ(panelTop(), rest);
    EXPECT_TRUE(sheet->isVisible());
    drag(title, title->rect().center(), sheet->panelFrame()->height() * 3 / 5);
    EXPECT_TRUE(test::waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

TEST_F(SheetDragTest, ADragOnTheContentScrollsItFirstAndMovesTheSheetOnlyFromItsTop) {
    QWidget* viewport = page->scrollArea()->viewport();
    const QPoint middle = viewport->rect().center();
    // Upwards: the content scrolls on, the sheet stays.
    drag(viewport, middle, -300);
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 200);
    EXPECT_EQ(sheet->dragOffset(), 0);
    // Downwards by less than it is scrolled: only the content moves.
    drag(viewport, middle, 100);
    EXPECT_LT(bar->value(), scrolled);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(sheet->dragOffset(), 0);
    // Down past its top: the rest of the drag moves the sheet, which settles back.
    const QPoint end = drag(viewport, middle, bar->value() + 120, false);
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_GT(sheet->dragOffset(), 60);
    QTest::mouseRelease(sheet->window()->windowHandle(), Qt::LeftButton, {}, end);
    EXPECT_EQ(sheet->dragOffset(), 0);
    // A plain click is no drag.
    QTest::mouseClick(sheet->window()->windowHandle(), Qt::LeftButton, {}, end);
    EXPECT_EQ(bar->value(), bar->minimum());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(NewKitChrome, PageWrapperStacksItsParts) {
    auto* body = new QLabel(QStringLiteral("body"));
    body->setFixedHeight(100);
    auto* header = new ModalHeader(QStringLiteral("assets/new-ui/cog.svg"), QStringLiteral("Nodes"),
                                   QStringLiteral("Choose a node"), new QLabel(QStringLiteral("footer")));
    auto* button = new kit::LoadingPrimaryButton(QStringLiteral("Save"), kit::ColorRole::primary,
                                                 kit::ColorRole::onPrimary);
    ModalPageWrapper page(body, new ModalTopBar(QStringLiteral("Nodes")), header, button, &window);
    page.resize(420, 700);
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(page.height(), 700);
    EXPECT_EQ(page.bottomButton()->geometry().bottom() + 1, 700 - 12);
    EXPECT_EQ(page.fadeBand()->height(), 84);
    EXPECT_EQ(page.topBar()->y(), 0);
    // Under the bar: 72 of room, then the header, 20, the body.
    const QPoint headerTop = header->mapTo(page.scrollArea()->widget(), QPoint(0, 0));
    EXPECT_EQ(headerTop, QPoint(18, 72));
    EXPECT_EQ(body->mapTo(page.scrollArea()->widget(), QPoint(0, 0)).y(), 72 + header->height() + 20);
    // The stacking order puts the bar above the fade, the fade above the content.
    const QObjectList& kids = page.children();
    EXPECT_GT(kids.indexOf(page.topBar()), kids.indexOf(page.fadeBand()));
    EXPECT_GT(kids.indexOf(page.fadeBand()), kids.indexOf(page.scrollArea()));
    EXPECT_NE(header->findChild<QWidget*>(QStringLiteral("modal_header_divider")), nullptr);
}

} // namespace
} // namespace qv::newui
