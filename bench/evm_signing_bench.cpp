// Signing an EVM type 2 transfer against its floor: one Keccak-256 of the payload and one raw
// recoverable signature. The transfer's own work (RLP both ways round the signature) should stay within
// 1.3 times that floor.

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "qvcommon/secp256k1.h"
#include "wallets/evm/utils/evm_signer.h"
#include "wallets/evm/utils/evm_transaction.h"

#include <benchmark/benchmark.h>

namespace {

using namespace qv::evmchain;

const qvcommon::Bytes& key() {
    static const qvcommon::Bytes k =
        qvcommon::fromHex("4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
    return k;
}

EvmTransaction transfer() {
    EvmTransaction tx;
    tx.chainId = 1;
    tx.nonce = 42;
    tx.maxFeePerGas = Quantity(30000000000ULL);
    tx.maxPriorityFeePerGas = Quantity(2000000000ULL);
    tx.gasLimit = 21000;
    tx.to = qvcommon::Bytes(20, 0x35);
    tx.value = Quantity("1000000000000000000");
    return tx;
}

void SignType2Transfer(benchmark::State& state) {
    EvmKeySigner signer(key());
    const EvmTransaction tx = transfer();
    for (auto _ : state)
        benchmark::DoNotOptimize(signTransaction(tx, signer));
}

void KeccakAndRecoverableSignature(benchmark::State& state) {
    const qvcommon::Bytes payload = signingPayload(transfer());
    for (auto _ : state) {
        const qvcommon::Hash256 digest = qvcommon::keccak256(payload);
        benchmark::DoNotOptimize(qvcommon::secp256k1::signRecoverable(key(), digest));
    }
}

} // namespace

BENCHMARK(SignType2Transfer);
BENCHMARK(KeccakAndRecoverableSignature);
BENCHMARK_MAIN();
