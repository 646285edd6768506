#include "tor/tor_library.h"

#include "child_process.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace qvtor {
namespace {

using namespace std::chrono_literals;

// The daemons these tests start, through the library and through the owner program, take this
// process's environment: their home is a folder of the test binary's own.
class ChildHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_home = std::make_unique<qv::test::ScopedHome>(m_dir.path()); }
    void TearDown() override { m_home.reset(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<qv::test::ScopedHome> m_home;
};
[[maybe_unused]] const auto* const kChildHome = ::testing::AddGlobalTestEnvironment(new ChildHomeEnvironment);

// Drops a connection to a test's local state when the test ends.
struct ScopedConnection {
    QMetaObject::Connection connection;
    ~ScopedConnection() { QObject::disconnect(connection); }
};

int freeLoopbackPort() {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

// Alive means running: a finished child that nobody has reaped yet counts as gone.
bool processAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.size() <= close + 2 || line.at(close + 2) != 'Z';
}

bool waitUntilGone(qint64 pid, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (processAlive(pid)) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

bool portAccepts(int port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(2000);
}

// The wallet's own four torrc lines, plus lines that keep the test daemon off the network: its only
// relay is a bridge on a closed loopback port, so it opens its SOCKS port and reaches nobody.
// (DisableNetwork 1 would also close the SOCKS listener, which the tests need open.)
QString writeTorrc(const QString& dir, int socksPort, bool offline = true) {
    const QString path = QDir(dir).absoluteFilePath(QStringLiteral("torrc"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = "SocksPort " + QByteArray::number(socksPort) + "\nLog notice stdout\nRunAsDaemon 0\n" +
                      "DataDirectory " + QDir(dir).absoluteFilePath(QStringLiteral("tor-data")).toUtf8() +
                      "\n";
    if (offline)
        text += "UseBridges 1\nBridge 127.0.0.1:" + QByteArray::number(freeLoopbackPort()) + "\n";
    file.write(text);
    return path;
}

TorImplementationPtr installedTor() {
    const auto implementations = qv::test::runTask(torImplementations());
    // The tor package is one of the project's dependencies: its absence is a failure, not a skip.
    EXPECT_FALSE(implementations.empty()) << "no tor program installed (scripts/install-deps)";
    return implementations.empty() ? nullptr : implementations.front();
}

TEST(TorVersion, ReadsTheVersionLine) {
    struct Case {
        const char* output;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Tor version 0.4.9.11.\nThis build of Tor is covered by the GNU GPL\n", QStringLiteral("0.4.9.11")},
        {"Tor version 0.4.8.0-alpha-dev (git-abc).\n", QStringLiteral("0.4.8.0-alpha-dev")},
        {"Dec 17 [notice] something\nTor version 0.4.7.13.\n", QStringLiteral("0.4.7.13")},
        {"tor: command not found\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTorVersion(QString::fromUtf8(c.output)), c.expected) << c.output;
}

TEST(TorImplementations, FindsTheInstalledProgramOnceForTheProcess) {
    const auto first = qv::test::runTask(torImplementations());
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(first.front()->version().isEmpty());
    EXPECT_TRUE(QFileInfo(first.front()->program()).isExecutable());
    const auto second = qv::test::runTask(torImplementations());
    ASSERT_EQ(second.size(), first.size());
    EXPECT_EQ(second.front().get(), first.front().get());
}

TEST(TorImplementations, NoneWhereNoTorIsInstalled) {
    QTemporaryDir empty;
    EXPECT_TRUE(qv::test::runTask(torImplementations({empty.path()})).empty());
}

TEST(TorImplementations, AProgramThatIsNotTorIsNoImplementation) {
    QTemporaryDir dir;
    const QString fake = QDir(dir.path()).absoluteFilePath(QStringLiteral("tor"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho 'not a tor'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(qv::test::runTask(torImplementations({dir.path()})).empty());
}

TEST(TorConfiguration, TheWalletTorrcIsAcceptedByTor) {
    auto tor = installedTor();
    ASSERT_TRUE(tor);
    QTemporaryDir dir;
    for (bool offline : {false, true}) {
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(tor->program(), {QStringLiteral("--verify-config"), QStringLiteral("-f"),
                                      writeTorrc(dir.path(), 52142, offline)});
        ASSERT_TRUE(verify.waitForFinished(30000));
        const QString output = QString::fromUtf8(verify.readAll());
        EXPECT_EQ(verify.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Configuration was valid"))) << output.toStdString();
    }
}

TEST(TorDaemon, OpensItsSocksPortAndStopsWithNothingLeft) {
    auto tor = installedTor();
    ASSERT_TRUE(tor);
    QTemporaryDir dir;
    const int port = freeLoopbackPort();
    const QString torrc = writeTorrc(dir.path(), port);

    std::vector<int> progress;
    ScopedConnection watch{QObject::connect(tor.get(), &TorImplementation::bootstrapProgressChanged,
                                            [&](int p) { progress.push_back(p); })};
    ASSERT_TRUE(tor->start({QStringLiteral("nonexistent"), QStringLiteral("-f"), torrc}));
    EXPECT_TRUE(tor->isRunning());
    ASSERT_TRUE(qv::test::runTask(tor->waitForSocksListener(30s)));
    EXPECT_EQ(tor->socksPort(), port);
    EXPECT_TRUE(portAccepts(port));
    const qint64 pid = tor->processId();
    ASSERT_GT(pid, 0);

    // Its output is read as it comes: the daemon reports that it begins to bootstrap.
    QElapsedTimer waited;
    waited.start();
    while (progress.empty() && waited.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(tor->bootstrapProgress(), progress.back());

    // A second start while the daemon runs changes nothing.
    EXPECT_FALSE(tor->start({QStringLiteral("nonexistent"), QStringLiteral("-f"), torrc}));
    EXPECT_EQ(tor->processId(), pid);

    qv::test::runTask(tor->stop());
    EXPECT_FALSE(tor->isRunning());
    EXPECT_EQ(tor->socksPort(), std::nullopt);
    EXPECT_TRUE(waitUntilGone(pid, 5000));
    EXPECT_FALSE(portAccepts(port));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("tor-data"))).exists());

    // It can be started again after a stop.
    ASSERT_TRUE(tor->start({QStringLiteral("nonexistent"), QStringLiteral("-f"), torrc}));
    ASSERT_TRUE(qv::test::runTask(tor->waitForSocksListener(30s)));
    const qint64 again = tor->processId();
    tor->stopNow();
    EXPECT_TRUE(waitUntilGone(again, 5000));
}

TEST(TorDaemon, ABadConfigurationEndsTheDaemonAndTheWait) {
    auto tor = installedTor();
    ASSERT_TRUE(tor);
    QTemporaryDir dir;
    const QString torrc = QDir(dir.path()).absoluteFilePath(QStringLiteral("torrc"));
    QFile file(torrc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("NoSuchOption 1\n");
    file.close();
    std::optional<int> exitCode;
    ScopedConnection watch{
        QObject::connect(tor.get(), &TorImplementation::stopped, [&](int code) { exitCode = code; })};
    ASSERT_TRUE(tor->start({QStringLiteral("nonexistent"), QStringLiteral("-f"), torrc}));
    EXPECT_FALSE(qv::test::runTask(tor->waitForSocksListener(30s)));
    EXPECT_FALSE(tor->isRunning());
    ASSERT_TRUE(exitCode);
    EXPECT_NE(*exitCode, 0);
}

TEST(TorDaemon, AStateChangeInTheSameTimerPassAsTheTimeOutReachesNoFreedWait) {
    // Any long-running program will do: the wait only needs a running child that opens no port.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    TorImplementation child(sleep, QStringLiteral("0"));
    ASSERT_TRUE(child.start({QStringLiteral("nonexistent"), QStringLiteral("30")}));
    for (int round = 0; round < 5; ++round) {
        // Both timers are due when the loop next looks, and the state change comes first.
        QTimer::singleShot(0ms, &child, [&child] { emit child.stateChanged(); });
        auto wait = child.waitForSocksListener(1ms);
        QThread::msleep(5);
        EXPECT_FALSE(qv::test::runTask(std::move(wait)));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    child.stopNow();
    EXPECT_FALSE(child.isRunning());
}

// The owner program prints the daemon's process id once its SOCKS port is open.
qint64 runOwner(QProcess& owner, const QString& torrc, const char* mode) {
    owner.start(QStringLiteral(QV_TOR_TEST_OWNER), {torrc, QString::fromLatin1(mode)});
    EXPECT_TRUE(owner.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains('\n') && timer.elapsed() < 30000) {
        owner.waitForReadyRead(500);
        out += owner.readAllStandardOutput();
        if (owner.state() == QProcess::NotRunning)
            break;
    }
    out += owner.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("TOR_PID ")) << out.toStdString();
    return out.mid(8).trimmed().toLongLong();
}

TEST(TorDaemon, EndsWithItsOwnerAlsoWhenTheOwnerIsKilled) {
    for (const char* mode : {"exit", "wait"}) {
        SCOPED_TRACE(mode);
        QTemporaryDir dir;
        const int port = freeLoopbackPort();
        QProcess owner;
        const qint64 pid = runOwner(owner, writeTorrc(dir.path(), port), mode);
        ASSERT_GT(pid, 0);
        if (QByteArray(mode) == "wait") {
            EXPECT_TRUE(processAlive(pid));
            ::kill(pid_t(owner.processId()), SIGKILL);
        }
        ASSERT_TRUE(owner.waitForFinished(15000));
        EXPECT_TRUE(waitUntilGone(pid, 10000));
        EXPECT_FALSE(portAccepts(port));
    }
}

} // namespace
} // namespace qvtor
