#include "ui/classic/kit/pull_to_refresh.h"

#include "pull_gesture.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace qv::kit {
namespace {

// A list twice as tall as its area, shown, with the pull counting into `refreshes`.
struct PullList {
    QScrollArea area;
    PullToRefresh* pull = nullptr;
    int refreshes = 0;

    PullList() {
        auto* content = new QWidget;
        content->setMinimumHeight(2000);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(300, 400);
        pull = PullToRefresh::install(&area, [this] { ++refreshes; });
        area.show();
    }
    QScrollBar* bar() { return area.verticalScrollBar(); }
    void wheel(int points, bool pixels = true) { test::wheelOn(&area, points, pixels); }
};

TEST(KitPullToRefreshTest, UpwardWheelAtTheTopRefreshesOncePerPull) {
    struct Case {
        const char* name;
        std::vector<int> pulls;
        bool pixels;
        int refreshes;
    };
    const Case cases[] = {
        {"one short of the pull", {80, 79}, true, 0},
        {"exactly the pull", {80, 80}, true, 1},
        {"the pull starts again after a refresh", {160, 80}, true, 1},
        {"two whole pulls", {160, 100, 60}, true, 2},
        {"wheel notches count half their angle", {60, 60, 60}, false, 1},
    };
    for (const Case& c : cases) {
        PullList list;
        ASSERT_TRUE(QTest::qWaitFor([&] { return list.bar()->maximum() > 0; }));
        ASSERT_EQ(list.bar()->value(), 0);
        for (int points : c.pulls)
            list.wheel(points, c.pixels);
        EXPECT_EQ(list.refreshes, c.refreshes) << c.name;
        EXPECT_EQ(list.bar()->value(), 0) << c.name;
    }
}

TEST(KitPullToRefreshTest, ScrollingDownInBetweenStartsThePullAgain) {
    PullList list;
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.bar()->maximum() > 0; }));
    list.wheel(100);
    EXPECT_EQ(list.pull->pulled(), 100);
    list.wheel(-120);
    EXPECT_EQ(list.pull->pulled(), 0);
    EXPECT_GT(list.bar()->value(), 0) << "the downward wheel scrolled the list";
    list.bar()->setValue(0);
    list.wheel(100);
    EXPECT_EQ(list.refreshes, 0) << "the 100 points before the scroll down no longer count";
    list.wheel(60);
    EXPECT_EQ(list.refreshes, 1);
}

TEST(KitPullToRefreshTest, UpwardWheelBelowTheTopOnlyScrolls) {
    PullList list;
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.bar()->maximum() > 1000; }));
    list.bar()->setValue(1000);
    for (int i = 0; i < 4; ++i)
        list.wheel(80);
    EXPECT_EQ(list.refreshes, 0);
    EXPECT_EQ(list.pull->pulled(), 0);
    EXPECT_LT(list.bar()->value(), 1000) << "the list scrolled up instead";
}

TEST(KitPullToRefreshTest, RefreshKeyReachesThePageFromItsControls) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* button = new QPushButton(QStringLiteral("Other"));
    column->addWidget(button);
    int refreshes = 0;
    PullToRefresh::installRefreshKey(&page, [&refreshes] { ++refreshes; });
    page.show();
    button->setFocus();
    QTest::keyClick(button, Qt::Key_F5);
    EXPECT_EQ(refreshes, 1);
    QTest::keyClick(&page, Qt::Key_F5);
    EXPECT_EQ(refreshes, 2);
    QTest::keyClick(button, Qt::Key_A);
    QTest::keyClick(&page, Qt::Key_Down);
    EXPECT_EQ(refreshes, 2) << "other keys pass on";
}

} // namespace
} // namespace qv::kit
