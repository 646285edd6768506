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

// Makes the route of one row; flags and kind of the row are applied afterwards.
using RouteMaker = std::function<PageRoute(const RouteSettings&, ServiceRegistry&, const RouteTable&)>;

struct RouteRow {
    int number;
    QString name;
    QString page; // the page class, for the list of routes still waiting
    PageRouteKind kind;
    unsigned flags;
    // None while the page's class is not part of the application yet: the name then gets the
    // no-route page, like a name that has no row.
    RouteMaker make;
};

// "No route defined for " and the name; "No route" for a null name.
QString routerNoRoute(const std::optional<QString>& name);

// A plain page whose body centres routerNoRoute(name).
std::shared_ptr<QWidget> makeNoRoutePage(const std::optional<QString>& name);

class RouteTable {
public:
    RouteTable(ServiceRegistry& registry, std::vector<RouteRow> rows);

    // Never fails for an unknown name; a wrong argument fails as RouteArgumentError (or a range
    // error) while the route is created or first built. Names are compared exactly: not trimmed, not
    // folded.
    PageRoute createRoute(const RouteSettings& settings) const;

    const std::vector<RouteRow>& rows() const { return m_rows; }

private:
    ServiceRegistry& m_registry;
    std::vector<RouteRow> m_rows;
};

} // namespace qv
