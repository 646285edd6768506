#include "ui/classic/auth/page_navigation.h"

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

bool onTopLater(const QWidget* widget, std::function<void(Navigator&)> change) {
    if (!isOnTopPage(widget))
        return false;
    Navigator* navigator = navigatorOf(widget);
    QTimer::singleShot(0, navigator, [navigator, page = QPointer<const QWidget>(widget), change] {
        if (page && isOnTopPage(page))
            change(*navigator);
    });
    return true;
}

} // namespace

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

} // namespace qv
