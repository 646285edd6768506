// Signing and finalising a 200-input PSBT (P2WPKH, and P2TR key path) beside 200 bare libsecp256k1
// signatures of the same kind, and reading and writing that PSBT.

#include "wallets/bitcoin/psbt/psbt_sign_with_utxo.h"
#include "wallets/bitcoin/psbt/psbt_transaction_build.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>
#include <secp256k1.h>
#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>

namespace {

using namespace qvcommon;
using namespace qv::btc;

constexpr int kInputs = 200;

struct Fixture {
    std::vector<UtxoWithPrivateKey> keys;
    Bytes psbtV0;
};

// 200 outputs of the given kind, each in a previous transaction of its own, spent to one output.
Fixture makeFixture(UtxoScriptType type) {
    const auto root = bip32::ExtendedKey::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f"));
    Fixture f;
    std::vector<PSBTReadyUtxoWithAddress> inputs;
    for (int i = 0; i < kInputs; ++i) {
        const std::string path = "m/84'/0'/0'/0/" + std::to_string(i);
        const auto key = root.derivePath(path);
        UtxoWithOwner utxo;
        utxo.scriptType = type;
        utxo.ownerPublicKey = toHex(key.publicKey());
        utxo.ownerScript = PsbtSigner::findLockingScript(utxo, true);
        Transaction prev;
        prev.inputs.push_back({Bytes(32, static_cast<std::uint8_t>(i)), 0, {}, 0xFFFFFFFF, {}});
        prev.outputs.push_back({100000, utxo.ownerScript});
        utxo.txHash = prev.txidHex();
        utxo.vout = 0;
        utxo.value = 100000;
        inputs.push_back({utxo, toHex(prev.serialize()), path, Bytes(4, 0), utxo.ownerPublicKey});
        f.keys.push_back({utxo, key.privateKey()});
    }
    const std::vector<PSBTReadyBitcoinOutput> outputs = {PSBTReadyBitcoinOutput::fromOutput(
        {"", fromHex("0014" + std::string(40, 'e')), 100000 * kInputs - 50000})};
    PSBTTransactionBuild build(inputs, outputs);
    f.psbtV0 = asPsbtV0(build.psbt);
    return f;
}

const Fixture& fixture(UtxoScriptType type) {
    static const Fixture segwit = makeFixture(UtxoScriptType::p2wpkh);
    static const Fixture taproot = makeFixture(UtxoScriptType::p2tr);
    return type == UtxoScriptType::p2tr ? taproot : segwit;
}

// The engine's signer: ECDSA with the type byte; Schnorr with the BIP-86 tweak.
QCoro::Task<std::string> signer(Bytes hash, const UtxoWithPrivateKey& u, const SecureBytes& key,
                                std::uint8_t type) {
    if (u.utxo.scriptType == UtxoScriptType::p2tr)
        co_return toHex(
            secp256k1::schnorrSign(taprootTweakPrivateKey(key, fromHex(u.utxo.ownerPublicKey), {}), hash));
    Bytes der = secp256k1::signDer(key, hash);
    der.push_back(type);
    co_return toHex(der);
}

QCoro::Task<TxOutput> noFetch(std::string, std::uint32_t) {
    throw PsbtError("every input is the wallet's");
    co_return TxOutput{};
}

void signAndFinalize(benchmark::State& state, UtxoScriptType type) {
    const Fixture& f = fixture(type);
    for (auto _ : state) {
        state.PauseTiming();
        PsbtV2 psbt;
        PsbtSigner::deserializeV0(psbt, f.psbtV0);
        state.ResumeTiming();
        QCoro::waitFor(PsbtSigner::signWithUTXO(psbt, f.keys, signer, noFetch));
        InputFinalizer::finalizeV0(psbt);
        benchmark::DoNotOptimize(extract(psbt));
    }
}

void BM_SignAndFinalize200_P2WPKH(benchmark::State& state) {
    signAndFinalize(state, UtxoScriptType::p2wpkh);
}
void BM_SignAndFinalize200_P2TR(benchmark::State& state) {
    signAndFinalize(state, UtxoScriptType::p2tr);
}

std::vector<std::array<unsigned char, 32>> secrets() {
    std::vector<std::array<unsigned char, 32>> out(kInputs);
    for (int i = 0; i < kInputs; ++i) {
        out[i].fill(static_cast<unsigned char>(i + 1));
        out[i][0] = 0x11;
    }
    return out;
}

void BM_Bare200_ECDSA(benchmark::State& state) {
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    const auto keys = secrets();
    unsigned char hash[32] = {7};
    for (auto _ : state) {
        for (const auto& key : keys) {
            secp256k1_ecdsa_signature sig;
            secp256k1_ecdsa_sign(ctx, &sig, hash, key.data(), nullptr, nullptr);
            unsigned char der[72];
            std::size_t len = sizeof der;
            secp256k1_ecdsa_signature_serialize_der(ctx, der, &len, &sig);
            benchmark::DoNotOptimize(der);
        }
    }
    secp256k1_context_destroy(ctx);
}

void BM_Bare200_Schnorr(benchmark::State& state) {
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    const auto keys = secrets();
    unsigned char hash[32] = {7};
    for (auto _ : state) {
        for (const auto& key : keys) {
            secp256k1_keypair keypair;
            if (!secp256k1_keypair_create(ctx, &keypair, key.data()))
                state.SkipWithError("keypair");
            unsigned char sig[64];
            secp256k1_schnorrsig_sign32(ctx, sig, hash, &keypair, nullptr);
            benchmark::DoNotOptimize(sig);
        }
    }
    secp256k1_context_destroy(ctx);
}

void BM_Read200(benchmark::State& state) {
    const Fixture& f = fixture(UtxoScriptType::p2wpkh);
    state.counters["bytes"] = static_cast<double>(f.psbtV0.size());
    for (auto _ : state) {
        PsbtV2 psbt;
        PsbtSigner::deserializeV0(psbt, f.psbtV0);
        benchmark::DoNotOptimize(psbt);
    }
}

void BM_Write200(benchmark::State& state) {
    const Fixture& f = fixture(UtxoScriptType::p2wpkh);
    PsbtV2 psbt;
    PsbtSigner::deserializeV0(psbt, f.psbtV0);
    for (auto _ : state)
        benchmark::DoNotOptimize(asPsbtV0(psbt));
}

// The taproot signer alone, to tell its cost from the PSBT work: tweak, sign, and the check of its own
// signature that qvcommon's Schnorr signing makes; and the same without that check.
void BM_TaprootSigner200(benchmark::State& state) {
    const Fixture& f = fixture(UtxoScriptType::p2tr);
    const Bytes hash(32, 7);
    for (auto _ : state)
        for (const UtxoWithPrivateKey& k : f.keys)
            benchmark::DoNotOptimize(secp256k1::schnorrSign(
                taprootTweakPrivateKey(k.privateKey, fromHex(k.utxo.ownerPublicKey), {}), hash));
}

void BM_TaprootSigner200_WithoutSelfCheck(benchmark::State& state) {
    const Fixture& f = fixture(UtxoScriptType::p2tr);
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    const unsigned char hash[32] = {7};
    for (auto _ : state) {
        for (const UtxoWithPrivateKey& k : f.keys) {
            const SecureBytes tweaked =
                taprootTweakPrivateKey(k.privateKey, fromHex(k.utxo.ownerPublicKey), {});
            secp256k1_keypair keypair;
            if (!secp256k1_keypair_create(ctx, &keypair, tweaked.data()))
                state.SkipWithError("keypair");
            unsigned char sig[64];
            if (!secp256k1_schnorrsig_sign32(ctx, sig, hash, &keypair, nullptr))
                state.SkipWithError("sign");
            benchmark::DoNotOptimize(sig);
        }
    }
    secp256k1_context_destroy(ctx);
}

} // namespace

BENCHMARK(BM_Bare200_ECDSA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignAndFinalize200_P2WPKH)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bare200_Schnorr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignAndFinalize200_P2TR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaprootSigner200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaprootSigner200_WithoutSelfCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
