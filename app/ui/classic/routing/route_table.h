#pragma once
// Maps every route name to its page. Callers push a name with one argument object and never build
// pages themselves; a name without a page gives a page that says so.

#include "ui/classic/routing/page_route.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

namespace route_flags {
enum : unsigned {
    none = 0,
    fullscreen = 1u << 0, // full-screen dialog
    named = 1u << 1,      // keeps its name (and, with keepsArguments, its arguments) on the route
    keepsArguments = 1u << 2,
    returnsBool = 1u << 3,
    surface = 1u << 4,
    atCreation = 1u << 5, // the page (or its view models) is obtained while the route is created
    redirect = 1u << 6,   // no page of its own: the route of another name
};
}

class RouteTable;

// Makes the route of one entry; the entry's kind and flags are applied afterwards.
using RouteMaker = std::function<PageRoute(const RouteSettings&, ServiceRegistry&, const RouteTable&)>;

// One route name and how its page is made. Each page module lists its own; a name that no module lists
// gets the no-route page.
struct RouteEntry {
    QString name;
    PageRouteKind kind = PageRouteKind::standard;
    unsigned flags = route_flags::none;
    RouteMaker make;
};

// "No route defined for " and the name; "No route" for a null name.
QString routerNoRoute(const std::optional<QString>& name);

// The page of a name without a route: routerNoRoute(name) centred, and a way back wherever it is pushed.
// The classic kit puts in its page (with its app bar's back control) wherever it is linked; without the
// kit the page shows the text alone.
QWidget* makeNoRoutePage(const std::optional<QString>& name, QWidget* parent = nullptr);
using NoRoutePageMaker = QWidget* (*)(const std::optional<QString>& name, QWidget* parent);
// Called once, while the classic kit loads.
void setNoRoutePageMaker(NoRoutePageMaker maker);

class RouteTable {
public:
    // The first entry of a name wins.
    RouteTable(ServiceRegistry& registry, std::vector<RouteEntry> routes);

    // Never fails for an unknown name; a wrong argument fails as RouteArgumentError (or a range
    // error) while the route is created or first built. Names are compared exactly: not trimmed, not
    // folded.
    PageRoute createRoute(const RouteSettings& settings) const;

    const std::vector<RouteEntry>& routes() const { return m_routes; }

private:
    ServiceRegistry& m_registry;
    std::vector<RouteEntry> m_routes;
};

} // namespace qv
