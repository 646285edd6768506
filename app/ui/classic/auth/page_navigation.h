#pragma once
// How a page reaches the navigator that shows it: the nearest one above it.

#include "ui/classic/routing/navigator.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>

namespace qv {

Navigator* navigatorOf(const QWidget* widget);
// Whether the widget belongs to the page on top of its navigator.
bool isOnTopPage(const QWidget* widget);
// Runs the change on the widget's navigator on the next turn of the event loop, so the pages it
// deletes are never deleted inside one of their own handlers; nothing runs when the navigator is gone
// by then. Whether the widget has a navigator.
bool changeNavigatorLater(const QWidget* widget, std::function<void(Navigator&)> change);
// Pops the widget's page on the next turn of the event loop, when it is still on top then: the page
// is deleted by it, so it never happens inside one of the page's own handlers. Whether the page is on
// top now. The result goes to the route's pusher.
bool popPageOf(const QWidget* widget, std::any result = {});
// The same for putting the route in place of the widget's page.
bool replacePageOf(const QWidget* widget, const QString& route, std::any arguments = {});
// Pushes the route on the widget's navigator; whether there was one.
bool pushFrom(const QWidget* widget, const QString& route, std::any arguments = {});
// Pushes the route and waits until it is popped: its result, or none when the navigator goes away first.
QCoro::Task<std::any> pushForResult(Navigator* navigator, QString route, std::any arguments = {});

} // namespace qv
