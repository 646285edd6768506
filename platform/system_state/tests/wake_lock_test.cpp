#include "system_state/wake_lock.h"

#include "wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qv::test::waitUntil;
using qvsystem::ScreenSaverWakeLock;

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");

// The desktop's idle inhibitor as far as the wake lock uses it: hands out cookies and takes them back.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QSet<uint> held;
    QStringList callers;
    QList<uint> released;

public slots:
    Q_SCRIPTABLE uint Inhibit(const QString& application, const QString& reason) {
        callers << application + QLatin1Char('/') + reason;
        held.insert(++m_last);
        return m_last;
    }
    Q_SCRIPTABLE void UnInhibit(uint cookie) {
        released << cookie;
        held.remove(cookie);
    }

private:
    uint m_last = 40;
};

// A bus of the test's own: a dbus-daemon listening in the test's temporary folder, ended with it.
class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps --test)";
        address = QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("bus"));
        // A configuration of its own: no service folders, so that nothing of the machine is started on
        // the bus, and nothing read from a home.
        const QString config = dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                   "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                   "<listen>" + address.toUtf8() + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow user=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n");
        file.close();
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                      QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        ASSERT_TRUE(daemon.waitForStarted());
        // The daemon prints its address once it listens.
        ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine() || daemon.state() == QProcess::NotRunning; }));
        ASSERT_EQ(daemon.state(), QProcess::Running);
        client = connect(QStringLiteral("client"));
        service = connect(QStringLiteral("service"));
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(service.isConnected());
    }
    void TearDown() override {
        for (const QString& name : names)
            QDBusConnection::disconnectFromBus(name);
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            daemon.waitForFinished();
        }
    }

    QDBusConnection connect(const QString& role) {
        static int made = 0;
        names << role + QString::number(++made);
        return QDBusConnection::connectToBus(address, names.last());
    }
    void offerScreenSaver() {
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &fake,
                                           QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(service.registerService(kService));
    }
    std::unique_ptr<ScreenSaverWakeLock> makeLock() {
        return std::make_unique<ScreenSaverWakeLock>(QStringLiteral("Corvane Wallet"),
                                                     QStringLiteral("Synchronising"), client);
    }

    QTemporaryDir dir;
    QString address;
    QProcess daemon;
    QStringList names;
    QDBusConnection client{QString()};
    QDBusConnection service{QString()};
    FakeScreenSaver fake;
};

TEST_F(PrivateBusTest, OnInhibitsOnceAndOffReleasesTheSameCookie) {
    offerScreenSaver();
    auto lock = makeLock();
    lock->setOn(true);
    lock->setOn(true);
    ASSERT_TRUE(waitUntil([&] { return lock->isHeld(); }));
    EXPECT_EQ(fake.callers, QStringList{QStringLiteral("Corvane Wallet/Synchronising")});
    ASSERT_EQ(fake.held.size(), 1);
    const uint first = *fake.held.begin();

    lock->setOn(false);
    lock->setOn(false);
    EXPECT_FALSE(lock->isHeld());
    ASSERT_TRUE(waitUntil([&] { return fake.held.isEmpty(); }));
    EXPECT_EQ(fake.released, QList<uint>{first});

    // On again takes a new cookie; going away while on gives it back.
    lock->setOn(true);
    ASSERT_TRUE(waitUntil([&] { return lock->isHeld(); }));
    EXPECT_EQ(fake.callers.size(), 2);
    lock.reset();
    ASSERT_TRUE(waitUntil([&] { return fake.held.isEmpty(); }));
    EXPECT_EQ(fake.released.size(), 2);
}

TEST_F(PrivateBusTest, OffWhileTheInhibitIsAnsweredReleasesItsCookieOnArrival) {
    offerScreenSaver();
    auto lock = makeLock();
    lock->setOn(true);
    lock->setOn(false);
    ASSERT_TRUE(waitUntil([&] { return fake.released.size() == 1; }));
    EXPECT_EQ(fake.callers.size(), 1);
    EXPECT_TRUE(fake.held.isEmpty());
    EXPECT_FALSE(lock->isHeld());
}

TEST_F(PrivateBusTest, WithoutTheServiceNothingIsHeldAndTheNextOnAsksAgain) {
    auto lock = makeLock();
    lock->setOn(true);
    EXPECT_TRUE(lock->isAsking());
    // The bus answers that nobody has the name.
    ASSERT_TRUE(waitUntil([&] { return !lock->isAsking(); }));
    EXPECT_FALSE(lock->isHeld());
    offerScreenSaver();
    lock->setOn(true);
    ASSERT_TRUE(waitUntil([&] { return lock->isHeld(); }));
    EXPECT_EQ(fake.callers.size(), 1);
}

TEST(WakeLockWithoutBus, NothingHappens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    ScreenSaverWakeLock lock(QStringLiteral("Corvane Wallet"), QStringLiteral("Synchronising"), none);
    lock.setOn(true);
    EXPECT_FALSE(lock.isAsking());
    EXPECT_FALSE(lock.isHeld());
    lock.setOn(false);
    EXPECT_FALSE(lock.isHeld());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace

#include "wake_lock_test.moc"
