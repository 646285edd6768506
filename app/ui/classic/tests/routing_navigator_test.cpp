#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Each name gives a labelled page; "/guarded" refuses back requests while `refuse` is set; names
// starting with "/named" carry their name.
class NavigatorTest : public ::testing::Test {
protected:
    PageRoute generate(const RouteSettings& s) {
        const QString name = s.name.value_or(QStringLiteral("null"));
        PageRoute route = handleRouteWithPlatformAwareness([this, name] {
            auto page = std::make_shared<QLabel>(name);
            page->setObjectName(name);
            built.append(name);
            return page;
        });
        if (name.startsWith(QStringLiteral("/named")))
            route.name = name;
        if (name == QStringLiteral("/guarded"))
            route.onBackRequest = [this] { return !refuse; };
        if (name == QStringLiteral("/surface"))
            route.surface = true;
        return route;
    }

    QString top() const { return nav.currentPage() ? nav.currentPage()->objectName() : QString(); }

    QStringList built;
    bool refuse = true;
    Navigator nav{[this](const RouteSettings& s) { return generate(s); }};
};

TEST_F(NavigatorTest, PushShowsTheNewPageAndPopHandsTheResultToThePusher) {
    nav.pushNamed(QStringLiteral("/a"));
    std::any received;
    bool called = false;
    nav.pushNamed(QStringLiteral("/b"), {}, [&](const std::any& r) {
        received = r;
        called = true;
    });
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(top(), QStringLiteral("/b"));
    EXPECT_EQ(nav.currentWidget(), nav.currentPage());

    QPointer<QWidget> popped = nav.currentPage();
    EXPECT_TRUE(nav.pop(true));
    EXPECT_TRUE(called);
    EXPECT_EQ(std::any_cast<bool>(received), true);
    EXPECT_EQ(top(), QStringLiteral("/a"));
    EXPECT_EQ(nav.currentWidget(), nav.currentPage());
    EXPECT_TRUE(popped.isNull()) << "a popped page is released";

    EXPECT_FALSE(nav.pop()) << "the last route stays";
    EXPECT_EQ(nav.depth(), 1);
}

TEST_F(NavigatorTest, BackRequestHonoursTheRoutesGuard) {
    nav.pushNamed(QStringLiteral("/a"));
    nav.pushNamed(QStringLiteral("/guarded"));
    EXPECT_FALSE(nav.maybePop());
    EXPECT_EQ(top(), QStringLiteral("/guarded"));
    refuse = false;
    EXPECT_TRUE(nav.maybePop());
    EXPECT_EQ(top(), QStringLiteral("/a"));
}

TEST_F(NavigatorTest, ReplaceSwapsTheTopRoute) {
    nav.pushNamed(QStringLiteral("/a"));
    bool replacedGotResult = false;
    nav.pushNamed(QStringLiteral("/b"), {}, [&](const std::any& r) { replacedGotResult = !r.has_value(); });
    nav.pushReplacementNamed(QStringLiteral("/c"));
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(top(), QStringLiteral("/c"));
    EXPECT_TRUE(replacedGotResult);
    nav.pop();
    EXPECT_EQ(top(), QStringLiteral("/a"));
}

TEST_F(NavigatorTest, PushAndRemoveUntilKeepsTheRoutesBelowTheFirstAccepted) {
    for (const char* name : {"/a", "/b", "/c"})
        nav.pushNamed(QString::fromUtf8(name));
    int seen = 0;
    nav.pushNamedAndRemoveUntil(QStringLiteral("/d"), {}, [&](const PageRoute&) { return ++seen == 2; });
    EXPECT_EQ(nav.depth(), 3); // "/c" removed, "/b" accepted
    EXPECT_EQ(top(), QStringLiteral("/d"));
    nav.pop();
    EXPECT_EQ(top(), QStringLiteral("/b"));

    nav.pushNamedAndRemoveUntil(QStringLiteral("/home"), {}, {});
    EXPECT_EQ(nav.depth(), 1);
    EXPECT_EQ(top(), QStringLiteral("/home"));
    EXPECT_EQ(nav.count(), 1) << "removed pages leave the stack widget";
}

TEST_F(NavigatorTest, CurrentRouteNameFollowsTheTopRoute) {
    QSignalSpy changes(&nav, &Navigator::routeChanged);
    nav.pushNamed(QStringLiteral("/named_dashboard"));
    EXPECT_EQ(nav.currentRouteName(), QStringLiteral("/named_dashboard"));
    nav.pushNamed(QStringLiteral("/seed"));
    EXPECT_FALSE(nav.currentRouteName().has_value());
    nav.pop();
    EXPECT_EQ(nav.currentRouteName(), QStringLiteral("/named_dashboard"));
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(NavigatorTest, SurfaceRoutesSitOnAnOpaqueBackground) {
    nav.pushNamed(QStringLiteral("/surface"));
    QWidget* shown = nav.currentWidget();
    ASSERT_NE(shown, nav.currentPage());
    EXPECT_EQ(shown->objectName(), QStringLiteral("route_surface"));
    EXPECT_TRUE(shown->autoFillBackground());
    EXPECT_EQ(nav.currentPage()->parentWidget(), shown);
}

TEST_F(NavigatorTest, PageThatFailsToBuildLeavesTheStackAsItWas) {
    Navigator failing([](const RouteSettings& s) {
        if (s.name == QStringLiteral("/bad"))
            return handleRouteWithPlatformAwareness([]() -> std::shared_ptr<QWidget> {
                throw RouteArgumentError("route argument must be bool");
            });
        return handleRouteWithPlatformAwareness([] { return std::make_shared<QWidget>(); });
    });
    failing.pushNamed(QStringLiteral("/ok"));
    EXPECT_THROW(failing.pushNamed(QStringLiteral("/bad")), RouteArgumentError);
    EXPECT_EQ(failing.depth(), 1);
    EXPECT_EQ(failing.count(), 1);
}

TEST_F(NavigatorTest, NestedNavigatorHandlesSlashItselfAndHandsOtherNamesOn) {
    QStringList outerNames;
    RouteGenerator outer = [&](const RouteSettings& s) {
        outerNames.append(*s.name);
        return handleRouteWithPlatformAwareness([] { return makeNoRoutePage(QStringLiteral("outer")); });
    };
    Navigator sheet(nestedRouteGenerator(
        [] {
            auto first = std::make_shared<QWidget>();
            first->setObjectName(QStringLiteral("sheet_first_page"));
            return first;
        },
        outer));
    sheet.pushNamed(QStringLiteral("/"));
    EXPECT_EQ(sheet.currentPage()->objectName(), QStringLiteral("sheet_first_page"));
    EXPECT_TRUE(outerNames.isEmpty());
    sheet.pushNamed(QStringLiteral("/send"));
    EXPECT_EQ(outerNames, QStringList{QStringLiteral("/send")});
    EXPECT_EQ(sheet.depth(), 2);
}

TEST_F(NavigatorTest, RootNavigatorOverTheRouteTableShowsTheNoRoutePage) {
    Navigator root([](const RouteSettings& s) { return createRoute(s); });
    root.pushNamed(QStringLiteral("/unknown_page"));
    auto* label = root.currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("No route defined for /unknown_page"));
}

} // namespace
} // namespace qv::test
