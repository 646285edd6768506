// The MWEB client against the scripted daemon library, on a hand-driven clock: where and with which
// peer the daemon starts, the three connection attempts and their pauses, a new peer while connected,
// each operation's failure policy, one start for callers that arrive together, the output stream and a
// daemon that goes away under an open channel. The client's state is the process's, so each test runs
// in a process of its own.

#include "core/app_directory.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"

#include "run_task.h"
#include "scripted_mweb.h"
#include "wait_until.h"

#include <qvcommon/mweb_store_files.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::MwebAnswer;
using test::MwebMethod;
using test::runTask;
using test::ScriptedMweb;

StatusResponse chainStatus(int height, std::uint32_t blockTime) {
    StatusResponse s;
    s.set_block_header_height(height);
    s.set_mweb_header_height(height);
    s.set_mweb_utxos_height(height);
    s.set_block_time(blockTime);
    return s;
}

Utxo output(int height, std::uint64_t value, char idDigit) {
    Utxo u;
    u.set_height(height);
    u.set_value(value);
    u.set_address("ltcmweb1example");
    u.set_output_id(std::string(64, idDigit));
    u.set_block_time(1700000000 + std::uint32_t(height));
    return u;
}

class MwebClientScripted : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        daemon.reset();
        MWebFfi::instance().setLibraryDirectory(QString::fromStdString(ScriptedMweb::libraryDirectory()));
        auto& s = QvMweb::settings();
        s.dataDir = dir.path();
        s.scheduler = &clock;
        s.console = [this](const QString& line) { lines.append(line); };
    }
    void TearDown() override {
        runTask(QvMweb::stop());
        auto& s = QvMweb::settings();
        s.console = {};
        s.scheduler = nullptr;
    }

    // Runs the task to its end, moving the clock on while it waits.
    template <class T> T onClock(QCoro::Task<T> task) {
        bool done = false;
        std::optional<T> result;
        std::exception_ptr error;
        // Named: the coroutine reads its captures through the closure.
        auto body = [&]() -> QCoro::Task<void> {
            try {
                result.emplace(co_await task);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        };
        auto driver = body();
        EXPECT_TRUE(test::waitUntil([&] {
            clock.advance(100ms);
            return done;
        }));
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }

    // The clock's tasks and what they posted have run.
    void settle() { ASSERT_TRUE(test::drainPostedEvents()); }

    std::vector<MwebMethod> methodsAsked() const {
        std::vector<MwebMethod> asked;
        for (const auto& r : daemon.requests())
            asked.push_back(r.method);
        return asked;
    }

    QTemporaryDir dir;
    ScriptedMweb& daemon = ScriptedMweb::instance();
    reactive::ManualScheduler clock;
    QStringList lines;
};

TEST_F(MwebClientScripted, TheFirstCallStartsTheDaemonInTheApplicationDirectoryWithTheBuiltInPeer) {
    QvMweb::settings().dataDir.reset();
    qputenv("QOVA_WALLET_DIR", dir.filePath(QStringLiteral("app")).toUtf8());
    ASSERT_TRUE(setRootDirFromEnv());
    EXPECT_EQ(QvMweb::settings().builtInPeer, QLatin1String(QV_MWEB_BUILTIN_PEER));

    SpentResponse spentOne;
    spentOne.add_output_id(std::string(64, 'b'));
    daemon.push(MwebMethod::Spent, MwebAnswer::of(spentOne));
    SpentRequest ask;
    ask.add_output_id(std::string(64, 'a'));
    ask.add_output_id(std::string(64, 'b'));
    const auto sentAt = std::chrono::system_clock::now();
    const SpentResponse answer = runTask(QvMweb::spent(ask));

    ASSERT_EQ(answer.output_id_size(), 1);
    EXPECT_EQ(answer.output_id(0), std::string(64, 'b'));
    const auto starts = daemon.startRecords();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(QString::fromStdString(starts[0].dataDir), getAppDir().absolutePath());
    EXPECT_EQ(starts[0].peer, QV_MWEB_BUILTIN_PEER);
    EXPECT_EQ(starts[0].chain, "mainnet");
    // One status check in front of the operation, which carries the ids and the 15 s deadline.
    EXPECT_EQ(methodsAsked(), (std::vector{MwebMethod::Status, MwebMethod::Spent}));
    const auto spentAsked = daemon.requestsOf<SpentRequest>(MwebMethod::Spent);
    ASSERT_EQ(spentAsked.size(), 1u);
    EXPECT_EQ(spentAsked[0].output_id_size(), 2);
    const auto deadline = daemon.requests(MwebMethod::Spent)[0].deadline - sentAt;
    EXPECT_GT(deadline, 10s);
    EXPECT_LE(deadline, 16s);
    EXPECT_TRUE(lines.contains(QStringLiteral("_initializeClient() called!")));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Attempting to connect to server on port: %1").arg(daemon.port())));

    // The daemon's debug log in that directory reaches the console on the next tick of the tail.
    clock.advance(1s);
    EXPECT_EQ(lines.filter(QStringLiteral("scripted mwebd 1 starting")).size(), 1)
        << lines.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(getAppDir().filePath(QString::fromLatin1(qvcommon::mweb::kDebugLog.data()))));
}

TEST_F(MwebClientScripted, ADaemonWithoutAChainFailsThreeAttemptsThreeSecondsApartThenStatusIsZeros) {
    // A daemon still looking for its chain: heights, but no block time; its other methods answer.
    daemon.setStanding(MwebMethod::Status, MwebAnswer::of(chainStatus(7, 0)));
    std::optional<QString> failure;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await QvMweb::stub();
        } catch (const MwebConnectionException& e) {
            failure = e.message();
        }
    };
    auto attempt = body();
    for (int stops = 1; stops <= 3; ++stops) {
        ASSERT_TRUE(test::waitUntil([&] { return QvMweb::stops() == stops; }));
        settle();
        EXPECT_EQ(daemon.starts(), stops);
        EXPECT_EQ(daemon.stops(), stops);
        EXPECT_FALSE(daemon.running());
        // Nothing happens until the pause is over.
        clock.advance(2999ms);
        settle();
        EXPECT_EQ(daemon.starts(), stops);
        EXPECT_FALSE(failure);
        clock.advance(1ms);
    }
    ASSERT_TRUE(test::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, QStringLiteral("Failed to connect after 3 attempts"));
    EXPECT_EQ(daemon.starts(), 3);
    EXPECT_EQ(QvMweb::starts(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines.contains(
            QStringLiteral("Attempt %1 failed: blockTime shouldn't be 0! (this connection is likely broken)")
                .arg(i)));
    EXPECT_FALSE(QvMweb::unavailable().get());

    // status swallows the failure: every field 0, not the daemon's heights.
    const StatusResponse status = onClock(QvMweb::status());
    EXPECT_EQ(status.SerializeAsString(), std::string());
    EXPECT_EQ(daemon.starts(), 6);
    EXPECT_TRUE(lines.contains(QStringLiteral("Error getting status: Failed to connect after 3 attempts")));
}

// A stop asked for while a call waits to try again ends that call at once, and the daemon is not
// started again for it: a closed wallet's last status check neither restarts MWEB nor waits on.
TEST_F(MwebClientScripted, AStopDuringThePauseBetweenAttemptsEndsTheCallWithoutAnotherStart) {
    daemon.setStanding(MwebMethod::Status, MwebAnswer::of(chainStatus(7, 0)));
    std::optional<QString> failure;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            co_await QvMweb::stub();
        } catch (const MwebConnectionException& e) {
            failure = e.message();
        }
    };
    auto attempt = body();
    ASSERT_TRUE(test::waitUntil([&] { return QvMweb::stops() == 1; }));
    settle();
    ASSERT_FALSE(failure) << "the first failed attempt is followed by a pause";
    runTask(QvMweb::stop());
    ASSERT_TRUE(test::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, QStringLiteral("MWEB was stopped"));
    clock.advance(10s);
    settle();
    EXPECT_EQ(daemon.starts(), 1);
    EXPECT_FALSE(daemon.running());

    // The next call after the stop starts the daemon as usual.
    daemon.setStanding(MwebMethod::Status, MwebAnswer::of(chainStatus(7, 1700000000)));
    EXPECT_TRUE(onClock(QvMweb::stub()));
    EXPECT_EQ(daemon.starts(), 2);
}

TEST_F(MwebClientScripted, EachKindOfFailedAttemptRestartsTheDaemonAndTheNextOneServes) {
    struct Case {
        const char* name;
        std::function<void(ScriptedMweb&)> script;
        QString attemptText;
    };
    const std::vector<Case> cases = {
        {"no block time",
         [](ScriptedMweb& d) { d.push(MwebMethod::Status, MwebAnswer::of(chainStatus(3, 0))); },
         QStringLiteral("blockTime shouldn't be 0! (this connection is likely broken)")},
        {"status refused",
         [](ScriptedMweb& d) {
             d.push(MwebMethod::Status, MwebAnswer::error(grpc::StatusCode::INTERNAL, "disk full"));
         },
         QStringLiteral("Caught grpc error: disk full")},
        {"status past its deadline",
         [](ScriptedMweb& d) { d.push(MwebMethod::Status, MwebAnswer::of(chainStatus(3, 5), 5s)); },
         QStringLiteral("Caught grpc error: Deadline Exceeded")},
        {"start refused",
         [](ScriptedMweb& d) {
             d.pushStart({0ms, std::string("store is damaged"), {}});
         },
         QStringLiteral("Failed to start server")},
        {"service cannot listen",
         [](ScriptedMweb& d) {
             d.pushStart({0ms, {}, std::string("address in use")});
         },
         QStringLiteral("Failed to start server")},
    };
    QvMweb::settings().deadline = 300ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(QvMweb::stop());
        daemon.reset();
        lines.clear();
        c.script(daemon);
        const int startsBefore = QvMweb::starts();
        const StatusResponse status = onClock(QvMweb::status());
        EXPECT_NE(status.block_time(), 0u);
        EXPECT_EQ(daemon.starts(), 2);
        EXPECT_EQ(QvMweb::starts() - startsBefore, 2);
        EXPECT_TRUE(lines.contains(QStringLiteral("Attempt 0 failed: ") + c.attemptText))
            << lines.join('|').toStdString();
        EXPECT_FALSE(lines.filter(QStringLiteral("Attempt 1 failed")).size());
    }
}

TEST_F(MwebClientScripted, ANewPeerStopsAConnectedDaemonAndTheNextStartUsesIt) {
    runTask(QvMweb::setNodeUriOverride(QStringLiteral("127.0.0.1:19444")));
    EXPECT_EQ(daemon.starts(), 0);
    EXPECT_EQ(daemon.stops(), 0);
    runTask(QvMweb::status());
    ASSERT_EQ(daemon.startRecords().size(), 1u);
    EXPECT_EQ(daemon.startRecords()[0].peer, "127.0.0.1:19444");

    runTask(QvMweb::setNodeUriOverride(QStringLiteral("127.0.0.1:19555")));
    EXPECT_EQ(daemon.stops(), 1);
    EXPECT_FALSE(daemon.running());
    runTask(QvMweb::status());
    ASSERT_EQ(daemon.startRecords().size(), 2u);
    EXPECT_EQ(daemon.startRecords()[1].peer, "127.0.0.1:19555");
    EXPECT_EQ(daemon.requests(MwebMethod::Status).back().daemon, 2);
}

TEST_F(MwebClientScripted, EachOperationFailsInItsOwnWay) {
    BroadcastRequest tx;
    tx.set_raw_tx(std::string("\x02\x00\x00\x00", 4));
    BroadcastResponse accepted;
    accepted.set_txid(std::string(64, 'c'));
    daemon.push(MwebMethod::Broadcast, MwebAnswer::of(accepted));
    EXPECT_EQ(runTask(QvMweb::broadcast(tx)).txid(), std::string(64, 'c'));
    EXPECT_EQ(daemon.requestsOf<BroadcastRequest>(MwebMethod::Broadcast).at(0).raw_tx(), tx.raw_tx());

    // A rejected transaction: the daemon's text behind the broadcast prefix.
    daemon.push(MwebMethod::Broadcast,
                MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT, "bad-txns-inputs-missingorspent"));
    try {
        runTask(QvMweb::broadcast(tx));
        ADD_FAILURE() << "a rejected broadcast succeeded";
    } catch (const MwebConnectionException& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("error from broadcast mweb: ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("bad-txns-inputs-missingorspent")));
    }
    // The PSBT methods pass the error on without a prefix.
    daemon.push(MwebMethod::PsbtCreate, MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT, "no inputs"));
    try {
        runTask(QvMweb::psbtCreate(PsbtCreateRequest{}));
        ADD_FAILURE() << "a refused PSBT was made";
    } catch (const MwebConnectionException& e) {
        EXPECT_FALSE(e.message().contains(QLatin1String("broadcast")));
        EXPECT_TRUE(e.message().contains(QLatin1String("no inputs")));
    }
    // Spent and create answer empty and say why on the console.
    daemon.push(MwebMethod::Spent, MwebAnswer::error(grpc::StatusCode::INTERNAL, "index missing"));
    SpentRequest spent;
    spent.add_output_id(std::string(64, 'd'));
    EXPECT_EQ(runTask(QvMweb::spent(spent)).output_id_size(), 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Caught grpc error: index missing")));
    CreateResponse made;
    made.set_raw_tx("made");
    daemon.push(MwebMethod::Create, MwebAnswer::of(made));
    EXPECT_EQ(runTask(QvMweb::create(CreateRequest{})).raw_tx(), "made");
    daemon.push(MwebMethod::Create,
                MwebAnswer::error(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many inputs"));
    EXPECT_EQ(runTask(QvMweb::create(CreateRequest{})).raw_tx(), "");
    EXPECT_TRUE(lines.contains(QStringLiteral("Caught grpc error: too many inputs")));
    // One daemon served all of it.
    EXPECT_EQ(daemon.starts(), 1);
}

TEST_F(MwebClientScripted, CallersArrivingTogetherShareOneStartThatLeavesTheLoopRunning) {
    daemon.pushStart({2s, {}, {}});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    auto first = QvMweb::status();
    auto second = QvMweb::status();
    // The loop turns while the start blocks.
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 50; }));
    EXPECT_EQ(QvMweb::starts(), 0);
    EXPECT_NE(runTask(std::move(first)).block_time(), 0u);
    EXPECT_NE(runTask(std::move(second)).block_time(), 0u);
    EXPECT_EQ(daemon.starts(), 1);
    EXPECT_EQ(daemon.stops(), 0);
    EXPECT_TRUE(daemon.running());
}

TEST_F(MwebClientScripted, TheOutputStreamDeliversItemsInOrderUntilTheDaemonEndsIt) {
    daemon.push(MwebMethod::Utxos, MwebAnswer::stream({output(10, 5000, '1'), output(11, 6000, '2')}));
    UtxosRequest ask;
    ask.set_from_height(10);
    ask.set_scan_secret(std::string(32, '\x07'));
    std::unique_ptr<MwebUtxoStream> stream = runTask(QvMweb::utxos(ask));
    ASSERT_TRUE(stream);
    std::vector<Utxo> got;
    std::optional<std::pair<int, QString>> end;
    QObject::connect(stream.get(), &MwebUtxoStream::received, [&got](const Utxo& u) { got.push_back(u); });
    QObject::connect(stream.get(), &MwebUtxoStream::finished,
                     [&end](int code, const QString& message) { end = std::make_pair(code, message); });
    ASSERT_TRUE(test::waitUntil([&] { return got.size() == 2; }));
    // Items at a later time reach the open stream.
    ASSERT_TRUE(test::waitUntil([&] { return daemon.openStreams() == 1; }));
    const Utxo big = output(12, 8'400'000'000'000'000ull, '3');
    daemon.feedUtxo(big);
    ASSERT_TRUE(test::waitUntil([&] { return got.size() == 3; }));
    EXPECT_FALSE(end);
    daemon.endStreams(grpc::Status(grpc::StatusCode::DATA_LOSS, "reorg below the scan height"));
    ASSERT_TRUE(test::waitUntil([&] { return end.has_value(); }));

    EXPECT_EQ(got[0].output_id(), std::string(64, '1'));
    EXPECT_EQ(got[1].height(), 11);
    EXPECT_EQ(got[2].SerializeAsString(), big.SerializeAsString());
    EXPECT_EQ(end->first, int(grpc::StatusCode::DATA_LOSS));
    EXPECT_EQ(end->second, QStringLiteral("reorg below the scan height"));
    EXPECT_TRUE(stream->isFinished());
    const auto asked = daemon.requestsOf<UtxosRequest>(MwebMethod::Utxos);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].from_height(), 10);
    EXPECT_EQ(asked[0].scan_secret(), ask.scan_secret());
    // No deadline worth the name: the stream is meant to stay open.
    EXPECT_GT(daemon.requests(MwebMethod::Utxos)[0].deadline - std::chrono::system_clock::now(),
              std::chrono::hours(24 * 365 * 100));
}

TEST_F(MwebClientScripted, ACancelledStreamEndsAtTheDaemonAndDeliversNothingMore) {
    std::unique_ptr<MwebUtxoStream> stream = runTask(QvMweb::utxos(UtxosRequest{}));
    ASSERT_TRUE(stream);
    int received = 0;
    std::optional<int> code;
    QObject::connect(stream.get(), &MwebUtxoStream::received, [&received] { ++received; });
    QObject::connect(stream.get(), &MwebUtxoStream::finished, [&code](int c, const QString&) { code = c; });
    ASSERT_TRUE(test::waitUntil([&] { return daemon.openStreams() == 1; }));
    stream->cancel();
    daemon.feedUtxo(output(20, 1, '4'));
    ASSERT_TRUE(test::waitUntil([&] { return code.has_value(); }));
    EXPECT_EQ(*code, int(grpc::StatusCode::CANCELLED));
    ASSERT_TRUE(test::waitUntil([&] { return daemon.openStreams() == 0; }));
    settle();
    EXPECT_EQ(received, 0);

    // A stream that cannot be opened is none, and the console says why.
    runTask(QvMweb::stop());
    daemon.setStanding(MwebMethod::Status, MwebAnswer::of(chainStatus(0, 0)));
    EXPECT_FALSE(onClock(QvMweb::utxos(UtxosRequest{})));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error getting utxos: Failed to connect after 3 attempts")));
}

TEST_F(MwebClientScripted, ADaemonThatGoesAwayIsReplacedByTheNextOperationWithoutAFailedAttempt) {
    runTask(QvMweb::status());
    ASSERT_TRUE(daemon.running());
    daemon.dropService();
    ASSERT_TRUE(test::waitUntil([&] {
        clock.advance(1s);
        return lines.contains(QStringLiteral("Channel is shutting down!"));
    }));
    EXPECT_EQ(daemon.stops(), 0);

    SpentResponse none;
    EXPECT_EQ(runTask(QvMweb::spent(SpentRequest{})).SerializeAsString(), none.SerializeAsString());
    EXPECT_TRUE(lines.filter(QStringLiteral("failed")).isEmpty()) << lines.join('|').toStdString();
    EXPECT_EQ(daemon.starts(), 2);
    // The library stopped the daemon it still held before starting the new one.
    EXPECT_EQ(daemon.stops(), 1);
    EXPECT_EQ(daemon.requests(MwebMethod::Spent).at(0).daemon, 2);
    EXPECT_EQ(lines.filter(QStringLiteral("Channel is shutting down!")).size(), 1);
}

} // namespace
} // namespace qv
