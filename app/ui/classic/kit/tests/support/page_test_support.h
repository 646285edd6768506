#pragma once
// Pieces of the page tests over a route table: a route to a blank page, finding what a window shows
// (widgets by object name, message bars by text), and closing it all when a test ends.

#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/presentation_stack.h"
#include "ui/classic/routing/route_table.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QSize>
#include <QString>
#include <QWidget>

namespace qv::test {

// A route whose page is blank: the bottom of a test's stack, or a stand-in for a page of elsewhere.
inline RouteEntry blankPageRoute(const QString& name, unsigned flags = route_flags::none) {
    return {name, PageRouteKind::standard, flags,
            [](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                return handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); });
            }};
}

// A navigator over the table that fills the test's window at this size, with `first` pushed unless it is
// empty, and the window shown (a test waits for it to be exposed). The window owns the navigator.
inline Navigator* showNavigator(QWidget& window, const RouteTable& table, QSize size, const QString& first) {
    auto* navigator =
        new Navigator([routes = &table](const RouteSettings& s) { return routes->createRoute(s); }, &window);
    window.resize(size);
    navigator->resize(window.size());
    if (!first.isEmpty())
        navigator->pushNamed(first);
    window.show();
    return navigator;
}

// The first shown widget of that object name in any window.
template <class T = QWidget> T* shownWidget(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* w : top->findChildren<T*>(name)) {
            if (w->isVisible())
                return w;
        }
    }
    return nullptr;
}

// Types the text into the widget key by key, as a keyboard layout that has every character would:
// QTest's key clicks take ASCII only.
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Whether a message bar with exactly this text is shown.
inline bool barShown(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (QLabel* bar : top->findChildren<QLabel*>(QStringLiteral("message_bar"))) {
            if (bar->isVisible() && bar->text() == text)
                return true;
        }
    }
    return false;
}

// Closes the test's window and the dialogs and sheets its pages left open, so that none outlives the
// fixture whose services it still uses.
inline void closeWindowAndDialogs(QWidget& window) {
    window.close();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(top))
            top->deleteLater();
    }
    for (PresentedLayer* layer : window.findChildren<PresentedLayer*>(QString(), Qt::FindDirectChildrenOnly))
        layer->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace qv::test
