#include "ui/classic/auth/page_navigation.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace qv {

Navigator* navigatorOf(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

bool isOnTopPage(const QWidget* widget) {
    Navigator* navigator = navigatorOf(widget);
    QWidget* top = navigator ? navigator->currentPage() : nullptr;
    return top && (top == widget || top->isAncestorOf(widget));
}

namespace {

// Carries a pushed route's result into the awaiting coroutine.
class RouteWaiter : public QObject {
    Q_OBJECT
public:
    std::any result;
    bool done = false;
    void finish(const std::any& value) {
        if (done)
            return;
        result = value;
        done = true;
        Q_EMIT completed();
    }
Q_SIGNALS:
    void completed();
};

bool onTopLater(const QWidget* widget, std::function<void(Navigator&)> change) {
    if (!isOnTopPage(widget))
        return false;
    return changeNavigatorLater(widget,
                                [page = QPointer<const QWidget>(widget), change](Navigator& navigator) {
                                    if (page && isOnTopPage(page))
                                        change(navigator);
                                });
}

} // namespace

bool changeNavigatorLater(const QWidget* widget, std::function<void(Navigator&)> change) {
    Navigator* navigator = navigatorOf(widget);
    if (!navigator)
        return false;
    // The timer belongs to the navigator: it never fires once the navigator is gone.
    QTimer::singleShot(0, navigator, [navigator, change = std::move(change)] { change(*navigator); });
    return true;
}

bool popPageOf(const QWidget* widget, std::any result) {
    return onTopLater(widget, [result](Navigator& navigator) { navigator.pop(result); });
}

bool replacePageOf(const QWidget* widget, const QString& route, std::any arguments) {
    return onTopLater(widget, [route, arguments](Navigator& navigator) {
        navigator.pushReplacementNamed(route, arguments);
    });
}

bool pushFrom(const QWidget* widget, const QString& route, std::any arguments) {
    Navigator* navigator = navigatorOf(widget);
    if (!navigator)
        return false;
    navigator->pushNamed(route, std::move(arguments));
    return true;
}

QCoro::Task<std::any> pushForResult(Navigator* navigator, QString route, std::any arguments) {
    auto waiter = std::make_shared<RouteWaiter>();
    // The connection ends with the waiter, so it holds no reference that would keep the waiter alive.
    QObject::connect(navigator, &QObject::destroyed, waiter.get(), [w = waiter.get()] { w->finish({}); });
    const RouteResult onResult = [waiter](const std::any& result) { waiter->finish(result); };
    navigator->pushNamed(route, std::move(arguments), onResult);
    if (!waiter->done)
        co_await qCoro(waiter.get(), &RouteWaiter::completed);
    co_return waiter->result;
}

} // namespace qv

#include "page_navigation.moc"
