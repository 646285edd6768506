#include "guarded_application.h"

#include <QByteArray>
#include <QMetaObject>
#include <QtGlobal>

namespace qv::shell {

namespace {

QByteArray whereCaught(const QObject* receiver, const QEvent* event) {
    const char* className = receiver != nullptr ? receiver->metaObject()->className() : "no receiver";
    const int type = event != nullptr ? int(event->type()) : -1;
    return QByteArray("event dispatch (") + className + ", event type " + QByteArray::number(type) + ")";
}

void hand(QvAppErrorFunction sink, const char* error, const QObject* receiver, const QEvent* event) {
    const QByteArray where = whereCaught(receiver, event);
    if (sink != nullptr)
        sink(error, where.constData());
    else
        qCritical("Uncaught error in %s: %s", where.constData(), error);
}

} // namespace

bool dispatchGuarded(const std::function<bool()>& dispatch, QvAppErrorFunction sink, const QObject* receiver,
                     const QEvent* event) {
    try {
        return dispatch();
    } catch (const std::exception& e) {
        hand(sink, e.what(), receiver, event);
    } catch (...) {
        hand(sink, "unknown error", receiver, event);
    }
    return false;
}

} // namespace qv::shell
