// A Litecoin wallet with MWEB on, 5,000 MWEB outputs in its box, 2,000 history entries and its 1,021
// MWEB address records, on the scripted Electrum server and a scripted MWEB daemon: its balance update
// against one pass that reads the same box and sums it (target: within 3x), a status tick that finds
// nothing new, and the broadcast of an own MWEB send with its bookkeeping.

#include "core/app_database.h"
#include "core/mweb_utxo.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_info.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "bench_event_loop.h"
#include "electrum/fake_electrum_server.h"
#include "loopback_node.h"
#include "test_electrum_wallet.h"

#include <boxstore/box.h>
#include <qvcommon/bip39.h>
#include <qvreactive/scheduler.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

using namespace qv;
using namespace std::chrono_literals;

constexpr int kTip = 2'600'000;
constexpr int kOutputs = 5'000;
constexpr int kEntries = 2'000;

std::map<std::string, double>& nanosPerRun() {
    static std::map<std::string, double> runs;
    return runs;
}

std::string idOf(int n) {
    std::string id = std::to_string(n);
    return std::string(64 - id.size(), '0') + id;
}

// A daemon that is caught up, reports nothing spent and takes every broadcast.
class QuietDaemon : public MwebSyncClient {
public:
    class Open : public MwebUtxoSubscription {
    public:
        QCoro::Task<void> cancel() override { co_return; }
    };
    QCoro::Task<StatusResponse> status() override {
        StatusResponse s;
        s.set_block_header_height(kTip);
        s.set_mweb_header_height(kTip);
        s.set_mweb_utxos_height(kTip);
        s.set_block_time(1700000000);
        co_return s;
    }
    QCoro::Task<SpentResponse> spent(SpentRequest) override { co_return SpentResponse(); }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<std::shared_ptr<MwebUtxoSubscription>> utxos(UtxosRequest, MwebUtxoHandlers) override {
        co_return std::make_shared<Open>();
    }
    QCoro::Task<BroadcastResponse> broadcast(BroadcastRequest) override {
        BroadcastResponse r;
        r.set_txid(idOf(++broadcasts));
        co_return r;
    }
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    int broadcasts = 0;
};

struct Setup {
    Setup() {
        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_shared<qvbox::BoxStore>(dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        boxes->registerAdapter(std::make_shared<MwebUtxoAdapter>());
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        server.setTip(kTip, QStringLiteral("00"));
        LitecoinWalletParams p;
        p.engine.seedBytes =
            qvcommon::bip39::toSeed("abandon abandon abandon abandon abandon abandon abandon "
                                    "abandon abandon abandon abandon about");
        p.engine.alwaysScan = true;
        p.engine.walletInfo =
            WalletInfo::external(QStringLiteral("bench"), QStringLiteral("bench"), WalletType::litecoin,
                                 false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        p.engine.derivationInfo = p.engine.walletInfo->getDerivationInfo();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/2'/0'");
        p.engine.password = QStringLiteral("pw");
        p.engine.encryptionFileUtils = std::make_shared<test::MemoryFiles>();
        p.engine.unspentCoinsInfo = coins;
        p.boxStore = boxes;
        p.mwebClient = daemon;
        wallet = std::make_shared<LitecoinWallet>(std::move(p));
        wallet->useScheduler(clock);
        bench::result([](LitecoinWallet& w, quint16 port) -> QCoro::Task<bool> {
            co_await w.init();
            co_await w.connectToNode(std::make_shared<Node>(test::loopbackNode(port, WalletType::litecoin)));
            co_await w.startSync();
            co_return true;
        }(*wallet, server.port()));
        tick();

        const auto& addresses = wallet->litecoinAddresses().mwebAddrs();
        std::vector<std::pair<qvbox::Key, qvbox::Value>> outputs;
        for (int i = 0; i < kOutputs; ++i) {
            MwebUtxo u;
            u.height = i % 7 == 0 ? 0 : kTip - 10 - i % 100;
            u.value = 1000 + i;
            u.address = addresses.at(std::size_t(1 + i % (addresses.size() - 1)));
            u.outputId = QString::fromStdString(idOf(i + 1));
            u.blockTime = 1700000000;
            u.spent = i % 11 == 0;
            outputs.emplace_back(idOf(i + 1), qvbox::Value::object(u));
        }
        wallet->mwebUtxosBox()->putAll(outputs);
        std::vector<std::shared_ptr<TransactionInfo>> entries;
        for (int i = 0; i < kEntries; ++i) {
            ElectrumTransactionInfo::Options o;
            o.height = kTip - 20;
            o.inputAddresses = QStringList();
            o.outputAddresses = QStringList{QString::fromStdString(idOf(i + 1)),
                                            addresses.at(std::size_t(1 + i % (addresses.size() - 1)))};
            entries.push_back(std::make_shared<ElectrumTransactionInfo>(
                WalletType::litecoin, QString::fromStdString(idOf(i + 1)),
                Money(1000 + i, wallet->currency()), Money(0, wallet->currency()),
                TransactionDirection::incoming, false, QDateTime::currentDateTimeUtc(), 21, o));
        }
        wallet->history().addMany(entries);
        // The first update records the new coins; the measured ones find them.
        bench::result(wallet->fetchBalances());
    }
    ~Setup() {
        bench::result([](LitecoinWallet& w) -> QCoro::Task<bool> {
            co_await w.close(false);
            co_return true;
        }(*wallet));
    }
    void tick() {
        const int before = wallet->mwebTicksRun();
        clock.advance(3s);
        bench::spinUntil([&] { return wallet->mwebTicksRun() > before; });
    }

    QTemporaryDir dir;
    test::FakeElectrumServer server;
    reactive::ManualScheduler clock;
    std::shared_ptr<QuietDaemon> daemon = std::make_shared<QuietDaemon>();
    std::shared_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<LitecoinWallet> wallet;
};

Setup& setup() {
    static Setup* s = new Setup();
    return *s;
}

void BM_FetchBalances(benchmark::State& state) {
    auto& s = setup();
    qint64 confirmed = 0;
    for (auto _ : state) {
        const auto balance = bench::result(s.wallet->fetchBalances());
        if (!balance || !balance->secondConfirmed()) {
            state.SkipWithError("the balance update failed");
            return;
        }
        confirmed = balance->secondConfirmed()->amount().convert_to<qint64>();
    }
    benchmark::DoNotOptimize(confirmed);
}
BENCHMARK(BM_FetchBalances)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadAndSumTheBox(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        qint64 confirmed = 0;
        qint64 unconfirmed = 0;
        for (const auto& value : s.wallet->mwebUtxosBox()->values())
            if (const auto u = value.as<MwebUtxo>()) {
                if (u->height > 0) {
                    confirmed += u->value;
                    if (u->spent)
                        unconfirmed -= u->value;
                } else if (!u->spent) {
                    unconfirmed += u->value;
                }
            }
        benchmark::DoNotOptimize(confirmed);
        benchmark::DoNotOptimize(unconfirmed);
    }
}
BENCHMARK(BM_ReadAndSumTheBox)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_QuietTick(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state)
        s.tick();
}
BENCHMARK(BM_QuietTick)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_MwebSendCommit(benchmark::State& state) {
    auto& s = setup();
    int next = kOutputs + 100;
    const auto& addresses = s.wallet->litecoinAddresses().mwebAddrs();
    const auto script = btc::outputScriptOfAddress(
        s.wallet->litecoinAddresses().allAddresses().front()->address.toStdString(), btc::litecoinMainnet());
    for (auto _ : state) {
        state.PauseTiming();
        MwebUtxo u;
        u.height = kTip - 50;
        u.value = 500'000;
        u.address = addresses.at(5);
        u.outputId = QString::fromStdString(idOf(++next));
        u.blockTime = 1700000000;
        s.wallet->mwebUtxosBox()->put(idOf(next), qvbox::Value::object(u));
        btc::Transaction tx;
        tx.inputs.push_back({btc::txidFromHex(idOf(next)), 5, {}, 0xFFFFFFFFu, {}});
        tx.outputs.push_back({400'000, script});
        PendingBitcoinTransaction::Details details;
        details.isMweb = true;
        PendingBitcoinTransaction pending(tx, {false}, WalletType::litecoin, 0,
                                          Money(400'000, s.wallet->currency()), nullptr,
                                          Money(100'000, s.wallet->currency()), QStringLiteral("1"), false,
                                          false, btc::litecoinMainnet(), details);
        s.wallet->addTransactionListener(pending, {}, false, true);
        s.wallet->broadcastThroughMweb(pending);
        state.ResumeTiming();
        if (!bench::result([](PendingBitcoinTransaction& p) -> QCoro::Task<bool> {
                co_await p.commit();
                co_return true;
            }(pending))) {
            state.SkipWithError("the send was not committed");
            return;
        }
    }
}
BENCHMARK(BM_MwebSendCommit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's real and CPU time per iteration, for the figures at the end.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.iterations > 0) {
                nanosPerRun()[run.benchmark_name()] = run.GetAdjustedRealTime();
                nanosPerRun()[run.benchmark_name() + "/cpu"] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
    initDb();
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    const auto& runs = nanosPerRun();
    const auto balances = runs.find("BM_FetchBalances/min_time:2.000");
    const auto pass = runs.find("BM_ReadAndSumTheBox/min_time:2.000");
    if (balances != runs.end() && pass != runs.end() && pass->second > 0)
        std::printf("fetchBalances over 5,000 MWEB outputs against one read-and-sum pass of the box: %.2fx; "
                    "target <= 3\n",
                    balances->second / pass->second);
    closeAppDatabase();
    return 0;
}
