#include "system_state/wake_lock.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace qvsystem {

namespace {

QDBusMessage screenSaverCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

} // namespace

ScreenSaverWakeLock::ScreenSaverWakeLock(QString applicationName, QString reason, QDBusConnection bus)
    : m_application(std::move(applicationName)), m_reason(std::move(reason)), m_bus(std::move(bus)),
      m_calls(std::make_unique<QObject>()) {}

ScreenSaverWakeLock::~ScreenSaverWakeLock() {
    m_calls.reset();
    release();
}

void ScreenSaverWakeLock::setOn(bool on) {
    if (on == m_wanted)
        return;
    m_wanted = on;
    follow();
}

// Brings the held cookie in line with what is wanted, one call at a time.
void ScreenSaverWakeLock::follow() {
    if (m_asking)
        return;
    if (!m_wanted) {
        release();
        return;
    }
    if (m_cookie)
        return;
    if (!m_bus.isConnected()) {
        qDebug() << "No session bus; the system is not kept awake";
        m_wanted = false;
        return;
    }
    QDBusMessage inhibit = screenSaverCall(QStringLiteral("Inhibit"));
    inhibit << m_application << m_reason;
    m_asking = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(inhibit), m_calls.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, m_calls.get(), [this, watcher] {
        watcher->deleteLater();
        m_asking = false;
        const QDBusPendingReply<quint32> reply = *watcher;
        if (reply.isError()) {
            qDebug() << "The system cannot be kept awake:" << reply.error().message();
            // The next on asks again.
            m_wanted = false;
            return;
        }
        m_cookie = reply.value();
        follow();
    });
}

void ScreenSaverWakeLock::release() {
    if (!m_cookie)
        return;
    QDBusMessage uninhibit = screenSaverCall(QStringLiteral("UnInhibit"));
    uninhibit << *m_cookie;
    m_cookie.reset();
    if (!m_bus.send(uninhibit))
        qDebug() << "The wake lock could not be released:" << m_bus.lastError().message();
}

} // namespace qvsystem
