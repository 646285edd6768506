// Silent-payment scan of one synthetic block: 5,000 transactions of two taproot outputs each, every
// transaction through api_scan_outputs for one receiver with five labels, against the cost of
// 10,000 plain secp256k1_ecdh calls timed in the same run ("ratio" = block / ECDH baseline).
// One transaction in fifty pays the receiver, one in a hundred and fifty under a label.
#include "spekra.h"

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

} // namespace

BENCHMARK_MAIN();
