#pragma once
// A stack of page routes shown one at a time: routes are pushed by name through a route generator,
// popped with a result for their pusher, replaced, or pushed after removing those above a route.

#include "ui/classic/routing/page_route.h"

#include <QStackedWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

using RouteGenerator = std::function<PageRoute(const RouteSettings&)>;
// Receives what the route was popped with (empty when nothing).
using RouteResult = std::function<void(const std::any& result)>;

// Told of each change of a navigator's stack once it is made; `previousRoute` is the route below (none
// at the bottom).
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const PageRoute& route, const PageRoute* previousRoute) = 0;
    virtual void didPop(const PageRoute& route, const PageRoute* previousRoute) = 0;
    virtual void didReplace(const PageRoute& newRoute, const PageRoute& oldRoute) = 0;
    // Taken off the stack without being popped (by a push that removes routes below it).
    virtual void didRemove(const PageRoute& route, const PageRoute* previousRoute) = 0;
};

class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(RouteGenerator generator, QWidget* parent = nullptr);
    ~Navigator() override;

    void pushNamed(const QString& name, std::any arguments = {}, RouteResult onResult = {});
    void push(PageRoute route, RouteResult onResult = {});
    // Pops the top route, handing the result to its pusher; the last route stays (and the handler of
    // popping the last route runs, when one is set).
    bool pop(std::any result = {});
    // A back request: pops unless the top route's guard refuses.
    bool maybePop(std::any result = {});
    bool canPop() const { return m_entries.size() > 1; }
    // What a pop or back request of the last route does instead of nothing: a navigator inside a sheet
    // closes the sheet. It runs after the request has returned false.
    void setOnPopLast(std::function<void()> handler) { m_onPopLast = std::move(handler); }
    // Whether a back request on the last route leads somewhere (out of the sheet the navigator is in).
    bool leavesFromLast() const { return static_cast<bool>(m_onPopLast); }
    // Replaces the top route; its pusher gets no result.
    void pushReplacementNamed(const QString& name, std::any arguments = {}, RouteResult onResult = {});
    // Removes routes from the top until `keep` accepts one (all of them when it accepts none), then
    // pushes the named route.
    void pushNamedAndRemoveUntil(const QString& name, std::any arguments,
                                 const std::function<bool(const PageRoute&)>& keep,
                                 RouteResult onResult = {});
    void popUntil(const std::function<bool(const PageRoute&)>& keep);

    int depth() const { return static_cast<int>(m_entries.size()); }
    const PageRoute* currentRoute() const { return m_entries.empty() ? nullptr : &m_entries.back().route; }
    QWidget* currentPage() const;
    // Whether the widget lies on the navigator's first route (or on none of its routes while the stack
    // is empty): such a page has nothing below it to go back to.
    bool isOnFirstRoute(const QWidget* widget) const;
    // The name the top route carries; none for routes made without settings.
    std::optional<QString> currentRouteName() const;

    // How this navigator makes the routes it is asked for by name; a nested stack can make them alike.
    const RouteGenerator& routeGenerator() const { return m_generator; }

    // The observer must outlive its registration.
    void addObserver(NavigatorObserver* observer);
    void removeObserver(NavigatorObserver* observer);

signals:
    // After every change of the top route.
    void routeChanged();
    // Just before a route is put on or taken off the stack, while the page on top is still shown.
    void aboutToChangeRoute();

private:
    struct Entry {
        PageRoute route;
        RouteResult onResult;
        QWidget* page = nullptr;  // a child of the stack, or of the surface that holds it
        QWidget* shown = nullptr; // the page, or the surface that holds it
    };

    void show(Entry& entry);
    // Builds and shows the route on top, telling nobody.
    void pushEntry(PageRoute route, RouteResult onResult);
    // Gives back the route taken off.
    PageRoute removeTop(const std::any& result, bool notify);
    const PageRoute* routeBelowTop() const;
    void notify(const std::function<void(NavigatorObserver&)>& event);

    void popLast();

    RouteGenerator m_generator;
    std::function<void()> m_onPopLast;
    std::vector<Entry> m_entries;
    std::vector<NavigatorObserver*> m_observers;
};

// The generator of a nested navigator in a modal sheet: "/" is the sheet's own first page, every
// other name goes to `outer`.
RouteGenerator nestedRouteGenerator(PageBuilder firstPage, RouteGenerator outer);

} // namespace qv
