#include "app_core/background_sync.h"

#include "core/app_database.h"
#include "core/app_directory.h"

#include "app_directory_scope.h"
#include "file_search.h"
#include "run_task.h"
#include "start_up_test_support.h"
#include "wait_until.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Records what it saw of the mark while it ran, and fails when told to.
class RecordingRunner final : public BackgroundSyncRunner {
public:
    explicit RecordingRunner(QString markerPath) : m_markerPath(std::move(markerPath)) {}

    QCoro::Task<> sync(StopRequest stop) override {
        ++runs;
        // The mark leaves the marker empty until the heartbeat's own thread first beats.
        test::waitUntil([&] { return SyncDaemon::parseHeartbeat(test::fileText(m_markerPath)).has_value(); },
                        10000);
        markerSeen = test::fileText(m_markerPath);
        stopSeen = stop && stop->load();
        if (fail)
            throw std::runtime_error("engine failed");
        co_return;
    }

    int runs = 0;
    bool fail = false;
    bool stopSeen = false;
    QString markerSeen;

private:
    QString m_markerPath;
};

class BackgroundSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::nameAppDirectory(walletDir()));
        options.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
        options.markDelay = 0ms;
        options.heartbeatInterval = 50ms;
        runner = std::make_shared<RecordingRunner>(SyncDaemon(nullptr, options).markerPath());
    }
    void TearDown() override { test::closeStartedStorage(); }

    QString walletDir() const { return dir.filePath(QStringLiteral("wallet")); }
    QString markerPath() const { return SyncDaemon(nullptr, options).markerPath(); }
    QString pidPath() const { return SyncDaemon(nullptr, options).pidPath(); }

    BackgroundSyncOutcome run(std::shared_ptr<BackgroundSyncRunner> with = {}, StopRequest stop = {}) {
        BackgroundSyncEnvironment env;
        env.messenger = &messenger;
        env.secureStorage = secure;
        env.syncDaemon = options;
        env.runner = with ? with : runner;
        env.stop = std::move(stop);
        env.onStep = [this](StartUpStep s) { steps.push_back(s); };
        return test::runTask(backgroundSync(std::move(env)));
    }

    void writeMarker(const QString& text) { test::writeFileBytes(markerPath(), text.toUtf8()); }

    QTemporaryDir dir;
    // No native side answers on it, as on this platform.
    channels::LocalMessenger messenger;
    SyncDaemonOptions options;
    std::shared_ptr<SecureStorage> secure = test::freshProcessKeyStore().storage;
    std::shared_ptr<RecordingRunner> runner;
    std::vector<StartUpStep> steps;
};

// A run marks itself with this process's id and a live heartbeat, prepares storage without Tor or
// window, syncs once and removes its mark.
TEST_F(BackgroundSyncTest, MarksPreparesStorageSyncsAndUnmarks) {
    EXPECT_EQ(run(), BackgroundSyncOutcome::completed);
    EXPECT_EQ(runner->runs, 1);
    EXPECT_TRUE(SyncDaemon::parseHeartbeat(runner->markerSeen).has_value())
        << runner->markerSeen.toStdString();
    EXPECT_EQ(test::fileText(pidPath()).toLongLong(), qint64(::getpid()));
    EXPECT_FALSE(QFile::exists(markerPath()));
    EXPECT_TRUE(QFile::exists(QDir(walletDir()).filePath(QStringLiteral("qova.db"))));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), StartUpStep::rootDirectory);
    for (StartUpStep s : {StartUpStep::stopBackgroundSync, StartUpStep::tor, StartUpStep::windowSize,
                          StartUpStep::zcashDatabasePassword})
        EXPECT_EQ(std::count(steps.begin(), steps.end(), s), 0) << startUpStepName(s);
}

// Another sync whose heartbeat is fresh: this one ends at once and leaves everything as it was.
TEST_F(BackgroundSyncTest, EndsAtOnceWhileAnotherSyncIsAlive) {
    const QString beat = QDateTime::currentDateTime().addSecs(-4 * 60).toString(Qt::ISODateWithMs);
    writeMarker(beat);
    EXPECT_EQ(run(), BackgroundSyncOutcome::alreadyRunning);
    EXPECT_EQ(runner->runs, 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(test::fileText(markerPath()), beat);
    EXPECT_FALSE(QFile::exists(pidPath()));
}

// A failure after the mark still removes it, so that the next run is not held off for minutes; the
// error goes on to the caller.
TEST_F(BackgroundSyncTest, FailureAfterTheMarkRemovesIt) {
    const struct {
        const char* what;
        std::function<void(const QString& walletDir)> arrange;
    } cases[] = {
        {"sync", [this](const QString&) { runner->fail = true; }},
        {"database", [](const QString& walletDir) { QDir().mkpath(QDir(walletDir).filePath("qova.db")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString walletDir = dir.filePath(QString::fromLatin1(c.what));
        ASSERT_TRUE(test::nameAppDirectory(walletDir));
        c.arrange(walletDir);
        EXPECT_ANY_THROW(run());
        EXPECT_FALSE(QFile::exists(markerPath()));
        runner->fail = false;
        if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
            store->closeAll();
        closeAppDatabase();
    }
}

// A failure of the mark itself leaves whatever marker there is in place.
TEST_F(BackgroundSyncTest, FailureOfTheMarkLeavesTheMarker) {
    ASSERT_TRUE(QDir().mkpath(options.temporaryDirectory));
    QFile blocker(QDir(options.temporaryDirectory).filePath(QStringLiteral("sync_daemon_background")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the marker's directory belongs
    blocker.close();
    EXPECT_ANY_THROW(run());
    EXPECT_EQ(runner->runs, 0);
    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
}

// Asked to stop while it runs, the sync ends early and the mark still goes.
TEST_F(BackgroundSyncTest, StopRequestEndsAHeldRunAndUnmarks) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto held = std::make_shared<NoEngineBackgroundSyncRunner>(60s);
    QTimer::singleShot(300, [stop] { stop->store(true); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(run(held, stop), BackgroundSyncOutcome::completed);
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_FALSE(QFile::exists(markerPath()));
}

} // namespace
} // namespace qv
