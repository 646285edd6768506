#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace qv::test {
namespace {

// Each name gives a labelled page; "/guarded" refuses back requests while `refuse` is set; names
// starting with "/named" carry their name.
class NavigatorTest : public ::testing::Test {
protected:
    PageRoute generate(const RouteSettings& s) {
        const QString name = s.name.value_or(QStringLiteral("null"));
        PageRoute route = handleRouteWithPlatformAwareness([this, name](QWidget* parent) {
            auto* page = new QLabel(name, parent);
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

// The navigator owns its pages through their Qt parent: a page goes with its route or with the navigator.
TEST_F(NavigatorTest, PagesAreChildrenOfTheNavigatorAndGoWithIt) {
    QPointer<QWidget> page;
    QPointer<QWidget> surfaced;
    {
        Navigator own([](const RouteSettings& s) {
            PageRoute route =
                handleRouteWithPlatformAwareness([](QWidget* parent) { return new QLabel(parent); });
            route.surface = s.name == QStringLiteral("/surface");
            return route;
        });
        own.pushNamed(QStringLiteral("/a"));
        page = own.currentPage();
        own.pushNamed(QStringLiteral("/surface"));
        surfaced = own.currentPage();
        EXPECT_EQ(page->parentWidget(), &own);
        EXPECT_EQ(surfaced->parentWidget()->parentWidget(), &own);
    }
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(surfaced.isNull());
}

TEST_F(NavigatorTest, PageThatFailsToBuildLeavesTheStackAsItWas) {
    Navigator failing([](const RouteSettings& s) {
        if (s.name == QStringLiteral("/bad"))
            return handleRouteWithPlatformAwareness(
                [](QWidget*) -> QWidget* { throw RouteArgumentError("route argument must be bool"); });
        return handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); });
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
        return handleRouteWithPlatformAwareness(
            [](QWidget* parent) { return makeNoRoutePage(QStringLiteral("outer"), parent); });
    };
    Navigator sheet(nestedRouteGenerator(
        [](QWidget* parent) {
            auto* first = new QWidget(parent);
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

// Writes down every change an observer is told of, as "event route <- route below".
class RecordingObserver final : public NavigatorObserver {
public:
    QStringList events;
    std::function<void()> onEvent;

    void didPush(const PageRoute& route, const PageRoute* previous) override {
        record(QStringLiteral("push"), route, previous);
    }
    void didPop(const PageRoute& route, const PageRoute* previous) override {
        record(QStringLiteral("pop"), route, previous);
    }
    void didReplace(const PageRoute& route, const PageRoute& old) override {
        record(QStringLiteral("replace"), route, &old);
    }
    void didRemove(const PageRoute& route, const PageRoute* previous) override {
        record(QStringLiteral("remove"), route, previous);
    }

private:
    static QString nameOf(const PageRoute* route) {
        return route ? route->name.value_or(QStringLiteral("?")) : QStringLiteral("none");
    }
    void record(const QString& event, const PageRoute& route, const PageRoute* other) {
        events << event + QLatin1Char(' ') + nameOf(&route) + QStringLiteral(" <- ") + nameOf(other);
        if (onEvent)
            onEvent();
    }
};

// Observers hear every kind of change once it is made, with the route that is then below it; one that
// goes away while told is not told again.
TEST_F(NavigatorTest, ObserversAreToldOfEveryChangeOfTheStack) {
    RecordingObserver observer;
    nav.addObserver(&observer);
    nav.pushNamed(QStringLiteral("/named_a"));
    nav.pushNamed(QStringLiteral("/named_b"));
    nav.pushReplacementNamed(QStringLiteral("/named_c"));
    nav.pushNamed(QStringLiteral("/named_d"));
    nav.pop();
    nav.pushNamed(QStringLiteral("/named_e"));
    nav.popUntil([](const PageRoute& r) { return r.name == QStringLiteral("/named_a"); });
    nav.pushNamed(QStringLiteral("/named_f"));
    nav.pushNamedAndRemoveUntil(QStringLiteral("/named_g"), {},
                                [](const PageRoute& r) { return r.name == QStringLiteral("/named_a"); });
    EXPECT_EQ(observer.events, (QStringList{
                                   QStringLiteral("push /named_a <- none"),
                                   QStringLiteral("push /named_b <- /named_a"),
                                   QStringLiteral("replace /named_c <- /named_b"),
                                   QStringLiteral("push /named_d <- /named_c"),
                                   QStringLiteral("pop /named_d <- /named_c"),
                                   QStringLiteral("push /named_e <- /named_c"),
                                   QStringLiteral("pop /named_e <- /named_c"),
                                   QStringLiteral("pop /named_c <- /named_a"),
                                   QStringLiteral("push /named_f <- /named_a"),
                                   QStringLiteral("remove /named_f <- /named_a"),
                                   QStringLiteral("push /named_g <- /named_a"),
                               }));

    RecordingObserver leaving;
    leaving.onEvent = [&] {
        nav.removeObserver(&leaving);
        nav.removeObserver(&observer);
    };
    nav.removeObserver(&observer);
    nav.addObserver(&leaving);
    nav.addObserver(&observer);
    observer.events.clear();
    // The leaving observer is told first and takes both away: the other one hears nothing.
    nav.pushNamed(QStringLiteral("/named_h"));
    nav.pop();
    EXPECT_EQ(leaving.events, QStringList{QStringLiteral("push /named_h <- /named_g")});
    EXPECT_TRUE(observer.events.isEmpty()) << observer.events.join(QStringLiteral(", ")).toStdString();
}

} // namespace
} // namespace qv::test
