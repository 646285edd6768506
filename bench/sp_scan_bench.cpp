// Silent-payment scan of one synthetic block: 5,000 transactions of two taproot outputs each, every
// transaction through api_scan_outputs for one receiver with five labels, against the cost of
// 10,000 plain secp256k1_ecdh calls timed in the same run ("ratio" = block / ECDH baseline).
// One transaction in fifty pays the receiver, one in a hundred and fifty under a label.
// Then the same block, four times over, through the scan worker against the Electrum fake: the
// whole road of a scan (tweak subscription, JSON, both receivers, found payments posted back).
#include "spekra.h"

#include "core_services/native/spekra_binding.h"
#include "electrum/fake_electrum_server.h"
#include "wallets/bitcoin/silent_payments/silent_payment_scan_worker.h"

#include "qvcommon/encoding.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include "qvcommon/bip352.h"
#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include <benchmark/benchmark.h>
#include <secp256k1.h>
#include <secp256k1_ecdh.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace qvcommon;
using Clock = std::chrono::steady_clock;

constexpr int kTransactions = 5000;
constexpr int kOutputsPerTransaction = 2;
const std::uint32_t kLabels[] = {1, 2, 3, 4, 5};

SecureBytes randomKey() {
    for (;;) {
        SecureBytes key = secureRandom(32);
        if (secp256k1::isValidPrivateKey(key))
            return key;
    }
}

struct Block {
    SecureBytes scan = randomKey();
    SecureBytes spendPrivate = randomKey();
    Bytes spend = secp256k1::publicKeyFromPrivate(spendPrivate);
    std::vector<Bytes> tweaks;
    std::vector<Bytes> keys;
    int paid = 0;

    Block() {
        for (int t = 0; t < kTransactions; ++t) {
            tweaks.push_back(secp256k1::publicKeyFromPrivate(randomKey()));
            for (int o = 0; o < kOutputsPerTransaction; ++o)
                keys.push_back(secp256k1::xOnlyPublicKey(randomKey()));
            if (t % 50 != 0)
                continue;
            // Pay the receiver: B_spend (+ a label) + t_0·G, as a sender would.
            const Bytes secret = bip352::sharedSecret(scan, tweaks.back());
            const Hash256 t0 = bip352::sharedSecretTweak(secret, 0);
            Bytes target = spend;
            if (t % 150 == 0)
                target = bip352::labelledSpendKey(spend, bip352::labelTweak(scan, kLabels[t % 5]));
            const Bytes output = secp256k1::publicKeyTweakAdd(target, t0);
            keys.back().assign(output.begin() + 1, output.end());
            ++paid;
        }
    }
};

const Block& block() {
    static const Block b;
    return b;
}

// Returns the number of outputs found.
int scanBlock(const Block& b) {
    ReceiverData receiver{b.scan.data(), b.spend.data(), 0, kLabels, std::size(kLabels)};
    OutputData outputs[kOutputsPerTransaction];
    OutputData* pointers[kOutputsPerTransaction];
    int found = 0;
    for (int t = 0; t < kTransactions; ++t) {
        for (int o = 0; o < kOutputsPerTransaction; ++o) {
            outputs[o] =
                OutputData{b.keys[static_cast<std::size_t>(t * kOutputsPerTransaction + o)].data(), 0};
            pointers[o] = &outputs[o];
        }
        const ParamData params{pointers, kOutputsPerTransaction, b.tweaks[static_cast<std::size_t>(t)].data(),
                               &receiver};
        char* text = api_scan_outputs(&params);
        if (text == nullptr)
            std::abort();
        if (text[1] != '}')
            ++found;
        free_pointer(text);
    }
    return found;
}

// 10,000 secp256k1_ecdh calls, one per output of the block; the fastest of a few runs.
double ecdhBaselineSeconds(const Block& b) {
    struct Destroy {
        void operator()(secp256k1_context* c) const { secp256k1_context_destroy(c); }
    };
    const std::unique_ptr<secp256k1_context, Destroy> ctx(secp256k1_context_create(SECP256K1_CONTEXT_NONE));
    std::vector<secp256k1_pubkey> points(b.tweaks.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        if (secp256k1_ec_pubkey_parse(ctx.get(), &points[i], b.tweaks[i].data(), 33) != 1)
            std::abort();
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        unsigned char out[32];
        const auto start = Clock::now();
        for (int i = 0; i < kTransactions * kOutputsPerTransaction; ++i) {
            if (secp256k1_ecdh(ctx.get(), out, &points[static_cast<std::size_t>(i) % points.size()],
                               b.scan.data(), nullptr, nullptr) != 1)
                std::abort();
            benchmark::DoNotOptimize(out);
        }
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void BM_ScanBlockAgainstEcdh(benchmark::State& state) {
    const Block& b = block();
    const double baseline = ecdhBaselineSeconds(b);
    double total = 0;
    int found = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        found = scanBlock(b);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (found != b.paid)
        state.SkipWithError("the scan missed a payment");
    const double perBlock = total / static_cast<double>(state.iterations());
    state.counters["ecdh_10000_ms"] = baseline * 1e3;
    state.counters["ratio"] = perBlock / baseline;
    state.counters["tx_per_s"] = kTransactions / perBlock;
    state.counters["blocks_per_s"] = 1.0 / perBlock;
    state.counters["found"] = found;
}
BENCHMARK(BM_ScanBlockAgainstEcdh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr int kWorkerBlocks = 4;

QString hexOf(const Bytes& bytes) {
    return QString::fromStdString(toHex(bytes));
}

// The block as the tweak index serves it.
QJsonObject tweakBlock(const Block& b, int height) {
    QJsonObject transactions;
    for (int t = 0; t < kTransactions; ++t) {
        QJsonObject outputs;
        for (int o = 0; o < kOutputsPerTransaction; ++o)
            outputs.insert(
                QString::number(o),
                QJsonArray{hexOf(b.keys[static_cast<std::size_t>(t * kOutputsPerTransaction + o)]), 1000});
        const QString id =
            QStringLiteral("%1%2").arg(height, 8, 16, QLatin1Char('0')).arg(t, 56, 16, QLatin1Char('0'));
        transactions.insert(
            id, QJsonObject{{QStringLiteral("tweak"), hexOf(b.tweaks[static_cast<std::size_t>(t)])},
                            {QStringLiteral("output_pubkeys"), outputs}});
    }
    return transactions;
}

void BM_ScanThroughWorker(benchmark::State& state) {
    const Block& b = block();
    qv::test::FakeElectrumServer server;
    const int first = 1001;
    const int tip = first + kWorkerBlocks - 1;
    server.setTip(tip, QStringLiteral("00"));
    const QJsonObject data = tweakBlock(b, first);
    for (int h = first; h <= tip; ++h)
        server.setTweakBlock(h, data);
    const auto binding = std::make_shared<qv::SpekraBinding>(QCoreApplication::applicationDirPath() +
                                                             QStringLiteral("/../bin"));
    const SecureBytes otherScan = randomKey();
    const QList<int> labels(std::begin(kLabels), std::end(kLabels));
    qv::ScanData scanData;
    scanData.receivers = {
        {qv::Receiver{hexOf(Bytes(b.scan.begin(), b.scan.end())), hexOf(b.spend), true, labels,
                      int(labels.size())},
         QStringLiteral("m/352'/0'/0'/0'/0")},
        {qv::Receiver{hexOf(Bytes(otherScan.begin(), otherScan.end())),
                      hexOf(secp256k1::publicKeyFromPrivate(randomKey())), true, labels, int(labels.size())},
         QStringLiteral("m/352'/1'/0'/0'/0")}};
    scanData.height = first;
    scanData.chainTip = tip;
    scanData.node = qv::ScanNode{QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(server.port()))};
    scanData.network = &qv::btc::bitcoinTestnet(); // block dates from the clock, no explorer
    scanData.labelIndexes = labels;

    double total = 0;
    int found = 0;
    for (auto _ : state) {
        found = 0;
        bool ended = false;
        const auto start = Clock::now();
        qv::ScanWorker worker(scanData,
                              [binding](const QList<QStringList>& o, const QString& t,
                                        const qv::Receiver& r) { return binding->scanOutputs(o, t, r); });
        QObject::connect(&worker, &qv::ScanWorker::transactionsFound,
                         [&](const QList<qv::FoundSilentPaymentTransaction>& f) {
                             for (const auto& tx : f)
                                 found += int(tx.outputs.size());
                         });
        QObject::connect(&worker, &qv::ScanWorker::finished, [&] { ended = true; });
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (found != b.paid * kWorkerBlocks)
        state.SkipWithError("the worker missed a payment");
    const double perRun = total / static_cast<double>(state.iterations());
    state.counters["tx_per_s"] = kTransactions * kWorkerBlocks / perRun;
    state.counters["blocks_per_s"] = kWorkerBlocks / perRun;
    state.counters["found"] = found;
}
BENCHMARK(BM_ScanThroughWorker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
