#include "notifications/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <qcorodbuspendingcall.h>

#include <utility>

namespace qvnotifications {

namespace {

QDBusMessage notifyCall(const QString& applicationName, const QString& title, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id (0: a new one), app_icon, summary, body, actions, hints, expire_timeout
    // (-1: the service's default).
    call << applicationName << quint32(0) << QString() << title << body << QStringList() << QVariantMap()
         << qint32(-1);
    return call;
}

QString errorOf(const QDBusPendingReply<quint32>& reply) {
    return reply.error().name() + QStringLiteral(": ") + reply.error().message();
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QString applicationName)
    : m_bus(std::move(bus)), m_applicationName(std::move(applicationName)) {}

QCoro::Task<std::optional<quint32>> DesktopNotifications::show(QString title, QString body) {
    if (!m_bus.isConnected()) {
        m_lastError = m_bus.lastError().message();
        co_return std::nullopt;
    }
    // Asynchronous, so that a service living on this thread can answer.
    QDBusPendingCall pending = m_bus.asyncCall(notifyCall(m_applicationName, title, body));
    co_await pending;
    const QDBusPendingReply<quint32> reply = pending;
    if (reply.isError()) {
        m_lastError = errorOf(reply);
        co_return std::nullopt;
    }
    m_lastError.clear();
    co_return reply.value();
}

} // namespace qvnotifications
