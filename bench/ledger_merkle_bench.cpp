// Merkleizing a 200-input PSBT and registering it for the Ledger's client commands, beside one SHA-256
// over the PSBT's serialized maps in the same iteration; target within 6 times.
// Counters: "seconds" and "baseline" (per iteration), "ratio" (their quotient); "hashing" is the floor
// under the work: the same leaf hashes and trees made from the elements alone, nothing copied or
// registered, and "hashing_ratio" that floor over the baseline (thousands of short SHA-256 inputs, each
// at least one compression and a node two, against about half a compression per element in one pass).

#include "hardware/ledger_bitcoin/bitcoin_ledger_app.h"

#include "qvcommon/hash.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace qv::ledger_bitcoin;
using qvcommon::Bytes;

constexpr int kInputs = 200;

// Each input spends output 0 of a previous transaction of two inputs and two outputs, which it carries
// whole, with its witness output, sequence and derivation; one output.
qvcommon::PsbtV2 makePsbt() {
    qvcommon::PsbtV2 psbt;
    psbt.setGlobalPsbtVersion();
    psbt.setGlobalTxVersion(2);
    psbt.setGlobalFallbackLocktime(0);
    psbt.setGlobalInputCount(kInputs);
    psbt.setGlobalOutputCount(1);
    const Bytes script = [] {
        Bytes s{0x00, 0x14};
        s.resize(22, 0x5A);
        return s;
    }();
    for (int i = 0; i < kInputs; ++i) {
        qvcommon::BufferWriter prev;
        prev.writeUInt32(2);
        prev.writeVarInt(2);
        for (int k = 0; k < 2; ++k) {
            prev.writeSlice(Bytes(32, static_cast<std::uint8_t>(i + k)));
            prev.writeUInt32(k);
            prev.writeVarInt(106);
            prev.writeSlice(Bytes(106, 0x47));
            prev.writeUInt32(0xFFFFFFFF);
        }
        prev.writeVarInt(2);
        for (int k = 0; k < 2; ++k) {
            prev.writeUInt64(100000);
            prev.writeVarSlice(script);
        }
        prev.writeUInt32(0);
        const Bytes tx = prev.take();
        const auto txid = qvcommon::doubleSha256(tx);
        psbt.setInputPreviousTxId(i, Bytes(txid.begin(), txid.end()));
        psbt.setInputOutputIndex(i, 0);
        psbt.setInputSequence(i, 0xFFFFFFFD);
        psbt.setInputNonWitnessUtxo(i, tx);
        psbt.setInputWitnessUtxo(i, qvcommon::toUint64LE(100000), script);
        Bytes key{0x02};
        key.resize(33, static_cast<std::uint8_t>(i));
        psbt.setInputBip32Derivation(i, key, Bytes{1, 2, 3, 4},
                                     {0x80000054, 0x80000000, 0x80000000, 0, static_cast<std::uint32_t>(i)});
    }
    psbt.setOutputAmount(0, 100000LL * kInputs - 50000);
    psbt.setOutputScript(0, script);
    return psbt;
}

void BM_MerkleizeAndRegister200(benchmark::State& state) {
    const qvcommon::PsbtV2 psbt = makePsbt();
    const Bytes serialized = psbt.serialize();
    const WalletPolicy policy = NativeSegwitWalletPolicy("[01020304/84'/0'/0']xpub/**");
    using Clock = std::chrono::steady_clock;
    double total = 0, baseline = 0, hashing = 0;
    std::size_t trees = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const MerkelizedPsbt merkleized(psbt);
        ClientCommandInterpreter interpreter;
        registerSigningData(interpreter, policy, merkleized);
        total += std::chrono::duration<double>(Clock::now() - start).count();
        trees = interpreter.knownTrees.size();
        benchmark::DoNotOptimize(trees);

        start = Clock::now();
        auto digest = qvcommon::sha256(serialized);
        benchmark::DoNotOptimize(digest);
        baseline += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        std::size_t roots = 0;
        auto tree = [&roots](const std::vector<Bytes>& elements) {
            std::vector<Digest> leaves;
            leaves.reserve(elements.size());
            for (const Bytes& e : elements)
                leaves.push_back(leafDigest(e));
            roots += Merkle(std::move(leaves)).root().size();
        };
        for (const auto* maps : {&merkleized.inputMerkleMaps, &merkleized.outputMerkleMaps})
            for (const MerkleMap& map : *maps) {
                tree(map.keys);
                tree(map.values);
            }
        tree(merkleized.globalMerkleMap.keys);
        tree(merkleized.globalMerkleMap.values);
        tree(merkleized.inputMapCommitments);
        tree(merkleized.outputMapCommitments);
        benchmark::DoNotOptimize(roots);
        hashing += std::chrono::duration<double>(Clock::now() - start).count();
    }
    if (trees == 0)
        state.SkipWithError("nothing was registered");
    const double n = double(state.iterations());
    state.counters["seconds"] = total / n;
    state.counters["baseline"] = baseline / n;
    state.counters["ratio"] = total / baseline;
    state.counters["hashing"] = hashing / n;
    state.counters["hashing_ratio"] = hashing / baseline;
    state.counters["bytes"] = double(serialized.size());
}
BENCHMARK(BM_MerkleizeAndRegister200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
