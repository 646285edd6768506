#include "ui/classic/routing/route_table.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

// A page the registry hands out, remembering the parameters it was looked up with.
class RecordingPage : public QWidget {
public:
    std::optional<bool> flag;
    std::optional<QString> text;
};

QString noRouteText(const PageRoute& route) {
    std::shared_ptr<QWidget> page = route.builder();
    auto* label = page->findChild<QLabel*>(QStringLiteral("no_route_text"));
    return label ? label->text() : QStringLiteral("<no label>");
}

class RouteTableEntries : public ::testing::Test {
protected:
    void SetUp() override {
        registry.registerFactoryParam<RecordingPage, bool, QString>(
            [this](std::optional<bool> flag, std::optional<QString> text) {
                ++lookups;
                auto page = std::make_shared<RecordingPage>();
                page->flag = flag;
                page->text = text;
                return page;
            });
    }

    RouteTable table(std::vector<RouteEntry> routes) { return RouteTable(registry, std::move(routes)); }

    ServiceRegistry registry;
    int lookups = 0;
};

namespace F = route_flags;

// A route that looks its page up with p1 = the flag argument, p2 = the map's "text".
PageRoute flagPage(const RouteSettings& s, ServiceRegistry& registry, const RouteTable&) {
    return handleRouteWithPlatformAwareness(pageFromRegistry<RecordingPage>(
        registry, route_args::mapValue<bool>(s.arguments, QStringLiteral("flag")),
        route_args::mapValue<QString>(s.arguments, QStringLiteral("text"))));
}

// A route whose argument is a list whose element 1 is required.
PageRoute listPage(const RouteSettings& s, ServiceRegistry& registry, const RouteTable&) {
    return handleRouteWithPlatformAwareness(
        pageFromRegistry<RecordingPage>(registry, route_args::listElement<bool>(s.arguments, 1)));
}

TEST_F(RouteTableEntries, BuiltRouteObtainsItsPageFromTheRegistryWithTheConvertedArgument) {
    const RouteTable t =
        table({{QStringLiteral("/page"), PageRouteKind::sliding, F::fullscreen | F::returnsBool, flagPage}});
    RouteMap map;
    map.insert(QStringLiteral("flag"), true);
    map.insert(QStringLiteral("text"), QStringLiteral("hello"));
    const PageRoute route = t.createRoute(RouteSettings{QStringLiteral("/page"), map});
    EXPECT_EQ(lookups, 0) << "the page is obtained when the route is first built";
    auto page = std::dynamic_pointer_cast<RecordingPage>(route.builder());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(page->flag, true);
    EXPECT_EQ(page->text, QStringLiteral("hello"));
    EXPECT_EQ(route.kind, PageRouteKind::sliding);
    EXPECT_TRUE(route.fullscreenDialog);
    EXPECT_TRUE(route.returnsBool);
    EXPECT_FALSE(route.name.has_value()) << "routes made without settings carry no name";

    // Without an argument the page sees both parameters absent.
    auto bare =
        std::dynamic_pointer_cast<RecordingPage>(t.createRoute({QStringLiteral("/page"), {}}).builder());
    EXPECT_FALSE(bare->flag.has_value());
    EXPECT_FALSE(bare->text.has_value());
}

TEST_F(RouteTableEntries, ArgumentOfTheWrongTypeOrAMissingElementFailsTheBuild) {
    const RouteTable t = table({
        {QStringLiteral("/page"), PageRouteKind::standard, F::none, flagPage},
        {QStringLiteral("/list"), PageRouteKind::standard, F::none, listPage},
    });
    EXPECT_THROW(t.createRoute({QStringLiteral("/page"), QStringLiteral("not a map")}), RouteArgumentError);
    RouteMap wrongValue;
    wrongValue.insert(QStringLiteral("flag"), QStringLiteral("yes"));
    EXPECT_THROW(t.createRoute({QStringLiteral("/page"), wrongValue}), RouteArgumentError);
    EXPECT_THROW(t.createRoute({QStringLiteral("/list"), RouteList{std::any(1)}}), std::out_of_range);
    auto page = std::dynamic_pointer_cast<RecordingPage>(
        t.createRoute({QStringLiteral("/list"), RouteList{std::any(), std::any(false)}}).builder());
    EXPECT_EQ(page->flag, false);
    EXPECT_EQ(lookups, 1);
}

TEST_F(RouteTableEntries, NamedRoutesCarryTheirNameAndOnlyThoseThatKeepThemTheirArguments) {
    const RouteTable t = table({
        {QStringLiteral("/keeps"), PageRouteKind::standard, F::named | F::keepsArguments | F::surface,
         flagPage},
        {QStringLiteral("/name_only"), PageRouteKind::sliding, F::named, flagPage},
    });
    const RouteMap map;
    const PageRoute keeps = t.createRoute({QStringLiteral("/keeps"), map});
    EXPECT_EQ(keeps.name, QStringLiteral("/keeps"));
    EXPECT_TRUE(keeps.arguments.has_value());
    EXPECT_TRUE(keeps.surface);
    const PageRoute nameOnly = t.createRoute({QStringLiteral("/name_only"), map});
    EXPECT_EQ(nameOnly.name, QStringLiteral("/name_only"));
    EXPECT_FALSE(nameOnly.arguments.has_value());
}

TEST_F(RouteTableEntries, UnlistedNameGivesTheNoRoutePageAndARedirectGivesItsTarget) {
    const RouteTable t = table({
        {QStringLiteral("/target"), PageRouteKind::sliding, F::fullscreen, flagPage},
        {QStringLiteral("/redirect"), PageRouteKind::standard, F::redirect,
         [](const RouteSettings&, ServiceRegistry&, const RouteTable& table) {
             return table.createRoute({QStringLiteral("/target"), {}});
         }},
    });
    const PageRoute waiting = t.createRoute({QStringLiteral("/waiting"), {}});
    EXPECT_EQ(noRouteText(waiting), QStringLiteral("No route defined for /waiting"));
    const PageRoute redirected = t.createRoute({QStringLiteral("/redirect"), {}});
    EXPECT_EQ(redirected.kind, PageRouteKind::sliding);
    EXPECT_TRUE(redirected.fullscreenDialog);
    EXPECT_NE(std::dynamic_pointer_cast<RecordingPage>(redirected.builder()), nullptr);
}

} // namespace
} // namespace qv::test
