#include "ui/classic/routing/navigator.h"

#include "ui/classic/routing/presentation_stack.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace qv {

Navigator::Navigator(RouteGenerator generator, QWidget* parent)
    : QStackedWidget(parent), m_generator(std::move(generator)) {}

Navigator::~Navigator() {
    // Top first, as pops would: a page may still reach the pages below it while it goes.
    while (!m_entries.empty())
        removeTop({}, false);
}

void Navigator::pushNamed(const QString& name, std::any arguments, RouteResult onResult) {
    push(m_generator(RouteSettings{name, std::move(arguments)}), std::move(onResult));
}

void Navigator::push(PageRoute route, RouteResult onResult) {
    pushEntry(std::move(route), std::move(onResult));
    notify([this](NavigatorObserver& o) { o.didPush(m_entries.back().route, routeBelowTop()); });
    emit routeChanged();
}

void Navigator::pushEntry(PageRoute route, RouteResult onResult) {
    Entry entry{std::move(route), std::move(onResult), nullptr, nullptr};
    // Build before anything changes, so that a page that fails to build leaves the stack as it was.
    entry.page = entry.route.builder ? entry.route.builder(this) : new QWidget(this);
    emit aboutToChangeRoute();
    m_entries.push_back(std::move(entry));
    show(m_entries.back());
}

const PageRoute* Navigator::routeBelowTop() const {
    return m_entries.size() < 2 ? nullptr : &m_entries[m_entries.size() - 2].route;
}

void Navigator::addObserver(NavigatorObserver* observer) {
    m_observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer) {
    std::erase(m_observers, observer);
}

void Navigator::notify(const std::function<void(NavigatorObserver&)>& event) {
    // An observer may remove itself (or another) while it is told.
    const std::vector<NavigatorObserver*> observers = m_observers;
    for (NavigatorObserver* o : observers) {
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            event(*o);
    }
}

void Navigator::show(Entry& entry) {
    if (entry.route.surface) {
        // An opaque, plain background under pages that draw none of their own.
        auto* surface = new QWidget;
        surface->setObjectName(QStringLiteral("route_surface"));
        surface->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(surface);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(entry.page);
        entry.shown = surface;
    } else {
        entry.shown = entry.page;
    }
    addWidget(entry.shown);
    setCurrentWidget(entry.shown);
}

PageRoute Navigator::removeTop(const std::any& result, bool notify) {
    emit aboutToChangeRoute();
    Entry top = std::move(m_entries.back());
    m_entries.pop_back();
    removeWidget(top.shown);
    // The stack owns the page (and its surface): it goes with its route, once the pusher has the result.
    const std::unique_ptr<QWidget> gone(top.shown);
    if (!m_entries.empty())
        setCurrentWidget(m_entries.back().shown);
    // The sheets and alerts opened over the page go with its route, while the page still exists.
    if (notify)
        PresentationStack::dismissLayersOf(top.shown);
    if (notify && top.onResult)
        top.onResult(result);
    return std::move(top.route);
}

void Navigator::popLast() {
    if (m_onPopLast && m_entries.size() == 1)
        QTimer::singleShot(0, this, [this] {
            if (m_onPopLast)
                m_onPopLast();
        });
}

bool Navigator::pop(std::any result) {
    if (!canPop()) {
        popLast();
        return false;
    }
    const PageRoute popped = removeTop(result, true);
    notify([&](NavigatorObserver& o) { o.didPop(popped, currentRoute()); });
    emit routeChanged();
    return true;
}

bool Navigator::maybePop(std::any result) {
    if (!canPop()) {
        popLast();
        return false;
    }
    const PageRoute& top = m_entries.back().route;
    if (top.onBackRequest && !top.onBackRequest())
        return false;
    return pop(std::move(result));
}

void Navigator::pushReplacementNamed(const QString& name, std::any arguments, RouteResult onResult) {
    PageRoute route = m_generator(RouteSettings{name, std::move(arguments)});
    if (m_entries.empty()) {
        push(std::move(route), std::move(onResult));
        return;
    }
    const PageRoute old = removeTop({}, true);
    pushEntry(std::move(route), std::move(onResult));
    notify([&](NavigatorObserver& o) { o.didReplace(m_entries.back().route, old); });
    emit routeChanged();
}

void Navigator::pushNamedAndRemoveUntil(const QString& name, std::any arguments,
                                        const std::function<bool(const PageRoute&)>& keep,
                                        RouteResult onResult) {
    PageRoute route = m_generator(RouteSettings{name, std::move(arguments)});
    while (!m_entries.empty() && !(keep && keep(m_entries.back().route))) {
        const PageRoute removed = removeTop({}, true);
        notify([&](NavigatorObserver& o) { o.didRemove(removed, currentRoute()); });
    }
    push(std::move(route), std::move(onResult));
}

void Navigator::popUntil(const std::function<bool(const PageRoute&)>& keep) {
    bool changed = false;
    while (canPop() && !(keep && keep(m_entries.back().route))) {
        const PageRoute popped = removeTop({}, true);
        notify([&](NavigatorObserver& o) { o.didPop(popped, currentRoute()); });
        changed = true;
    }
    if (changed)
        emit routeChanged();
}

QWidget* Navigator::currentPage() const {
    return m_entries.empty() ? nullptr : m_entries.back().page;
}

bool Navigator::isOnFirstRoute(const QWidget* widget) const {
    if (m_entries.empty())
        return true;
    const QWidget* first = m_entries.front().page;
    return first == widget || first->isAncestorOf(widget);
}

std::optional<QString> Navigator::currentRouteName() const {
    return m_entries.empty() ? std::nullopt : m_entries.back().route.name;
}

RouteGenerator nestedRouteGenerator(PageBuilder firstPage, RouteGenerator outer) {
    return [firstPage = std::move(firstPage), outer = std::move(outer)](const RouteSettings& settings) {
        if (settings.name && *settings.name == QStringLiteral("/"))
            return handleRouteWithPlatformAwareness(firstPage);
        return outer(settings);
    };
}

} // namespace qv
