// The Bitcoin-family engine's heavy moments.
// - A first synchronisation against the scripted Electrum server: 10,000 history entries over 500
//   receive addresses (and 100,000 over 5,000), each transaction with its parent served for the fee.
//   In batch mode the time to Synced and to an empty detail queue is set against a bare client that
//   sends the same lines the engine sent (one after another, and all at once); in both modes the
//   history file's bytes written are set against its final size, and the drain's time per entry is
//   given. The time to drained per entry, and the thread's processor time per entry, of 100,000
//   entries are set against those of 10,000 (discovery resolves most transactions as it proves use,
//   so the queue left to drain after Synced is small).
// - Saving the wallet file of 5,000 address records, set against encrypting and writing its text.

#include "address_book_test_support.h"
#include "bench_engine_wallet.h"
#include "bench_event_loop.h"
#include "core/wallet_directories.h"
#include "core_services/xchacha20_file_utils.h"
#include "electrum/fake_electrum_server.h"
#include "test_electrum_wallet.h"
#include "thread_cpu_time.h"

#include "qvcommon/encoding.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <boxstore/box.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

namespace {

using qvcommon::Bytes;
using namespace qv;
using bench::finish;
using bench::spinUntil;
using qv::test::threadCpuMs;

// QV_BENCH_ADDRESSES sets a smaller wallet for a quick look (in place of the 500 addresses).
const int kAddresses = qEnvironmentVariableIsSet("QV_BENCH_ADDRESSES")
                           ? qEnvironmentVariableIntValue("QV_BENCH_ADDRESSES")
                           : 500;
constexpr int kPerAddress = 20;
constexpr int kOutputsPerParent = 100;

// Above every block the history names (one block per 20 payments).
int tipFor(int addresses) {
    return std::max(1000, addresses * kPerAddress / 20 + 1);
}

// 20 payments to each of the first `addresses` p2wpkh receive addresses of account 0.
void script(test::FakeElectrumServer& server, int addresses) {
    const auto& network = btc::bitcoinMainnet();
    const int tip = tipFor(addresses);
    const HdNode branch = test::accountNode(BitcoinAddressType::p2wpkh, 0, network).derive(0);
    std::vector<btc::Transaction> parents(std::size_t(addresses * kPerAddress / kOutputsPerParent));
    for (std::size_t p = 0; p < parents.size(); ++p) {
        // Beyond 255 parents the high byte keeps them apart; below, the bytes are as they always were.
        Bytes prevTxid(32, std::uint8_t(p + 1));
        prevTxid[1] ^= std::uint8_t((p + 1) >> 8);
        parents[p].inputs.push_back({prevTxid, 0, Bytes{0x51}, 0xFFFFFFFFu, {}});
        for (int o = 0; o < kOutputsPerParent; ++o)
            parents[p].outputs.push_back({100000, Bytes{0x00,
                                                        0x14,
                                                        std::uint8_t(p),
                                                        std::uint8_t(o),
                                                        std::uint8_t(3 + (p >> 8)),
                                                        4,
                                                        5,
                                                        6,
                                                        7,
                                                        8,
                                                        9,
                                                        10,
                                                        11,
                                                        12,
                                                        13,
                                                        14,
                                                        15,
                                                        16,
                                                        17,
                                                        18,
                                                        19,
                                                        20}});
        const QString hex = QString::fromStdString(qvcommon::toHex(parents[p].serialize()));
        server.addTransaction(QString::fromStdString(parents[p].txidHex()), hex,
                              QJsonObject{{"hex", hex}, {"time", 1600000000}, {"confirmations", tip}});
    }
    int k = 0;
    for (int a = 0; a < addresses; ++a) {
        const QString address = generateP2WPKHAddress(branch, a, network);
        const Bytes outputScript = btc::outputScriptOfAddress(address.toStdString(), network);
        const QString scriptHash = QString::fromStdString(btc::electrumScriptHash(outputScript));
        QJsonArray history;
        QJsonArray unspent;
        qint64 balance = 0;
        for (int i = 0; i < kPerAddress; ++i, ++k) {
            const auto& parent = parents[std::size_t(k / kOutputsPerParent)];
            const auto parentId = parent.txid();
            btc::Transaction tx;
            tx.inputs.push_back({Bytes(parentId.begin(), parentId.end()),
                                 std::uint32_t(k % kOutputsPerParent),
                                 Bytes{0x51},
                                 0xFFFFFFFEu,
                                 {}});
            tx.outputs.push_back({std::uint64_t(90000 + k), outputScript});
            const int height = 1 + k / 20;
            const QString txid = QString::fromStdString(tx.txidHex());
            const QString hex = QString::fromStdString(qvcommon::toHex(tx.serialize()));
            server.addTransaction(txid, hex,
                                  QJsonObject{{"hex", hex},
                                              {"time", 1600000000 + height * 600},
                                              {"confirmations", tip - height + 1}});
            history.append(QJsonObject{{"tx_hash", txid}, {"height", height}});
            unspent.append(
                QJsonObject{{"tx_hash", txid}, {"tx_pos", 0}, {"value", 90000 + k}, {"height", height}});
            balance += 90000 + k;
        }
        server.setHistory(scriptHash, history);
        server.setUnspent(scriptHash, unspent);
        server.setBalance(scriptHash, balance, 0);
    }
    server.setTip(tip, QStringLiteral("00"));
}

struct Run {
    double syncedMs = 0; // the status turned Synced
    double runMs = 0;    // the run ended (fee rates and the start of the background queue included)
    double drainedMs = 0;
    double drainedCpuMs = 0;
    qint64 historyWritten = 0;
    qint64 historyFinal = 0;
    std::size_t transactions = 0;
    QList<QByteArray> lines;
};

QCoro::Task<> startSync(test::TestElectrumWallet& wallet, bool& done) {
    co_await wallet.startSync();
    done = true;
}
QCoro::Task<> drain(test::TestElectrumWallet& wallet, bool& done) {
    co_await wallet.resolveQueuedTransactionDetails();
    done = true;
}
using bench::Environment;

std::optional<Run> syncOnce(bool batches, int addresses, benchmark::State& state) {
    Environment env;
    test::FakeElectrumServer server;
    server.batchesSupported = batches;
    script(server, addresses);
    bench::EngineWallet engine(env);
    auto& wallet = engine.wallet;
    const auto& files = engine.files;

    std::optional<Run> run;
    if (!engine.connect(server.port())) {
        state.SkipWithError("cannot connect to the local server");
    } else {
        bool synced = false;
        bool drained = false;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        startSync(*wallet, synced);
        std::optional<double> syncedAt;
        const bool ended = spinUntil([&] {
            if (!syncedAt && isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
                syncedAt = double(clock.nsecsElapsed()) / 1e6;
            return synced;
        });
        if (!ended || !syncedAt) {
            state.SkipWithError("the run did not end");
        } else {
            Run r;
            r.syncedMs = *syncedAt;
            r.runMs = double(clock.nsecsElapsed()) / 1e6;
            drain(*wallet, drained);
            if (!spinUntil([&] { return drained && wallet->missingHistoryQueue().empty(); })) {
                state.SkipWithError("the queue did not drain");
            } else {
                r.drainedMs = double(clock.nsecsElapsed()) / 1e6;
                r.drainedCpuMs = threadCpuMs() - cpuStart;
                r.transactions = wallet->history().transactions.size();
                for (const auto& [path, written] : files->bytesWritten) {
                    if (path.endsWith(QLatin1String("transactions.json"))) {
                        r.historyWritten = written;
                        r.historyFinal = files->files[path].second.size();
                    }
                }
                r.lines = server.lines;
                run = std::move(r);
            }
        }
    }
    return run;
}

// Sends the lines to a fresh server with the same chain: one after another, each after the reply to
// the one before, or all at once. The time until every reply arrived and the processor time spent, in
// milliseconds.
struct Replay {
    double ms = 0;
    double cpuMs = 0;
};
std::optional<Replay> replay(const QList<QByteArray>& lines, int addresses, bool pipelined) {
    test::FakeElectrumServer server;
    script(server, addresses);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.port());
    if (!spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10'000))
        return std::nullopt;
    QByteArray buffer;
    int replies = 0;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        buffer += socket.readAll();
        qsizetype end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (doc.isArray() || (doc.isObject() && !doc.object().contains(QStringLiteral("method"))))
                ++replies;
        }
    });
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuMs();
    int sent = 0;
    for (const QByteArray& line : lines) {
        socket.write(line + '\n');
        ++sent;
        if (!pipelined && !spinUntil([&] { return replies >= sent; }, 60'000))
            return std::nullopt;
    }
    if (!spinUntil([&] { return replies >= sent; }, 60'000))
        return std::nullopt;
    return Replay{double(clock.nsecsElapsed()) / 1e6, threadCpuMs() - cpuStart};
}

// Time and thread processor time to drained per entry in batch mode, by the number of addresses.
std::map<int, std::pair<double, double>>& perEntry() {
    static std::map<int, std::pair<double, double>> figures;
    return figures;
}

// Every figure is the mean over the iterations, a ratio that of the means: one run on a shared
// machine moves by a third.
void BM_FirstSync(benchmark::State& state) {
    const bool batches = state.range(0) == 1;
    const int addresses = state.range(1) == 500 ? kAddresses : int(state.range(1));
    const double entries = double(addresses * kPerAddress);
    Run sum;
    double bare = 0;
    double barePipelined = 0;
    double bareCpu = 0;
    for (auto _ : state) {
        const auto run = syncOnce(batches, addresses, state);
        if (!run)
            return;
        if (run->transactions != std::size_t(addresses * kPerAddress)) {
            state.SkipWithError("not every transaction was found");
            return;
        }
        state.SetIterationTime(run->drainedMs / 1000.0);
        sum.syncedMs += run->syncedMs;
        sum.drainedMs += run->drainedMs;
        sum.drainedCpuMs += run->drainedCpuMs;
        sum.runMs += run->runMs;
        state.counters["history_written/final"] = double(run->historyWritten) / double(run->historyFinal);
        state.counters["history_final_kB"] = double(run->historyFinal) / 1000.0;
        state.counters["lines"] = double(run->lines.size());
        if (!batches)
            continue;
        const auto oneByOne = replay(run->lines, addresses, false);
        const auto atOnce = replay(run->lines, addresses, true);
        if (!oneByOne || !atOnce) {
            state.SkipWithError("the bare client's replay failed");
            return;
        }
        bare += oneByOne->ms;
        barePipelined += atOnce->ms;
        bareCpu += oneByOne->cpuMs;
    }
    const double n = double(state.iterations());
    state.counters["synced_ms"] = sum.syncedMs / n;
    state.counters["drained_ms"] = sum.drainedMs / n;
    state.counters["run_ms"] = sum.runMs / n;
    // The detail drain: from the end of the run to an empty queue, and all of it to drained, per entry.
    state.counters["drain_us/entry"] = (sum.drainedMs - sum.runMs) * 1000.0 / n / entries;
    state.counters["drained_us/entry"] = sum.drainedMs * 1000.0 / n / entries;
    // The thread's processor time (the engine and the in-process server alike): on a loaded machine the
    // time also holds the turns the thread waited for a core.
    state.counters["drained_cpu_us/entry"] = sum.drainedCpuMs * 1000.0 / n / entries;
    if (batches)
        perEntry()[addresses] = {sum.drainedMs / n / entries, sum.drainedCpuMs / n / entries};
    if (!batches)
        return;
    state.counters["bare_ms"] = bare / n;
    state.counters["bare_pipelined_ms"] = barePipelined / n;
    state.counters["synced/bare"] = sum.syncedMs / bare;
    state.counters["drained/bare"] = sum.drainedMs / bare;
    state.counters["drained/bare_cpu"] = sum.drainedCpuMs / bareCpu;
}
BENCHMARK(BM_FirstSync)
    ->ArgNames({"batch", "addresses"})
    ->Args({1, 500})
    ->Args({0, 500})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSync)
    ->ArgNames({"batch", "addresses"})
    ->Args({1, 5000})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

constexpr int kRecords = 5000;

// A wallet file of 5,000 receive and change records, saved through the real encrypted files: the
// whole save against encrypting and writing the same text to another file.
void BM_WalletFileSave(benchmark::State& state) {
    Environment env;
    const auto& network = btc::bitcoinMainnet();
    auto info = WalletInfo::external(QStringLiteral("bench"), QStringLiteral("bench"), WalletType::bitcoin,
                                     false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    info->id = WalletBase::idFor(info->name, WalletType::bitcoin);
    info->save();
    ElectrumWalletParams p;
    p.walletInfo = info;
    p.derivationInfo = std::make_shared<DerivationInfo>();
    p.derivationInfo->derivationType = DerivationType::bip39;
    p.password = QStringLiteral("a generated wallet password");
    p.network = &network;
    p.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
    auto files = encryptionFileUtilsFor(false);
    p.encryptionFileUtils = files;
    qvbox::BoxStore::setWarningHandler([](const std::string&) {});
    auto boxes = std::make_unique<qvbox::BoxStore>(env.dir.filePath("boxes").toStdString());
    boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
    p.unspentCoinsInfo = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
    auto wallet = std::make_unique<test::TestElectrumWallet>(std::move(p));
    auto params = wallet->addressBookParams();
    const HdNode account = test::accountNode(BitcoinAddressType::p2wpkh, 0, network);
    for (int i = 0; i < kRecords; ++i) {
        const bool change = i % 2 == 1;
        BitcoinAddressRecord::Options o;
        o.isHidden = change;
        o.isUsed = i % 3 == 0;
        o.txCount = i % 7;
        o.balance = i * 1000;
        params.initialAddresses.push_back(std::make_shared<BitcoinAddressRecord>(
            generateP2WPKHAddress(account.derive(change ? 1 : 0), i / 2, network), i / 2, &network,
            BitcoinAddressType::p2wpkh, o));
    }
    auto book = std::make_shared<BitcoinWalletAddresses>(std::move(params));
    wallet->setWalletAddresses(book);
    if (!finish(wallet->save())) { // the first save writes the keys files too
        state.SkipWithError("the first save did not end");
        return;
    }
    const QString text = wallet->toJSON();
    const QString other = env.dir.filePath(QStringLiteral("plain_write"));
    double saveSeconds = 0;
    double writeSeconds = 0;
    double textSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!finish(wallet->save())) {
            state.SkipWithError("the save did not end");
            return;
        }
        const double save = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        benchmark::DoNotOptimize(wallet->toJSON());
        textSeconds += double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        if (!finish(files->write(other, QStringLiteral("a generated wallet password"), text))) {
            state.SkipWithError("the write did not end");
            return;
        }
        const double write = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(save);
        saveSeconds += save;
        writeSeconds += write;
    }
    state.counters["file_kB"] = double(text.toUtf8().size()) / 1000.0;
    state.counters["save_ms"] = saveSeconds * 1000.0 / double(state.iterations());
    state.counters["encrypt_write_ms"] = writeSeconds * 1000.0 / double(state.iterations());
    state.counters["text_ms"] = textSeconds * 1000.0 / double(state.iterations());
    state.counters["save/encrypt_write"] = saveSeconds / writeSeconds;
    finish(wallet->close(false), 10'000);
}
BENCHMARK(BM_WalletFileSave)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& entries = perEntry();
    if (entries.contains(kAddresses) && entries.contains(5000) && kAddresses != 5000) {
        const auto [small, smallCpu] = entries.at(kAddresses);
        const auto [large, largeCpu] = entries.at(5000);
        std::printf("to drained per entry, 100,000 entries against %d: %.2f (time), %.2f (thread processor "
                    "time); target <= 1.1\n",
                    kAddresses * kPerAddress, large / small, largeCpu / smallCpu);
    }
    return 0;
}
