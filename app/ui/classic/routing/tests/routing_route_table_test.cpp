#include "ui/classic/routing/route_table.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

// A view model the registry hands out, remembering the parameters it was looked up with, and its page.
struct Recording {
    std::optional<bool> flag;
    std::optional<QString> text;
};
class RecordingPage : public QWidget {
public:
    RecordingPage(std::shared_ptr<Recording> model, QWidget* parent)
        : QWidget(parent), model(std::move(model)) {}
    std::shared_ptr<Recording> model;
};

// Builds the route's page with no parent, for the test to own.
std::unique_ptr<RecordingPage> build(const PageRoute& route) {
    QWidget* page = route.builder(nullptr);
    auto* recording = dynamic_cast<RecordingPage*>(page);
    if (!recording)
        delete page;
    return std::unique_ptr<RecordingPage>(recording);
}

QString noRouteText(const PageRoute& route) {
    std::unique_ptr<QWidget> page(route.builder(nullptr));
    auto* label = page->findChild<QLabel*>(QStringLiteral("no_route_text"));
    return label ? label->text() : QStringLiteral("<no label>");
}

class RouteTableEntries : public ::testing::Test {
protected:
    void SetUp() override {
        registry.registerFactoryParam<Recording, bool, QString>(
            [this](std::optional<bool> flag, std::optional<QString> text) {
                ++lookups;
                return std::make_shared<Recording>(Recording{flag, text});
            });
    }

    RouteTable table(std::vector<RouteEntry> routes) { return RouteTable(registry, std::move(routes)); }

    ServiceRegistry registry;
    int lookups = 0;
};

namespace F = route_flags;

// A route whose page looks its view model up with p1 = the flag argument, p2 = the map's "text".
PageRoute flagPage(const RouteSettings& s, ServiceRegistry& registry, const RouteTable&) {
    const std::optional<bool> flag = route_args::mapValue<bool>(s.arguments, QStringLiteral("flag"));
    const std::optional<QString> text = route_args::mapValue<QString>(s.arguments, QStringLiteral("text"));
    return handleRouteWithPlatformAwareness([&registry, flag, text](QWidget* parent) {
        return new RecordingPage(registry.get<Recording>(flag, text), parent);
    });
}

// A route whose argument is a list whose element 1 is required.
PageRoute listPage(const RouteSettings& s, ServiceRegistry& registry, const RouteTable&) {
    const bool flag = route_args::listElement<bool>(s.arguments, 1);
    return handleRouteWithPlatformAwareness([&registry, flag](QWidget* parent) {
        return new RecordingPage(registry.get<Recording>(flag), parent);
    });
}

TEST_F(RouteTableEntries, BuiltRouteObtainsItsPageFromTheRegistryWithTheConvertedArgument) {
    const RouteTable t =
        table({{QStringLiteral("/page"), PageRouteKind::sliding, F::fullscreen | F::returnsBool, flagPage}});
    RouteMap map;
    map.insert(QStringLiteral("flag"), true);
    map.insert(QStringLiteral("text"), QStringLiteral("hello"));
    const PageRoute route = t.createRoute(RouteSettings{QStringLiteral("/page"), map});
    EXPECT_EQ(lookups, 0) << "the page is obtained when the route is first built";
    auto page = build(route);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(page->model->flag, true);
    EXPECT_EQ(page->model->text, QStringLiteral("hello"));
    EXPECT_EQ(route.kind, PageRouteKind::sliding);
    EXPECT_TRUE(route.fullscreenDialog);
    EXPECT_TRUE(route.returnsBool);
    EXPECT_FALSE(route.name.has_value()) << "routes made without settings carry no name";

    // Without an argument the page sees both parameters absent.
    auto bare = build(t.createRoute({QStringLiteral("/page"), {}}));
    EXPECT_FALSE(bare->model->flag.has_value());
    EXPECT_FALSE(bare->model->text.has_value());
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
    auto page = build(t.createRoute({QStringLiteral("/list"), RouteList{std::any(), std::any(false)}}));
    EXPECT_EQ(page->model->flag, false);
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
    EXPECT_NE(build(redirected), nullptr);
}

} // namespace
} // namespace qv::test
