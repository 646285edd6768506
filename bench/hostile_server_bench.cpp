// The engine against lying Electrum servers. Each server is the fake's runner, a program of its own, so
// that the window's thread carries only the wallet's work.
// - The longest gap of a 1 ms timer on the window's thread while a sync against each lying mode runs,
//   with the number of gaps longer than a frame (16 ms), beside the same for an honest server and the
//   longest gap of the same timer over 200 ms of an idle loop (what the machine's load alone makes).
// - One address with a history of 200,000 entries, past what the wallet keeps: the peak of the process's
//   resident memory above where it was before the sync, as a ratio to the size of the decoded entries
//   (a 32-byte id and an 8-byte height each), and what stays once the sync failed.

#include "bench_engine_wallet.h"
#include "bench_event_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <optional>

namespace {

using namespace qv;
using bench::finish;
using bench::spinUntil;

// The runner on a port the system picks, in the mode given (none: honest, an empty chain).
class Runner {
public:
    explicit Runner(const QString& mode) {
        QStringList arguments{QStringLiteral("0")};
        if (!mode.isEmpty())
            arguments << mode;
        // Its request log is read and dropped, so that a full pipe never stops it.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += m_process.readAllStandardOutput();
            static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
            if (const auto match = listening.match(QString::fromLatin1(m_output)); match.hasMatch() && !port)
                port = quint16(match.captured(1).toUInt());
            if (port)
                m_output.clear();
        });
        m_process.start(QStringLiteral(QV_FAKE_ELECTRUM_RUNNER), arguments);
        spinUntil([&] { return port != 0 || m_process.state() == QProcess::NotRunning; }, 20'000);
    }
    ~Runner() {
        m_process.kill();
        m_process.waitForFinished(10'000);
    }
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    quint16 port = 0;

private:
    QProcess m_process;
    QByteArray m_output;
};

// The gaps between the ticks of a 1 ms timer on this thread.
class GapMeter {
public:
    GapMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double gap = double(now - m_last) / 1e6;
            m_last = now;
            longestMs = std::max(longestMs, gap);
            if (gap > 16.0)
                ++overFrame;
        });
        m_clock.start();
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }
    double longestMs = 0;
    int overFrame = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

void BM_SyncAgainstALyingServer(benchmark::State& state) {
    static const char* const modes[] = {"", "all-used", "junk", "wrong-types", "invalid-json"};
    const QString mode = QString::fromLatin1(modes[state.range(0)]);
    state.SetLabel(mode.isEmpty() ? "honest, empty chain" : mode.toStdString());
    double longest = 0;
    double idleLongest = 0;
    double overFrame = 0;
    double syncMs = 0;
    for (auto _ : state) {
        Runner runner(mode);
        if (!runner.port) {
            state.SkipWithError("the server did not start");
            return;
        }
        bench::Environment env;
        bench::EngineWallet engine(env);
        if (!engine.connect(runner.port)) {
            state.SkipWithError("cannot connect to the local server");
            return;
        }
        // What this machine's load alone does to the timer, for as long as the sync will take.
        {
            GapMeter quiet;
            QElapsedTimer idle;
            idle.start();
            spinUntil([&] { return idle.elapsed() >= 200; });
            idleLongest = std::max(idleLongest, quiet.longestMs);
        }
        QElapsedTimer clock;
        clock.start();
        std::optional<GapMeter> gaps;
        gaps.emplace();
        if (!finish(engine.wallet->startSync(), 120'000)) {
            state.SkipWithError("the sync did not end");
            return;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        syncMs += ms;
        longest = std::max(longest, gaps->longestMs);
        overFrame += gaps->overFrame;
        if (!mode.isEmpty() && isSyncStatus<SyncedSyncStatus>(engine.wallet->syncStatus.get())) {
            state.SkipWithError("a lying server's sync was reported as synced");
            return;
        }
    }
    const double n = double(state.iterations());
    state.counters["sync_ms"] = syncMs / n;
    state.counters["longest_gap_ms"] = longest;
    state.counters["idle_longest_gap_ms"] = idleLongest;
    state.counters["gaps_over_16ms"] = overFrame / n;
}
BENCHMARK(BM_SyncAgainstALyingServer)
    ->ArgName("mode")
    ->DenseRange(0, 4)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// In bytes; from the kernel's own account of this process.
qint64 statusField(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Resets the peak the kernel keeps (VmHWM) to the present size.
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

void BM_HugeHistoryMemory(benchmark::State& state) {
    const int entries = int(state.range(0));
    const double decoded = double(entries) * 40.0;
    double peakAbove = 0;
    double kept = 0;
    for (auto _ : state) {
        bench::Environment env;
        bench::EngineWallet engine(env);
        AddressRecordPtr first;
        for (const auto& r : engine.book->allAddresses())
            if (r->type == BitcoinAddressType::p2wpkh && !r->isHidden && r->index == 0 &&
                r->accountIndex == 0)
                first = r;
        if (!first) {
            state.SkipWithError("no first receive address");
            return;
        }
        Runner runner(QStringLiteral("huge-history=%1:%2")
                          .arg(entries)
                          .arg(first->getScriptHash(btc::bitcoinMainnet())));
        if (!runner.port || !engine.connect(runner.port)) {
            state.SkipWithError("cannot connect to the local server");
            return;
        }
        malloc_trim(0);
        const qint64 before = statusField("VmRSS:");
        if (before < 0 || !resetPeak()) {
            state.SkipWithError("the kernel does not report this process's memory");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        if (!finish(engine.wallet->startSync(), 300'000)) {
            state.SkipWithError("the sync did not end");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (isSyncStatus<SyncedSyncStatus>(engine.wallet->syncStatus.get())) {
            state.SkipWithError("a history past the limit was taken in");
            return;
        }
        const qint64 peak = statusField("VmHWM:");
        malloc_trim(0);
        const qint64 after = statusField("VmRSS:");
        peakAbove += double(peak - before);
        kept += double(after - before);
    }
    const double n = double(state.iterations());
    state.counters["decoded_MB"] = decoded / 1e6;
    state.counters["peak_above_start_MB"] = peakAbove / n / 1e6;
    state.counters["peak/decoded"] = peakAbove / n / decoded;
    state.counters["kept_after_MB"] = kept / n / 1e6;
}
BENCHMARK(BM_HugeHistoryMemory)
    ->ArgName("entries")
    ->Arg(200'000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
