#include "ui/classic/app_core/app_modules.h"
#include "ui/classic/app_core/app_routes.h"
#include "send/payment_requests/payment_request.h"
#include "ui/classic/routing/navigator.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace qv::test {
namespace {

QString noRouteText(const PageRoute& route) {
    std::unique_ptr<QWidget> page(route.builder(nullptr));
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

TEST(RouteTable, EveryModuleRouteIsListedOnceWithItsKindAndFlags) {
    const std::vector<RouteEntry> routes = appRoutes();
    std::set<QString> names;
    for (const RouteEntry& route : routes) {
        EXPECT_TRUE(route.name.startsWith(QLatin1Char('/'))) << route.name.toStdString();
        EXPECT_TRUE(route.make) << route.name.toStdString();
        names.insert(route.name);
    }
    EXPECT_EQ(names.size(), routes.size()) << "a name listed twice";

    struct Spot {
        const char* name;
        PageRouteKind kind;
        unsigned flags;
    };
    namespace F = route_flags;
    const std::vector<Spot> spots{
        {"/welcome", PageRouteKind::standard, F::none},
        {"/welcome_page", PageRouteKind::sliding, F::none},
        {"/auth", PageRouteKind::standard, F::fullscreen},
        {"/login", PageRouteKind::sliding, F::fullscreen},
        {"/start_tor", PageRouteKind::standard, F::none},
        {"/empty_no_route", PageRouteKind::standard, F::none},
        {"/new_wallet_from_welcome", PageRouteKind::standard, F::redirect},
        {"/new_wallet_type", PageRouteKind::standard, F::none},
        {"/new_wallet", PageRouteKind::standard, F::atCreation},
        {"/advanced_privacy_settings", PageRouteKind::standard, F::atCreation},
        {"/welcome_biometrics", PageRouteKind::standard, F::none},
        {"/wallet_group_description", PageRouteKind::standard, F::none},
        {"/wallet_groups_display_page", PageRouteKind::standard, F::atCreation},
        {"/wallet_group_existing_seed_description_page", PageRouteKind::standard, F::none},
        {"/pre_seed_page", PageRouteKind::standard, F::none},
        {"/show_keys_disclaimer", PageRouteKind::standard, F::none},
        {"/about_page", PageRouteKind::standard, F::none},
        {"/seed", PageRouteKind::standard, F::none},
        {"/wallet_seed_verification_page", PageRouteKind::standard, F::fullscreen},
        {"/dashboard", PageRouteKind::sliding, F::named | F::keepsArguments},
        {"/view_model.wallet_list", PageRouteKind::standard, F::fullscreen},
        {"/walletEdit", PageRouteKind::standard, F::fullscreen},
        {"/show_keys", PageRouteKind::standard, F::none},
        {"/rescan", PageRouteKind::standard, F::atCreation},
        {"/fullscreen_qr", PageRouteKind::standard, F::none},
        {"/exchange", PageRouteKind::standard, F::named | F::keepsArguments | F::surface},
        {"/buy_sell_page", PageRouteKind::standard, F::surface},
    };
    for (const Spot& s : spots) {
        const auto it = std::find_if(routes.begin(), routes.end(), [&](const RouteEntry& r) {
            return r.name == QString::fromUtf8(s.name);
        });
        ASSERT_NE(it, routes.end()) << s.name;
        EXPECT_EQ(it->kind, s.kind) << s.name;
        EXPECT_EQ(it->flags, s.flags) << s.name;
    }
}

// Names of pages that are not part of the application show the no-route page, like any unknown name.
TEST(RouteTable, NamesOfPagesNotBuiltGiveTheNoRoutePage) {
    for (const char* name :
         {"/settings"}) {
        const PageRoute route = appRouteTable().createRoute(RouteSettings{QString::fromUtf8(name), {}});
        EXPECT_EQ(noRouteText(route), QStringLiteral("No route defined for ") + QString::fromUtf8(name));
    }
}

// The swap page's route keeps its name and takes a payment request or nothing; anything else is refused.
TEST(RouteTable, TheSwapRouteTakesAnOptionalPaymentRequest) {
    for (const std::any& argument : {std::any(), std::any(nullptr), std::any(PaymentRequest())}) {
        const PageRoute route = appRouteTable().createRoute(RouteSettings{QStringLiteral("/exchange"), argument});
        EXPECT_EQ(route.name, QStringLiteral("/exchange"));
        EXPECT_TRUE(route.surface);
    }
    EXPECT_THROW(appRouteTable().createRoute(RouteSettings{QStringLiteral("/exchange"), 42}), RouteArgumentError);
}

TEST(RouteTable, EmptyNoRouteIsAnEmptyBox) {
    const PageRoute route = appRouteTable().createRoute(RouteSettings{QStringLiteral("/empty_no_route"), {}});
    std::unique_ptr<QWidget> page(route.builder(nullptr));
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
