// Export of a 200 MiB application directory and import of 10, 50 and 200 MiB ones, each timed in the
// same iteration as a baseline on the same bytes. The export's baseline is the bare primitives it cannot
// do without, on bytes in memory: deflate at level 9, SHA-512 of the archive and of every chunk, and one
// container per 24 MiB chunk (its 120,000-iteration derivation, XChaCha20-Poly1305 and checksum); target
// within 1.3 times. The import's baseline is what it cannot do faster than: the chunks' key derivations
// run in parallel on as many threads as the import uses, plus one raw read of the backup file. Its ratio
// is what decrypting, checking, inflating and writing the files add on top, with no target of its own.
// Every file access is the operation's own; the peak memory growth stays under four chunks. The
// directory lies in TMPDIR: on a busy disk the import's writes (the decrypted archive, then the restored
// files) weigh most.
//
// Counters: "seconds" and "baseline" (per iteration), "ratio" (their quotient), "peak_chunks" (the
// growth of the peak resident size during the operation, in chunks).

#include "core_services/qova_backup.h"
#include "lifecycle/backup/backup_file.h"

#include <atomic_file/atomic_file.h>
#include <qvcommon/hash.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qv::backup;
using Clock = std::chrono::steady_clock;

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kWalletsPer200MiB = 150;
constexpr qint64 kWalletFile = kMiB;        // encrypted wallet files: incompressible
constexpr qint64 kWalletRecord = 64 * 1024; // their text records
constexpr qint64 kLargest = 200 * kMiB;
const QString kPassword = QStringLiteral("a backup password of the installation");
const QString kAppName = QStringLiteral("Corvane Wallet");

qvcommon::ByteView viewOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

// Deterministic filler: random bytes, or text rows of the kind a database and JSON records hold.
class Filler {
public:
    QByteArray random(qint64 size) {
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            out[qsizetype(i)] = char(next() >> 56);
        return out;
    }
    QByteArray text(qint64 size) {
        QByteArray out;
        out.reserve(qsizetype(size + 128));
        while (out.size() < size)
            out += QByteArrayLiteral("{\"id\":") + QByteArray::number(qulonglong(next() % 100000)) +
                   QByteArrayLiteral(",\"txid\":\"") + QByteArray::number(qulonglong(next()), 16) +
                   QByteArrayLiteral("\",\"amount\":") + QByteArray::number(qulonglong(next() % 100000000)) +
                   QByteArrayLiteral(",\"note\":\"payment received\"}\n");
        out.truncate(qsizetype(size));
        return out;
    }

private:
    std::uint64_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    std::uint64_t m_state = 0x9e3779b97f4a7c15ULL;
};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Wallets in proportion to the size, the database the rest.
struct Installation {
    explicit Installation(qint64 total) {
        if (!root.isValid())
            throw std::runtime_error("no temporary folder");
        appDir = root.path() + QStringLiteral("/app");
        Filler filler;
        qint64 written = 0;
        const int wallets = int(kWalletsPer200MiB * total / kLargest);
        for (int i = 0; i < wallets; ++i) {
            const QString dir = appDir + QStringLiteral("/wallets/bitcoin/Wallet %1").arg(i);
            qvfile::makePrivateDirectory(dir);
            writeFile(dir + QStringLiteral("/Wallet %1").arg(i), filler.random(kWalletFile));
            writeFile(dir + QStringLiteral("/Wallet %1.json").arg(i), filler.text(kWalletRecord));
            written += kWalletFile + kWalletRecord;
        }
        writeFile(appDir + QStringLiteral("/qova.db"), filler.text(total - written));
        dumps.preferences = filler.text(4096);
        dumps.keychain = filler.random(8192);
        dumps.transactionDescriptions = filler.text(4096);
        for (QDirIterator it(appDir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            contents.push_back(readAll(it.next()));
    }
    QTemporaryDir root;
    QString appDir;
    BackupDumps dumps;
    // The files' bytes, for primitives that touch no file.
    std::vector<QByteArray> contents;
};

Installation& installation(qint64 total) {
    static std::map<qint64, std::unique_ptr<Installation>> made;
    auto& instance = made[total];
    if (!instance)
        instance = std::make_unique<Installation>(total);
    return *instance;
}

qint64 statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::string(field).size()));
    }
    return -1;
}

// Growth of the peak resident size over `work`, in bytes.
template <class F> qint64 peakGrowth(F work) {
    // Freed heap goes back first, so that the work cannot hide its growth in it.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from the current size
    const qint64 before = statusKiB("VmRSS:");
    work();
    return (statusKiB("VmHWM:") - before) * 1024;
}

template <class F> double seconds(F work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The chunk pipeline both directions share: digests and one container per chunk.
struct Chunker {
    void seal(const QByteArray& chunk) {
        whole.update(viewOf(chunk));
        const qvcommon::Bytes sealed = qv::qova_backup::encrypt(kPassword, viewOf(chunk));
        benchmark::DoNotOptimize(qvcommon::sha512(sealed));
        benchmark::DoNotOptimize(qvcommon::sha512(viewOf(chunk)));
        sealedChunks.push_back(
            QByteArray(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size())));
    }
    qvcommon::Sha512Stream whole;
    std::vector<QByteArray> sealedChunks;
};

// Every file deflated at level 9 into one stream, cut into chunks that are sealed as they fill.
std::vector<QByteArray> exportPrimitives(const std::vector<QByteArray>& files) {
    Chunker chunker;
    QByteArray pending;
    std::vector<unsigned char> out(4 * kMiB);
    for (const QByteArray& plain : files) {
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflate");
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
        z.avail_in = uInt(plain.size());
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            rc = deflate(&z, Z_FINISH);
            pending.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
            while (pending.size() >= kChunkSize) {
                chunker.seal(pending.first(qsizetype(kChunkSize)));
                pending.remove(0, qsizetype(kChunkSize));
            }
        }
        deflateEnd(&z);
    }
    if (!pending.isEmpty())
        chunker.seal(pending);
    benchmark::DoNotOptimize(chunker.whole.finish());
    return std::move(chunker.sealedChunks);
}

// The import's floor: every chunk's key derived on as many threads as the import takes (one per
// processor, at most one per chunk), then the backup file read once as it lies.
void importBaseline(const std::vector<QByteArray>& sealedChunks, const QString& backup) {
    const std::size_t threads =
        std::min<std::size_t>(sealedChunks.size(), std::size_t(std::max(1, QThread::idealThreadCount())));
    std::atomic<std::size_t> next = 0;
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < sealedChunks.size(); i = next++)
                benchmark::DoNotOptimize(qv::qova_backup::prepareKey(kPassword, viewOf(sealedChunks[i])));
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    QFile file(backup);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + backup.toStdString());
    QByteArray buffer(qsizetype(4 * kMiB), Qt::Uninitialized);
    while (file.read(buffer.data(), buffer.size()) > 0)
        benchmark::DoNotOptimize(buffer.data());
}

void report(benchmark::State& state, double total, double baseline, qint64 peak) {
    const double n = double(state.iterations());
    state.counters["seconds"] = total / n;
    state.counters["baseline"] = baseline / n;
    state.counters["ratio"] = total / baseline;
    state.counters["peak_chunks"] = double(peak) / double(kChunkSize);
}

void BM_Export(benchmark::State& state) {
    Installation& app = installation(kLargest);
    double total = 0;
    double primitives = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        primitives += seconds([&] { benchmark::DoNotOptimize(exportPrimitives(app.contents)); });
        double once = 0;
        peak = std::max(peak, peakGrowth([&] {
                            once = seconds([&] {
                                benchmark::DoNotOptimize(exportBackupFileV3(
                                    app.appDir, kPassword, app.dumps, kAppName, QStringLiteral("1.0.0")));
                            });
                        }));
        total += once;
        state.SetIterationTime(once);
    }
    report(state, total, primitives, peak);
}
BENCHMARK(BM_Export)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

void BM_Import(benchmark::State& state) {
    Installation& app = installation(state.range(0) * kMiB);
    const QString backup = app.root.path() + QStringLiteral("/backup.zip");
    const QString staging = app.root.path() + QStringLiteral("/staging");
    QFile::remove(backup);
    if (!QFile::copy(exportBackupFileV3(app.appDir, kPassword, app.dumps, kAppName, QStringLiteral("1.0.0")),
                     backup)) {
        state.SkipWithError("no backup to import");
        return;
    }
    const std::vector<QByteArray> sealed = exportPrimitives(app.contents);
    double total = 0;
    double baseline = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        baseline += seconds([&] { importBaseline(sealed, backup); });
        double once = 0;
        peak = std::max(peak, peakGrowth([&] {
                            once = seconds(
                                [&] { importBackupFile(backup, kPassword, true, kAppName, staging); });
                        }));
        total += once;
        state.SetIterationTime(once);
        qvfile::removeTree(staging);
    }
    report(state, total, baseline, peak);
}
BENCHMARK(BM_Import)
    ->ArgName("MiB")
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->Unit(benchmark::kSecond)
    ->UseManualTime()
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
