#pragma once
// Stands for the platform's system wake lock: keeps the desktop from going idle while it is on. On
// Linux it asks the session bus's org.freedesktop.ScreenSaver to inhibit idleness; without a session
// bus or that service nothing happens (a debug line says so).

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace qvsystem {

// Through org.freedesktop.ScreenSaver's Inhibit / UnInhibit. The calls do not block: an off that
// comes while the inhibit is still answered releases the cookie as soon as it arrives. Destroying it
// while on releases the cookie.
class ScreenSaverWakeLock {
public:
    ScreenSaverWakeLock(QString applicationName, QString reason,
                        QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenSaverWakeLock();
    ScreenSaverWakeLock(const ScreenSaverWakeLock&) = delete;
    ScreenSaverWakeLock& operator=(const ScreenSaverWakeLock&) = delete;

    // Idempotent: turning it on while it is on (or off while off) asks nothing.
    void setOn(bool on);
    bool isHeld() const { return m_cookie.has_value(); }
    // An inhibit is on its way and not answered yet.
    bool isAsking() const { return m_asking; }

private:
    void follow();
    void release();

    QString m_application;
    QString m_reason;
    QDBusConnection m_bus;
    bool m_wanted = false;
    bool m_asking = false;
    std::optional<quint32> m_cookie;
    // Parent of the pending calls' watchers: none of their answers arrives after this is gone.
    std::unique_ptr<QObject> m_calls;
};

} // namespace qvsystem
