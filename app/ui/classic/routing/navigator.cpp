#include "ui/classic/routing/navigator.h"

#include <QVBoxLayout>

namespace qv {

Navigator::Navigator(RouteGenerator generator, QWidget* parent)
    : QStackedWidget(parent), m_generator(std::move(generator)) {}

Navigator::~Navigator() {
    // The stack owns its children: take the pages out before their owners release them.
    while (!m_entries.empty())
        removeTop({}, false);
}

void Navigator::pushNamed(const QString& name, std::any arguments, RouteResult onResult) {
    push(m_generator(RouteSettings{name, std::move(arguments)}), std::move(onResult));
}

void Navigator::push(PageRoute route, RouteResult onResult) {
    Entry entry{std::move(route), std::move(onResult), nullptr, nullptr};
    // Build before anything changes, so that a page that fails to build leaves the stack as it was.
    entry.page = entry.route.builder ? entry.route.builder() : std::make_shared<QWidget>();
    m_entries.push_back(std::move(entry));
    show(m_entries.back());
    emit routeChanged();
}

void Navigator::show(Entry& entry) {
    if (entry.route.surface) {
        // An opaque, plain background under pages that draw none of their own.
        auto* surface = new QWidget;
        surface->setObjectName(QStringLiteral("route_surface"));
        surface->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(surface);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(entry.page.get());
        entry.shown = surface;
    } else {
        entry.shown = entry.page.get();
    }
    addWidget(entry.shown);
    setCurrentWidget(entry.shown);
}

void Navigator::removeTop(const std::any& result, bool notify) {
    Entry top = std::move(m_entries.back());
    m_entries.pop_back();
    removeWidget(top.shown);
    // The page belongs to its shared owner, not to the stack or the surface.
    top.page->setParent(nullptr);
    if (top.shown != top.page.get())
        delete top.shown;
    if (!m_entries.empty())
        setCurrentWidget(m_entries.back().shown);
    if (notify && top.onResult)
        top.onResult(result);
}

bool Navigator::pop(std::any result) {
    if (!canPop())
        return false;
    removeTop(result, true);
    emit routeChanged();
    return true;
}

bool Navigator::maybePop(std::any result) {
    if (!canPop())
        return false;
    const PageRoute& top = m_entries.back().route;
    if (top.onBackRequest && !top.onBackRequest())
        return false;
    return pop(std::move(result));
}

void Navigator::pushReplacementNamed(const QString& name, std::any arguments, RouteResult onResult) {
    PageRoute route = m_generator(RouteSettings{name, std::move(arguments)});
    if (!m_entries.empty())
        removeTop({}, true);
    push(std::move(route), std::move(onResult));
}

void Navigator::pushNamedAndRemoveUntil(const QString& name, std::any arguments,
                                        const std::function<bool(const PageRoute&)>& keep,
                                        RouteResult onResult) {
    PageRoute route = m_generator(RouteSettings{name, std::move(arguments)});
    while (!m_entries.empty() && !(keep && keep(m_entries.back().route)))
        removeTop({}, true);
    push(std::move(route), std::move(onResult));
}

void Navigator::popUntil(const std::function<bool(const PageRoute&)>& keep) {
    bool changed = false;
    while (canPop() && !(keep && keep(m_entries.back().route))) {
        removeTop({}, true);
        changed = true;
    }
    if (changed)
        emit routeChanged();
}

QWidget* Navigator::currentPage() const {
    return m_entries.empty() ? nullptr : m_entries.back().page.get();
}

std::optional<QString> Navigator::currentRouteName() const {
    return m_entries.empty() ? std::nullopt : m_entries.back().route.name;
}

RouteGenerator nestedRouteGenerator(std::function<std::shared_ptr<QWidget>()> firstPage,
                                    RouteGenerator outer) {
    return [firstPage = std::move(firstPage), outer = std::move(outer)](const RouteSettings& settings) {
        if (settings.name && *settings.name == QStringLiteral("/"))
            return handleRouteWithPlatformAwareness(firstPage);
        return outer(settings);
    };
}

} // namespace qv
