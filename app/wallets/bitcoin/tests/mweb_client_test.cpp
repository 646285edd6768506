// The MWEB client against the daemon library of this build, whose stand-in daemon serves no MWEB: the
// first call finds MWEB unavailable and stops the daemon for good; a start blocked by an earlier
// daemon's store runs beside the event loop and is shared by the callers that arrive meanwhile; the
// daemon's log is copied to the console as it grows. The client's state is the process's, so each test
// runs in a process of its own.

#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"

#include "run_task.h"
#include "wait_until.h"

#include <qvcommon/mweb_store_files.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {
namespace {

using test::runTask;

class MwebClient : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        MWebFfi::instance().setLibraryDirectory(QCoreApplication::applicationDirPath() +
                                                QStringLiteral("/../../../bin"));
        auto& s = QvMweb::settings();
        s.dataDir = dir.path();
        s.attemptPause = std::chrono::milliseconds(10);
        s.logPeriod = std::chrono::milliseconds(10);
        s.builtInPeer = QStringLiteral("127.0.0.1:1");
        s.console = [this](const QString& line) { lines.append(line); };
    }
    void TearDown() override { QvMweb::settings().console = {}; }
    QString logPath() const { return dir.filePath(QString::fromLatin1(qvcommon::mweb::kDebugLog.data())); }

    QTemporaryDir dir;
    QStringList lines;
};

TEST_F(MwebClient, TheStandInDaemonMakesMwebUnavailableAfterOneStart) {
    const StatusResponse first = runTask(QvMweb::status());
    EXPECT_EQ(first.block_header_height(), 0);
    EXPECT_EQ(first.mweb_header_height(), 0);
    EXPECT_EQ(first.mweb_utxos_height(), 0);
    EXPECT_EQ(first.block_time(), 0u);
    ASSERT_TRUE(QvMweb::unavailable().get());
    EXPECT_EQ(*QvMweb::unavailable().get(),
              QStringLiteral("MWEB light-client sync is not available in this build"));
    EXPECT_EQ(QvMweb::starts(), 1);
    EXPECT_EQ(QvMweb::stops(), 1);
    // The daemon started in the application's data directory, with the peer it was given.
    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("peer=127.0.0.1:1"));

    // Never started again: the empty answers at once, the rest fail with the reason users see.
    runTask(QvMweb::status());
    SpentRequest spent;
    spent.add_output_id(std::string(64, 'a'));
    EXPECT_EQ(runTask(QvMweb::spent(spent)).output_id_size(), 0);
    EXPECT_TRUE(runTask(QvMweb::create(CreateRequest{})).raw_tx().empty());
    const auto failsUnavailable = [](auto task) {
        try {
            runTask(std::move(task));
            ADD_FAILURE() << "answered";
        } catch (const MwebConnectionException& e) {
            EXPECT_EQ(e.message(), QLatin1String(kMwebUnavailableText));
        }
    };
    failsUnavailable(QvMweb::broadcast(BroadcastRequest{}));
    failsUnavailable(QvMweb::psbtCreate(PsbtCreateRequest{}));
    failsUnavailable(QvMweb::psbtExtract(PsbtExtractRequest{}));
    failsUnavailable(QvMweb::stub());
    EXPECT_EQ(QvMweb::starts(), 1);
}

TEST_F(MwebClient, ABlockedStartLeavesTheLoopRunningAndIsSharedByTheCallersMeanwhile) {
    // An earlier daemon's store lock, held: the start waits for it on its own thread.
    const QString lockPath = dir.filePath(QString::fromLatin1(qvcommon::mweb::kStoreFiles[0].data()));
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    auto first = QvMweb::status();
    auto second = QvMweb::status();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    // The event loop turns while the daemon's start is held by the lock.
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 20; }));
    EXPECT_EQ(QvMweb::starts(), 0);
    ::flock(fd, LOCK_UN);
    ::close(fd);

    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(QvMweb::starts(), 1);
    EXPECT_TRUE(QvMweb::unavailable().get());
}

TEST_F(MwebClient, TheLogTailPrintsWhatWasAddedAndReadsARotatedLogFromItsStart) {
    const QString path = dir.filePath(QStringLiteral("tail.log"));
    const auto append = [&](const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Append) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | mode));
        f.write(bytes);
    };
    append("one\n");
    QvMweb::readFileWithTimer(path);
    ASSERT_TRUE(test::waitUntil([&] { return lines.contains(QStringLiteral("one\n")); }));
    append("two\n");
    ASSERT_TRUE(test::waitUntil([&] { return lines.contains(QStringLiteral("two\n")); }));
    // Half a character waits for its rest.
    append("\xE2\x82");
    ASSERT_TRUE(test::waitUntil([&] { return lines.last().contains(QLatin1String("may not exist yet")); }));
    append("\xAC\n");
    ASSERT_TRUE(test::waitUntil([&] { return lines.contains(QString::fromUtf8("\xE2\x82\xAC\n")); }));
    // Rotated: a shorter file is read from its start.
    append("new\n", QIODevice::Truncate);
    ASSERT_TRUE(test::waitUntil([&] { return lines.contains(QStringLiteral("new\n")); }));
    lines.removeIf([](const QString& l) { return l.contains(QLatin1String("may not exist yet")); });
    EXPECT_EQ(lines, (QStringList{QStringLiteral("one\n"), QStringLiteral("two\n"),
                                  QString::fromUtf8("\xE2\x82\xAC\n"), QStringLiteral("new\n")}));
}

} // namespace
} // namespace qv
