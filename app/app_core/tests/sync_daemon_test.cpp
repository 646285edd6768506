#include "app_core/sync_daemon.h"

#include "child_test.h"
#include "file_search.h"
#include "run_task.h"
#include "wait_until.h"

#include <channels/method_channel.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// The text as the daemon writes its files: UTF-8.
void writeFile(const QString& path, const QString& text) {
    test::writeFileBytes(path, text.toUtf8());
}

SyncDaemonOptions fastOptions(const QString& dir) {
    SyncDaemonOptions o;
    o.temporaryDirectory = dir;
    o.markDelay = 0ms;
    o.heartbeatInterval = 50ms;
    o.stopTimeout = 3000ms;
    return o;
}

// Records every call the scheduler side receives; answers with `answer` (null: no answer).
struct FakeScheduler {
    explicit FakeScheduler(channels::LocalMessenger& m)
        : channel(QString::fromLatin1(SyncDaemon::channelName), &m) {
        channel.setMethodCallHandler([this](const channels::MethodCall& call, channels::MethodResult result) {
            calls << call.method;
            arguments << call.arguments;
            result.success(answer);
        });
    }
    channels::MethodChannel channel;
    QStringList calls;
    QVariantList arguments;
    QVariant answer;
};

class SyncDaemonTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
    channels::LocalMessenger messenger;
};

TEST_F(SyncDaemonTest, PathsLieUnderTheTemporaryDirectory) {
    SyncDaemon daemon(&messenger, fastOptions(dir.path()));
    EXPECT_EQ(daemon.markerPath(), dir.filePath(QStringLiteral("sync_daemon_background/__daemonfile")));
    EXPECT_EQ(daemon.pidPath(), dir.filePath(QStringLiteral("sync_daemon_background/__daemonfile.pid")));
}

TEST_F(SyncDaemonTest, FreshMarkerMeansAnotherSyncIsAlive) {
    SyncDaemon daemon(&messenger, fastOptions(dir.path()));
    const QString beat = QDateTime::currentDateTime().addSecs(-4 * 60 - 50).toString(Qt::ISODateWithMs);
    writeFile(daemon.markerPath(), beat);
    EXPECT_TRUE(runTask(daemon.markBackgroundSync()));
    EXPECT_EQ(test::fileText(daemon.markerPath()), beat);
    EXPECT_FALSE(QFile::exists(daemon.pidPath()));
    EXPECT_FALSE(daemon.isHeartbeatRunning());
}

TEST_F(SyncDaemonTest, StaleOrUnreadableMarkerIsTakenOver) {
    const QString cases[] = {
        QDateTime::currentDateTime().addSecs(-5 * 60).toString(Qt::ISODateWithMs),
        QStringLiteral("not a time"),
        QString(), // no marker at all
    };
    for (const QString& marker : cases) {
        SCOPED_TRACE(marker.toStdString());
        QTemporaryDir caseDir;
        SyncDaemon daemon(&messenger, fastOptions(caseDir.path()));
        if (!marker.isNull())
            writeFile(daemon.markerPath(), marker);
        EXPECT_FALSE(runTask(daemon.markBackgroundSync()));
        EXPECT_EQ(test::fileText(daemon.pidPath()), QString::number(::getpid()));
        EXPECT_TRUE(daemon.isHeartbeatRunning());
        // The heartbeat replaces the marker's text with the present time.
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto beat = SyncDaemon::parseHeartbeat(test::fileText(daemon.markerPath()));
                return beat && beat->secsTo(QDateTime::currentDateTime()) < 5;
            },
            5000));
    }
}

TEST_F(SyncDaemonTest, RemovingTheMarkerEndsTheHeartbeatAndReportsCompletion) {
    FakeScheduler scheduler(messenger);
    SyncDaemon daemon(&messenger, fastOptions(dir.path()));
    ASSERT_FALSE(runTask(daemon.markBackgroundSync()));
    // Our own pid in the pid file is never signalled: unmarking only removes the marker.
    EXPECT_TRUE(runTask(daemon.unmarkBackgroundSync()));
    EXPECT_FALSE(QFile::exists(daemon.markerPath()));
    ASSERT_TRUE(test::waitUntil(
        [&] { return scheduler.calls.contains(QStringLiteral("backgroundSyncComplete")); }, 10000));
    // The heartbeat never brings a removed marker back: its thread reports completion only after its last
    // beat, so once it no longer runs, whatever it wrote is on the disk.
    ASSERT_FALSE(daemon.isHeartbeatRunning());
    EXPECT_FALSE(QFile::exists(daemon.markerPath()));
}

TEST_F(SyncDaemonTest, ChannelCallsAndTheirDefaults) {
    FakeScheduler scheduler(messenger);
    SyncDaemon daemon(&messenger, fastOptions(dir.path()));

    scheduler.answer = QStringLiteral("Background sync started");
    EXPECT_EQ(runTask(daemon.startBackgroundSync(15)), QStringLiteral("Background sync started"));
    EXPECT_EQ(scheduler.calls.last(), QStringLiteral("startBackgroundSync"));
    EXPECT_EQ(scheduler.arguments.last().toMap().value(QStringLiteral("intervalMinutes")).toInt(), 15);

    scheduler.answer = QVariant();
    EXPECT_EQ(runTask(daemon.startBackgroundSync(60)), QStringLiteral("Failed to start background sync"));
    EXPECT_EQ(runTask(daemon.stopBackgroundSync()), QStringLiteral("Failed to stop background sync"));
    EXPECT_FALSE(runTask(daemon.clearLogs()));
    const LogData empty = runTask(daemon.getLogs());
    EXPECT_TRUE(empty.logs.isEmpty());
    EXPECT_TRUE(empty.sessions.isEmpty());

    scheduler.answer = true;
    EXPECT_TRUE(runTask(daemon.clearLogs()));
    scheduler.answer =
        QStringLiteral(R"({"logs":[{"timestamp":1700000000000,"level":"INFO","message":"sync",)"
                       R"("sessionId":7}],"sessions":[{"id":7,"name":"bg","startTime":1700000000000,)"
                       R"("endTime":1700003725000,"durationMs":3725000}]})");
    const LogData data = runTask(daemon.getLogs());
    ASSERT_EQ(data.logs.size(), 1);
    EXPECT_EQ(data.logs[0].message, QStringLiteral("sync"));
    EXPECT_EQ(data.logs[0].sessionId, 7);
    EXPECT_EQ(data.logs[0].timestamp.toMSecsSinceEpoch(), 1700000000000);
    ASSERT_EQ(data.sessions.size(), 1);
    EXPECT_EQ(data.sessions[0].durationMs, 3725000);
    EXPECT_EQ(scheduler.calls,
              (QStringList{"startBackgroundSync", "startBackgroundSync", "stopBackgroundSync", "clearLogs",
                           "getLogs", "clearLogs", "getLogs"}));

    scheduler.answer = QStringLiteral("[1,2]");
    EXPECT_THROW(runTask(daemon.getLogs()), std::runtime_error);
}

TEST_F(SyncDaemonTest, WithoutANativeSideCallsFailWithMissingPlugin) {
    SyncDaemon daemon(&messenger, fastOptions(dir.path()));
    EXPECT_FALSE(runTask(daemon.hasNativeSide()));
    EXPECT_THROW(runTask(daemon.startBackgroundSync(15)), channels::MissingPluginException);
    EXPECT_THROW(runTask(daemon.getLogs()), channels::MissingPluginException);

    // Any answer, even a failure, means something is there.
    channels::MethodChannel native(QString::fromLatin1(SyncDaemon::channelName), &messenger);
    native.setMethodCallHandler([](const channels::MethodCall&, channels::MethodResult result) {
        result.error(QStringLiteral("busy"), QStringLiteral("try later"), {});
    });
    EXPECT_TRUE(runTask(daemon.hasNativeSide()));
}

TEST(SyncDaemonLogs, RecordsWriteFormattedKeysOnlyForPresentValues) {
    LogSession running;
    running.id = 1;
    running.name = QStringLiteral("bg");
    running.startTime = QDateTime(QDate(2026, 12, 16), QTime(11, 29, 44, 123));
    const QJsonObject open = running.toJson();
    EXPECT_FALSE(open.contains(QStringLiteral("endTime")));
    EXPECT_FALSE(open.contains(QStringLiteral("endTimeFormatted")));
    EXPECT_FALSE(open.contains(QStringLiteral("durationFormatted")));
    EXPECT_EQ(open.value(QStringLiteral("startTimeFormatted")).toString(),
              QStringLiteral("2026-12-16 11:29:44.123000"));
    EXPECT_FALSE(LogSession::fromJson(open).endTime.has_value());

    running.endTime = running.startTime.addMSecs(3725000);
    running.durationMs = 3725000;
    const QJsonObject done = running.toJson();
    EXPECT_EQ(done.value(QStringLiteral("durationFormatted")).toString(), QStringLiteral("01:02:05"));
    EXPECT_TRUE(done.contains(QStringLiteral("endTimeFormatted")));

    LogEntry entry{running.startTime, QStringLiteral("INFO"), QStringLiteral("m"), std::nullopt};
    EXPECT_FALSE(entry.toJson().contains(QStringLiteral("sessionId")));
    EXPECT_EQ(formatDuration(100LL * 3600 * 1000), QStringLiteral("100:00:00"));
}

// ---- a background instance in a child process: this test binary started again ----

const char* const kChildDirVar = "QV_SYNC_DAEMON_CHILD_DIR";
const char* const kChildModeVar = "QV_SYNC_DAEMON_CHILD_MODE";
char g_stoppedPath[4096];

extern "C" void onTerminate(int) {
    const int fd = ::open(g_stoppedPath, O_CREAT | O_WRONLY, 0600);
    if (fd >= 0)
        ::close(fd);
    ::_exit(0);
}

// Not a test of its own: the body of the child process that the tests below start.
TEST(SyncDaemonChildProcess, DISABLED_RunsAsBackgroundSync) {
    ASSERT_TRUE(test::hasChildFolder(kChildDirVar));
    const QString dir = qEnvironmentVariable(kChildDirVar);
    const QString mode = qEnvironmentVariable(kChildModeVar);
    qstrncpy(g_stoppedPath, QDir(dir).filePath(QStringLiteral("stopped")).toLocal8Bit().constData(),
             sizeof g_stoppedPath);
    if (mode == QStringLiteral("stubborn"))
        std::signal(SIGTERM, SIG_IGN);
    else
        std::signal(SIGTERM, onTerminate);
    channels::LocalMessenger messenger;
    SyncDaemonOptions options = fastOptions(dir);
    if (mode == QStringLiteral("slow"))
        options.heartbeatInterval = 10min;
    SyncDaemon daemon(&messenger, options);
    ASSERT_FALSE(runTask(daemon.markBackgroundSync()));
    // The mark leaves the marker empty until the heartbeat's own thread first beats: ready only once
    // the marker holds a time, as it does for as long as the instance runs.
    ASSERT_TRUE(test::waitUntil(
        [&] { return SyncDaemon::parseHeartbeat(test::fileText(daemon.markerPath())).has_value(); }, 10000));
    writeFile(QDir(dir).filePath(QStringLiteral("ready")), QString());
    // Outlives any test that forgets it.
    QEventLoop loop;
    QTimer::singleShot(30s, &loop, &QEventLoop::quit);
    loop.exec();
}

class SyncDaemonProcessTest : public SyncDaemonTest {
protected:
    void TearDown() override {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(5000);
        }
    }

    void startChild(const QString& mode) {
        test::startChildTest(child, QStringLiteral("SyncDaemonChildProcess.DISABLED_RunsAsBackgroundSync"),
                             {{kChildDirVar, dir.path()}, {kChildModeVar, mode}},
                             QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(child.waitForStarted(5000));
        // A child that fails ends the wait at once.
        test::waitUntil(
            [&] {
                return QFile::exists(dir.filePath(QStringLiteral("ready"))) ||
                       child.state() == QProcess::NotRunning;
            },
            30000);
        ASSERT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ready"))))
            << (child.state() == QProcess::NotRunning
                    ? "the child exited with " + std::to_string(child.exitCode()) + " before it was ready"
                    : std::string("the child was not ready in time"));
    }

    QProcess child;
};

TEST_F(SyncDaemonProcessTest, RunningInstanceIsAskedToStopAndExitsGracefully) {
    startChild(QStringLiteral("graceful"));
    SyncDaemon window(&messenger, fastOptions(dir.path()));
    EXPECT_EQ(test::fileText(window.pidPath()), QString::number(child.processId()));
    // The child's heartbeat keeps the sync alive for everyone else.
    EXPECT_TRUE(runTask(window.markBackgroundSync()));

    EXPECT_TRUE(runTask(window.unmarkBackgroundSync()));
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("stopped"))));
    EXPECT_FALSE(QFile::exists(window.markerPath()));
}

TEST_F(SyncDaemonProcessTest, InstanceThatIgnoresTerminationIsKilledOnlyAfterTheGracePeriod) {
    startChild(QStringLiteral("stubborn"));
    SyncDaemonOptions options = fastOptions(dir.path());
    options.stopTimeout = 700ms;
    SyncDaemon window(&messenger, options);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(runTask(window.unmarkBackgroundSync()));
    EXPECT_GE(timer.elapsed(), 700);
    ASSERT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("stopped"))));
    EXPECT_FALSE(QFile::exists(window.markerPath()));
}

TEST_F(SyncDaemonProcessTest, InstanceWithStaleHeartbeatIsNotSignalled) {
    startChild(QStringLiteral("slow"));
    SyncDaemon window(&messenger, fastOptions(dir.path()));
    // The child reports ready once its first beat is in the marker, and "slow" beats again only after
    // minutes: the stale time written here stays.
    writeFile(window.markerPath(), QDateTime::currentDateTime().addSecs(-6 * 60).toString(Qt::ISODateWithMs));
    EXPECT_TRUE(runTask(window.unmarkBackgroundSync()));
    EXPECT_FALSE(child.waitForFinished(500));
    EXPECT_EQ(child.state(), QProcess::Running);
    EXPECT_FALSE(QFile::exists(window.markerPath()));
}

TEST_F(SyncDaemonProcessTest, PidFileNamingAnotherProgramIsNotSignalled) {
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(5000));
    SyncDaemon window(&messenger, fastOptions(dir.path()));
    const QString fresh = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    const QString pidTexts[] = {QString::number(other.processId()), QStringLiteral("abc"),
                                QStringLiteral("-1"), QString::number(::getpid())};
    for (const QString& pidText : pidTexts) {
        SCOPED_TRACE(pidText.toStdString());
        writeFile(window.markerPath(), fresh);
        writeFile(window.pidPath(), pidText);
        EXPECT_TRUE(runTask(window.unmarkBackgroundSync()));
        EXPECT_FALSE(QFile::exists(window.markerPath()));
    }
    EXPECT_FALSE(other.waitForFinished(300));
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(5000);
}

} // namespace
} // namespace qv
