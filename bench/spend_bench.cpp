// Building and signing a 500-input transaction (P2WPKH, and P2TR key path) the way the spending engine
// does (keys looked up by public key, the taproot tweak per input, the shared sighash parts hashed
// once), beside 500 bare signatures of the same kind; and the size estimate of a 1,000-input plan
// beside deriving those 1,000 keys.

#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/transaction_builder.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <benchmark/benchmark.h>

#include <unordered_map>

namespace {

using namespace qvcommon;
using namespace qv::btc;

constexpr int kInputs = 500;

struct Fixture {
    std::vector<PlannedInput> inputs;
    std::vector<SecureBytes> keys;
    std::vector<Hash256> digests;
};

Fixture makeFixture(SpendKind kind, int count) {
    const auto root = bip32::ExtendedKey::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f"));
    const auto chain = root.derivePath("m/84'/0'/0'/0");
    Fixture f;
    for (int i = 0; i < count; ++i) {
        const auto key = chain.derive(std::uint32_t(i));
        PlannedInput in;
        in.prevTxid = Bytes(32, std::uint8_t(i));
        in.prevTxid[0] = std::uint8_t(i >> 8);
        in.vout = std::uint32_t(i);
        in.value = 10000;
        in.kind = kind;
        in.publicKey = key.publicKey();
        in.spentScript =
            kind == SpendKind::p2tr ? p2trScriptOfKey(key.publicKey()) : p2wpkhScriptOfKey(key.publicKey());
        f.inputs.push_back(std::move(in));
        f.keys.push_back(key.privateKey());
        Hash256 d{};
        d[0] = std::uint8_t(i);
        d[1] = std::uint8_t(i >> 8);
        f.digests.push_back(d);
    }
    return f;
}

void buildAndSign(benchmark::State& state, SpendKind kind) {
    const Fixture f = makeFixture(kind, kInputs);
    std::unordered_map<std::string, const SecureBytes*> byKey;
    for (std::size_t i = 0; i < f.inputs.size(); ++i)
        byKey.emplace(toHex(f.inputs[i].publicKey), &f.keys[i]);
    for (auto _ : state) {
        BuildRequest r;
        r.inputs = f.inputs;
        r.outputs = {
            {p2wpkhScriptOfKey(f.inputs[0].publicKey), std::uint64_t(kInputs) * 10000 - 50000, false, false}};
        r.fee = 50000;
        r.enableRbf = true;
        TransactionBuilder builder(std::move(r));
        auto built = builder.build([&](const Hash256& digest, const PlannedInput& in, std::uint8_t hashType) {
            const SecureBytes& key = *byKey.at(toHex(in.publicKey));
            if (in.kind == SpendKind::p2tr)
                return secp256k1::schnorrSign(taprootTweakPrivateKey(key, in.publicKey, {}), digest);
            Bytes sig = secp256k1::signDer(key, digest);
            sig.push_back(hashType);
            return sig;
        });
        benchmark::DoNotOptimize(built);
    }
}

void rawSignatures(benchmark::State& state, SpendKind kind) {
    const Fixture f = makeFixture(kind, kInputs);
    for (auto _ : state) {
        for (std::size_t i = 0; i < f.keys.size(); ++i) {
            if (kind == SpendKind::p2tr)
                benchmark::DoNotOptimize(secp256k1::schnorrSign(f.keys[i], f.digests[i]));
            else
                benchmark::DoNotOptimize(secp256k1::signDer(f.keys[i], f.digests[i]));
        }
    }
}

void BM_Build500P2wpkh(benchmark::State& s) {
    buildAndSign(s, SpendKind::p2wpkh);
}
void BM_Raw500Ecdsa(benchmark::State& s) {
    rawSignatures(s, SpendKind::p2wpkh);
}
void BM_Build500P2tr(benchmark::State& s) {
    buildAndSign(s, SpendKind::p2tr);
}
void BM_Raw500Schnorr(benchmark::State& s) {
    rawSignatures(s, SpendKind::p2tr);
}

// The size estimate the fee of every round is made from, over 1,000 inputs of mixed kinds.
void BM_EstimateSize1000Inputs(benchmark::State& state) {
    std::vector<SpendKind> kinds;
    for (int i = 0; i < 1000; ++i)
        kinds.push_back(SpendKind(i % 5));
    for (auto _ : state)
        benchmark::DoNotOptimize(estimateVSize(kinds, {22, 22}));
}

// What the estimate is measured against: deriving the 1,000 input keys once.
void BM_Derive1000Keys(benchmark::State& state) {
    const auto chain =
        bip32::ExtendedKey::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f")).derivePath("m/84'/0'/0'/0");
    for (auto _ : state)
        for (std::uint32_t i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(chain.derive(i));
}

BENCHMARK(BM_Build500P2wpkh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw500Ecdsa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build500P2tr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw500Schnorr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateSize1000Inputs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Derive1000Keys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
