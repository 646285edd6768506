#include "notifications/desktop_notifications.h"

#include "private_session_bus.h"
#include "run_task.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace qvnotifications {
namespace {

// The desktop's notification service as far as the layer uses it: records each Notify and answers ids.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString application;
        QString summary;
        QString body;
    };
    QList<Shown> shown;

public slots:
    uint Notify(const QString& application, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        shown.append({application, summary, body});
        return static_cast<uint>(40 + shown.size());
    }
};

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString(); }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notifications-service"));
    }
    QDBusConnection client() {
        return QDBusConnection::connectToBus(bus.address(), QStringLiteral("notifications-client"));
    }
    test::PrivateSessionBus bus;
};

TEST_F(DesktopNotificationsTest, TheServiceOnTheBusReceivesTitleAndBody) {
    FakeNotificationService service;
    QDBusConnection serviceBus =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("notifications-service"));
    ASSERT_TRUE(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    DesktopNotifications notifications(client(), QStringLiteral("Corvane Wallet"));
    const auto first = qv::test::runTask(
        notifications.show(QStringLiteral("Received Bitcoin in Savings"), QStringLiteral("0.5")));
    const auto second =
        qv::test::runTask(notifications.show(QStringLiteral("Sent Litecoin in Daily"), QStringLiteral("2")));
    EXPECT_EQ(first, std::optional<quint32>(41));
    EXPECT_EQ(second, std::optional<quint32>(42));
    ASSERT_EQ(service.shown.size(), 2);
    EXPECT_EQ(service.shown[0].application, QStringLiteral("Corvane Wallet"));
    EXPECT_EQ(service.shown[0].summary, QStringLiteral("Received Bitcoin in Savings"));
    EXPECT_EQ(service.shown[0].body, QStringLiteral("0.5"));
    EXPECT_EQ(service.shown[1].summary, QStringLiteral("Sent Litecoin in Daily"));
    EXPECT_TRUE(notifications.lastError().isEmpty());
}

TEST_F(DesktopNotificationsTest, WithoutAServiceOrABusNothingIsShown) {
    DesktopNotifications onBus(client());
    EXPECT_EQ(qv::test::runTask(onBus.show(QStringLiteral("t"), QStringLiteral("b"))), std::nullopt);
    EXPECT_TRUE(onBus.lastError().contains(QStringLiteral("ServiceUnknown")))
        << onBus.lastError().toStdString();

    DesktopNotifications noBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                             QStringLiteral("notifications-nowhere")));
    EXPECT_EQ(qv::test::runTask(noBus.show(QStringLiteral("t"), QStringLiteral("b"))), std::nullopt);
    EXPECT_FALSE(noBus.lastError().isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications-nowhere"));
}

} // namespace
} // namespace qvnotifications

#include "desktop_notifications_test.moc"
