// The scroll areas' accessibility interface as a screen reader meets it: children asked by index while
// the scroll bars come and go.
#include "accessible_scroll_area.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

TEST(ScrollAreaAccessibility, AChildAskedPastTheCurrentChildrenIsNoneAsTheScrollBarsComeAndGo) {
    qv::shell::installScrollAreaAccessibility();
    QScrollArea area;
    area.resize(120, 120);
    auto* content = new QWidget;
    content->setFixedSize(400, 400);
    area.setWidget(content);
    area.show();
    QApplication::processEvents();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&area);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Client);
    // The viewport and both scroll bars' containers, each found again by its index.
    const int shown = iface->childCount();
    ASSERT_EQ(shown, 3);
    for (int i = 0; i < shown; ++i) {
        QAccessibleInterface* child = iface->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(iface->indexOfChild(child), i);
    }
    EXPECT_EQ(iface->child(0)->object(), area.viewport());

    // The bars go: an index the reader still holds from before is no child, never a stray one.
    content->setFixedSize(50, 50);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QApplication::processEvents();
    ASSERT_FALSE(area.verticalScrollBar()->isVisible());
    EXPECT_EQ(iface->childCount(), 1);
    for (const int stale : {1, 2, 3, 100, -1})
        EXPECT_EQ(iface->child(stale), nullptr) << stale;
    EXPECT_EQ(iface->child(0)->object(), area.viewport());
}

} // namespace
