// Sealing and opening a 1 KiB type 0 WalletConnect envelope against libsodium's ChaCha20-Poly1305
// (IETF) sealing and opening the same bytes with the same key, in the same run. The envelope's own work
// (its fresh IV, the type byte and layout, the checks) should stay within 1.2 times that floor.
//
// Counters of SealAndOpenAgainstLibsodium: "envelope_ns" and "libsodium_ns" (per seal and open),
// "ratio" (their quotient).

#include "walletconnect/envelope.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray kKey(32, '\x5a');
const QByteArray kMessage(1024, 'm');
constexpr int kBatch = 256;

struct Floor {
    unsigned char iv[qvwc::kIvBytes] = {};
    unsigned char sealed[1024 + qvwc::kTagBytes];
    unsigned char opened[1024];
};

void libsodiumSealAndOpen(Floor& f) {
    const auto* key = reinterpret_cast<const unsigned char*>(kKey.constData());
    unsigned long long sealedLength = 0;
    unsigned long long openedLength = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(f.sealed, &sealedLength,
                                              reinterpret_cast<const unsigned char*>(kMessage.constData()),
                                              kMessage.size(), nullptr, 0, nullptr, f.iv, key);
    if (crypto_aead_chacha20poly1305_ietf_decrypt(f.opened, &openedLength, nullptr, f.sealed, sealedLength,
                                                  nullptr, 0, f.iv, key) != 0)
        throw std::runtime_error("the floor did not open its own sealbox");
    benchmark::DoNotOptimize(f.opened);
}

void envelopeSealAndOpen() {
    const QByteArray envelope = qvwc::sealType0(kKey, kMessage);
    benchmark::DoNotOptimize(qvwc::openEnvelope(envelope, kKey));
}

void EnvelopeSealAndOpen1KiB(benchmark::State& state) {
    for (auto _ : state)
        envelopeSealAndOpen();
    state.SetBytesProcessed(state.iterations() * kMessage.size());
}

void LibsodiumSealAndOpen1KiB(benchmark::State& state) {
    if (sodium_init() < 0)
        state.SkipWithError("libsodium could not start");
    Floor f;
    for (auto _ : state)
        libsodiumSealAndOpen(f);
    state.SetBytesProcessed(state.iterations() * kMessage.size());
}

// Both in alternating batches, so that both see the same machine state.
void SealAndOpenAgainstLibsodium(benchmark::State& state) {
    if (sodium_init() < 0)
        state.SkipWithError("libsodium could not start");
    Floor f;
    double envelope = 0;
    double floor = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            envelopeSealAndOpen();
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            libsodiumSealAndOpen(f);
        const auto t2 = Clock::now();
        envelope += std::chrono::duration<double, std::nano>(t1 - t0).count();
        floor += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    const double n = double(state.iterations()) * kBatch;
    state.counters["envelope_ns"] = envelope / n;
    state.counters["libsodium_ns"] = floor / n;
    state.counters["ratio"] = envelope / floor;
}

} // namespace

BENCHMARK(EnvelopeSealAndOpen1KiB);
BENCHMARK(LibsodiumSealAndOpen1KiB);
BENCHMARK(SealAndOpenAgainstLibsodium)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
