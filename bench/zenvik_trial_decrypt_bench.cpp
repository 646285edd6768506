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

std::span<const std::uint8_t, 32> span32(const std::string& s) {
    return std::span<const std::uint8_t, 32>(reinterpret_cast<const std::uint8_t*>(s.data()), 32);
}

// Outputs paid to one wallet, tried with the scanner's key; `mul` is the bare multiplication of output k's
// ephemeral key, `trial` the whole trial decryption of output k.
struct Orchard {
    std::vector<rpc::CompactOrchardAction> outputs;
    std::vector<zp::PallasPoint> epks;
    zp::PallasScalar ivk = *zp::PallasScalar::from_bytes(scanner().orchard.ivk().to_bytes());
    std::array<std::uint8_t, 64> key = scanner().orchard.to_ivk().to_bytes();
    explicit Orchard(const Wallet& to) : outputs(orchard_actions(to)) {
        for (const auto& a : outputs)
            epks.push_back(*zp::PallasPoint::from_bytes(span32(a.ephemeral_key())));
    }
    zp::PallasPoint mul(std::size_t k) const { return epks[k].mul(ivk); }
    bool trial(std::size_t k) const {
        const auto r = zenvik::ruze::try_orchard_decrypt(zcash_trees::Network::main(), 1, 0, key, kHeight, 0,
                                                         0, outputs[k]);
        return r.has_value() && r->has_value();
    }
};

struct Sapling {
    std::vector<rpc::CompactSaplingOutput> outputs;
    std::vector<zp::JubjubPoint> epks;
    zp::JubjubScalar ivk = *zp::JubjubScalar::from_bytes(scanner().sapling.to_ivk().ivk);
    zp::SaplingIncomingViewingKey key = scanner().sapling.to_ivk();
    explicit Sapling(const Wallet& to) : outputs(sapling_outputs(to)) {
        for (const auto& o : outputs)
            epks.push_back(*zp::JubjubPoint::from_bytes(span32(o.epk())));
    }
    zp::JubjubPoint mul(std::size_t k) const { return epks[k].mul(ivk); }
    bool trial(std::size_t k) const {
        return zenvik::ruze::try_sapling_decrypt(zcash_trees::Network::main(), 1, 0, key, kHeight, 0, 0,
                                                 outputs[k])
            .has_value();
    }
};

template <class Pool> void BareMultiplication(benchmark::State& state) {
    const Pool pool(other());
    std::size_t i = 0;
    for (auto _ : state) {
        auto p = pool.mul(i++ % kOutputs);
        benchmark::DoNotOptimize(p);
    }
}

template <class Pool> void trial(benchmark::State& state, const Wallet& to) {
    const Pool pool(to);
    std::size_t i = 0, hits = 0;
    for (auto _ : state)
        hits += pool.trial(i++ % kOutputs);
    state.counters["hit_rate"] = benchmark::Counter(double(hits), benchmark::Counter::kAvgIterations);
}
template <class Pool> void TrialDecryptionNotOwned(benchmark::State& state) {
    trial<Pool>(state, other());
}
template <class Pool> void TrialDecryptionOwned(benchmark::State& state) {
    trial<Pool>(state, scanner());
}

// One bare multiplication and one trial decryption of the same output per iteration.
template <class Pool> void Paired(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    const Pool pool(other());
    clock::duration bare{}, full{};
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t k = i++ % kOutputs;
        const auto t0 = clock::now();
        auto p = pool.mul(k);
        benchmark::DoNotOptimize(p);
        const auto t1 = clock::now();
        benchmark::DoNotOptimize(pool.trial(k));
        const auto t2 = clock::now();
        bare += t1 - t0;
        full += t2 - t1;
    }
    state.counters["ratio"] = double(full.count()) / double(bare.count());
}

BENCHMARK_TEMPLATE(BareMultiplication, Orchard);
BENCHMARK_TEMPLATE(TrialDecryptionNotOwned, Orchard);
BENCHMARK_TEMPLATE(TrialDecryptionOwned, Orchard);
BENCHMARK_TEMPLATE(Paired, Orchard)->Iterations(400);
BENCHMARK_TEMPLATE(BareMultiplication, Sapling);
BENCHMARK_TEMPLATE(TrialDecryptionNotOwned, Sapling);
BENCHMARK_TEMPLATE(TrialDecryptionOwned, Sapling);
BENCHMARK_TEMPLATE(Paired, Sapling)->Iterations(400);

} // namespace

BENCHMARK_MAIN();
