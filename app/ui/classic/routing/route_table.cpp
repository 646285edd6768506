#include "ui/classic/routing/route_table.h"

#include "core_services/print_v.h"
#include "l10n/texts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

QString routerNoRoute(const std::optional<QString>& name) {
    if (!name)
        return QStringLiteral("No route");
    return S::current().router_no_route(*name);
}

namespace {

// A function-local value: the kit sets it from its own static initialisation, whose order against this
// file's is not fixed.
NoRoutePageMaker& noRoutePageMaker() {
    static NoRoutePageMaker maker = nullptr;
    return maker;
}

} // namespace

void setNoRoutePageMaker(NoRoutePageMaker maker) {
    noRoutePageMaker() = maker;
}

QWidget* makeNoRoutePage(const std::optional<QString>& name, QWidget* parent) {
    if (NoRoutePageMaker maker = noRoutePageMaker())
        return maker(name, parent);
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("no_route_page"));
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(routerNoRoute(name), page);
    text->setObjectName(QStringLiteral("no_route_text"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text, 0, Qt::AlignCenter);
    return page;
}

RouteTable::RouteTable(ServiceRegistry& registry, std::vector<RouteEntry> routes)
    : m_registry(registry), m_routes(std::move(routes)) {}

PageRoute RouteTable::createRoute(const RouteSettings& settings) const {
    printV(settings.name ? *settings.name : QStringLiteral("null"));
    if (settings.name) {
        for (const RouteEntry& entry : m_routes) {
            if (entry.name != *settings.name || !entry.make)
                continue;
            PageRoute route = entry.make(settings, m_registry, *this);
            if (entry.flags & route_flags::redirect)
                return route;
            route.kind = entry.kind;
            route.fullscreenDialog = (entry.flags & route_flags::fullscreen) != 0;
            route.returnsBool = (entry.flags & route_flags::returnsBool) != 0;
            route.surface = (entry.flags & route_flags::surface) != 0;
            route.name.reset();
            route.arguments.reset();
            if (entry.flags & route_flags::named) {
                route.name = settings.name;
                if (entry.flags & route_flags::keepsArguments)
                    route.arguments = settings.arguments;
            }
            return route;
        }
    }
    const std::optional<QString> name = settings.name;
    return handleRouteWithPlatformAwareness(
        [name](QWidget* parent) { return makeNoRoutePage(name, parent); });
}

} // namespace qv
