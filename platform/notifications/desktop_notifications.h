#pragma once
// Shows notifications through the desktop notification service (org.freedesktop.Notifications) on the
// session bus. Without a service on the bus nothing is shown and the caller is told so.

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>

#include <optional>

namespace qvnotifications {

class DesktopNotifications {
public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QString applicationName = QStringLiteral("Corvane Wallet"));

    // The id the service gave the notification; none when no service took it.
    QCoro::Task<std::optional<quint32>> show(QString title, QString body);
    // Why the last show gave none (the bus's error text); empty after a shown one.
    const QString& lastError() const { return m_lastError; }

private:
    QDBusConnection m_bus;
    QString m_applicationName;
    QString m_lastError;
};

} // namespace qvnotifications
