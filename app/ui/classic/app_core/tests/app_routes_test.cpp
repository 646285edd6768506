#include "ui/classic/app_core/app_routes.h"
#include "ui/classic/routing/navigator.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <set>

namespace qv::test {
namespace {

QString noRouteText(const PageRoute& route) {
    std::shared_ptr<QWidget> page = route.builder();
    auto* label = page->findChild<QLabel*>(QStringLiteral("no_route_text"));
    return label ? label->text() : QStringLiteral("<no label>");
}

TEST(RouteTable, NamesWithoutARouteGiveTheNoRoutePage) {
    struct Case {
        std::optional<QString> name;
        QString text;
    };
    const std::vector<Case> cases{
        {QStringLiteral("/no_such_page"), QStringLiteral("No route defined for /no_such_page")},
        {QStringLiteral("/send "), QStringLiteral("No route defined for /send ")},
        {QStringLiteral("/Send"), QStringLiteral("No route defined for /Send")},
        {QStringLiteral(""), QStringLiteral("No route defined for ")},
        {std::nullopt, QStringLiteral("No route")},
    };
    for (const Case& c : cases) {
        const PageRoute route = appRouteTable().createRoute(RouteSettings{c.name, 42});
        EXPECT_EQ(noRouteText(route), c.text);
        EXPECT_EQ(route.kind, PageRouteKind::standard);
        EXPECT_FALSE(route.name.has_value());
    }
}

TEST(RouteTable, ApplicationRowsKeepTheirOrderAndNames) {
    const std::vector<RouteRow> rows = appRouteRows();
    ASSERT_EQ(rows.size(), 119u);
    std::set<QString> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].number, static_cast<int>(i) + 1);
        EXPECT_TRUE(rows[i].name.startsWith(QLatin1Char('/'))) << rows[i].name.toStdString();
        names.insert(rows[i].name);
    }
    EXPECT_EQ(names.size(), rows.size());

    struct Spot {
        int number;
        const char* name;
        PageRouteKind kind;
        unsigned flags;
    };
    namespace F = route_flags;
    const std::vector<Spot> spots{
        {1, "/welcome", PageRouteKind::standard, F::none},
        {23, "/dashboard", PageRouteKind::sliding, F::named | F::keepsArguments},
        {24, "/send", PageRouteKind::standard, F::named | F::keepsArguments | F::surface},
        {51, "/login", PageRouteKind::sliding, F::fullscreen},
        {78, "/qova_pay_welcome_page", PageRouteKind::standard, F::returnsBool},
        {92, "/edit_token", PageRouteKind::sliding, F::named},
        {119, "/bridge_receiving_wallet_page", PageRouteKind::standard, F::none},
    };
    for (const Spot& s : spots) {
        const RouteRow& row = rows[static_cast<std::size_t>(s.number - 1)];
        EXPECT_EQ(row.name, QString::fromUtf8(s.name));
        EXPECT_EQ(row.kind, s.kind) << s.name;
        EXPECT_EQ(row.flags, s.flags) << s.name;
    }
}

TEST(RouteTable, EmptyNoRouteIsAnEmptyBox) {
    const PageRoute route = appRouteTable().createRoute(RouteSettings{QStringLiteral("/empty_no_route"), {}});
    std::shared_ptr<QWidget> page = route.builder();
    EXPECT_EQ(page->maximumSize(), QSize(0, 0));
    EXPECT_EQ(page->findChild<QLabel*>(), nullptr);
}

TEST(RouteTable, RootNavigatorOverTheRouteTableShowsTheNoRoutePage) {
    Navigator root([](const RouteSettings& s) { return createRoute(s); });
    root.pushNamed(QStringLiteral("/unknown_page"));
    auto* label = root.currentPage()->findChild<QLabel*>(QStringLiteral("no_route_text"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("No route defined for /unknown_page"));
}

} // namespace
} // namespace qv::test
