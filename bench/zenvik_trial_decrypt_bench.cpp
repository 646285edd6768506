// One compact trial decryption (an Orchard action and a Sapling output, paid to another wallet: the common
// case of a scan) against the bare [ivk]·epk multiplication it is built around. A trial decryption should
// stay within 1.5 times its multiplication (compare the medians of one run). The Paired cases run one of each
// in every iteration and report the ratio of their summed times, which a busy machine disturbs far less than
// two separate runs. The owned case, which also rebuilds the note and its commitment, is shown beside them.

#include "ruze/decrypter.h"

#include "zcash_protocol/keys.h"
#include "zcash_protocol/note_encryption.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace zp = zcash_protocol;
namespace rpc = cash::z::wallet::sdk::rpc;

constexpr std::size_t kOutputs = 64;
constexpr std::uint32_t kHeight = 3000000;

template <class C> std::string str(const C& c) {
    return std::string(c.begin(), c.end());
}

struct Wallet {
    zp::OrchardFullViewingKey orchard;
    zp::SaplingDiversifiableFullViewingKey sapling;
    explicit Wallet(std::uint8_t fill) {
        const std::vector<std::uint8_t> seed(32, fill);
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key();
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk();
    }
};

std::vector<rpc::CompactOrchardAction> orchard_actions(const Wallet& to) {
    std::vector<rpc::CompactOrchardAction> out;
    for (std::size_t i = 0; i < kOutputs; ++i) {
        zp::DiversifierIndex j{};
        j[0] = std::uint8_t(i);
        const auto addr = to.orchard.address(j);
        zp::OrchardNote n;
        n.d = addr.d;
        n.pk_d = addr.pk_d.to_bytes();
        n.value = 1000 + i;
        n.rho = zp::PallasBase::from_u64(77 + i);
        n.rseed.fill(std::uint8_t(i));
        const auto enc = zp::orchard_encrypt_note(n, {}, std::nullopt, zp::Bytes32{1});
        rpc::CompactOrchardAction a;
        a.set_nullifier(str(n.rho.to_bytes()));
        a.set_cmx(str(*zp::orchard_cmx(n)));
        a.set_ephemeral_key(str(enc->ephemeral_key));
        a.set_ciphertext(str(enc->enc_ciphertext).substr(0, zp::kCompactCiphertextSize));
        out.push_back(a);
    }
    return out;
}

std::vector<rpc::CompactSaplingOutput> sapling_outputs(const Wallet& to) {
    std::vector<rpc::CompactSaplingOutput> out;
    const auto addr = to.sapling.default_address().second;
    for (std::size_t i = 0; i < kOutputs; ++i) {
        zp::SaplingNote n;
        n.d = addr.d;
        n.pk_d = addr.pk_d.to_bytes();
        n.value = 1000 + i;
        n.lead_byte = 2;
        n.rseed.fill(std::uint8_t(i + 1));
        const auto enc = zp::sapling_encrypt_note(n, {}, std::nullopt, zp::Bytes32{1});
        rpc::CompactSaplingOutput o;
        o.set_cmu(str(*zp::sapling_cmu(n)));
        o.set_epk(str(enc->ephemeral_key));
        o.set_ciphertext(str(enc->enc_ciphertext).substr(0, zp::kCompactCiphertextSize));
        out.push_back(o);
    }
    return out;
}

const Wallet& scanner() {
    static const Wallet w(1);
    return w;
}
const Wallet& other() {
    static const Wallet w(2);
    return w;
}

void BM_OrchardBareMultiplication(benchmark::State& state) {
    const auto actions = orchard_actions(other());
    std::vector<zp::PallasPoint> epks;
    for (const auto& a : actions)
        epks.push_back(*zp::PallasPoint::from_bytes(std::span<const std::uint8_t, 32>(
            reinterpret_cast<const std::uint8_t*>(a.ephemeral_key().data()), 32)));
    const auto ivk = *zp::PallasScalar::from_bytes(scanner().orchard.ivk().to_bytes());
    std::size_t i = 0;
    for (auto _ : state) {
        auto p = epks[i++ % kOutputs].mul(ivk);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_OrchardBareMultiplication);

void orchard_trial(benchmark::State& state, const Wallet& to) {
    const auto actions = orchard_actions(to);
    const auto ivk = scanner().orchard.to_ivk().to_bytes();
    const auto net = zcash_trees::Network::main();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto r =
            zenvik::ruze::try_orchard_decrypt(net, 1, 0, ivk, kHeight, 0, 0, actions[i++ % kOutputs]);
        hits += r.has_value() && r->has_value();
        benchmark::DoNotOptimize(r);
    }
    state.counters["hit_rate"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
void BM_OrchardTrialDecryptionNotOwned(benchmark::State& state) {
    orchard_trial(state, other());
}
void BM_OrchardTrialDecryptionOwned(benchmark::State& state) {
    orchard_trial(state, scanner());
}
BENCHMARK(BM_OrchardTrialDecryptionNotOwned);
BENCHMARK(BM_OrchardTrialDecryptionOwned);

void BM_SaplingBareMultiplication(benchmark::State& state) {
    const auto outputs = sapling_outputs(other());
    std::vector<zp::JubjubPoint> epks;
    for (const auto& o : outputs)
        epks.push_back(*zp::JubjubPoint::from_bytes(
            std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(o.epk().data()), 32)));
    const auto ivk = *zp::JubjubScalar::from_bytes(scanner().sapling.to_ivk().ivk);
    std::size_t i = 0;
    for (auto _ : state) {
        auto p = epks[i++ % kOutputs].mul(ivk);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_SaplingBareMultiplication);

void sapling_trial(benchmark::State& state, const Wallet& to) {
    const auto outputs = sapling_outputs(to);
    const auto ivk = scanner().sapling.to_ivk();
    const auto net = zcash_trees::Network::main();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto r =
            zenvik::ruze::try_sapling_decrypt(net, 1, 0, ivk, kHeight, 0, 0, outputs[i++ % kOutputs]);
        hits += r.has_value();
        benchmark::DoNotOptimize(r);
    }
    state.counters["hit_rate"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
void BM_SaplingTrialDecryptionNotOwned(benchmark::State& state) {
    sapling_trial(state, other());
}
void BM_SaplingTrialDecryptionOwned(benchmark::State& state) {
    sapling_trial(state, scanner());
}
BENCHMARK(BM_SaplingTrialDecryptionNotOwned);
BENCHMARK(BM_SaplingTrialDecryptionOwned);

// One bare multiplication and one trial decryption of the same output per iteration.
template <class Mul, class Trial> void paired(benchmark::State& state, Mul mul, Trial trial) {
    using clock = std::chrono::steady_clock;
    clock::duration bare{}, full{};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        mul(i % kOutputs);
        const auto t1 = clock::now();
        trial(i % kOutputs);
        const auto t2 = clock::now();
        bare += t1 - t0;
        full += t2 - t1;
        ++i;
    }
    state.counters["ratio"] = double(full.count()) / double(bare.count());
}

void BM_OrchardPaired(benchmark::State& state) {
    const auto actions = orchard_actions(other());
    std::vector<zp::PallasPoint> epks;
    for (const auto& a : actions)
        epks.push_back(*zp::PallasPoint::from_bytes(std::span<const std::uint8_t, 32>(
            reinterpret_cast<const std::uint8_t*>(a.ephemeral_key().data()), 32)));
    const auto ivk = *zp::PallasScalar::from_bytes(scanner().orchard.ivk().to_bytes());
    const auto ivk64 = scanner().orchard.to_ivk().to_bytes();
    const auto net = zcash_trees::Network::main();
    paired(
        state,
        [&](std::size_t k) {
            auto p = epks[k].mul(ivk);
            benchmark::DoNotOptimize(p);
        },
        [&](std::size_t k) {
            auto r = zenvik::ruze::try_orchard_decrypt(net, 1, 0, ivk64, kHeight, 0, 0, actions[k]);
            benchmark::DoNotOptimize(r);
        });
}
BENCHMARK(BM_OrchardPaired)->Iterations(400);

void BM_SaplingPaired(benchmark::State& state) {
    const auto outputs = sapling_outputs(other());
    std::vector<zp::JubjubPoint> epks;
    for (const auto& o : outputs)
        epks.push_back(*zp::JubjubPoint::from_bytes(
            std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(o.epk().data()), 32)));
    const auto ivk = *zp::JubjubScalar::from_bytes(scanner().sapling.to_ivk().ivk);
    const auto key = scanner().sapling.to_ivk();
    const auto net = zcash_trees::Network::main();
    paired(
        state,
        [&](std::size_t k) {
            auto p = epks[k].mul(ivk);
            benchmark::DoNotOptimize(p);
        },
        [&](std::size_t k) {
            auto r = zenvik::ruze::try_sapling_decrypt(net, 1, 0, key, kHeight, 0, 0, outputs[k]);
            benchmark::DoNotOptimize(r);
        });
}
BENCHMARK(BM_SaplingPaired)->Iterations(400);

} // namespace

BENCHMARK_MAIN();
