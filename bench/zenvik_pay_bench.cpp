// Planning plus signing a payment that spends 50 Orchard notes (51 actions: the payment and 50 spends, with
// the placeholder prover's zero proofs) against the 51 RedPallas spend signatures such a payment needs,
// alone. The account's notes come from the test chain's faucet through the payment tests' fixture scanner.
#include "pay/tests/pay_fixture.h"

#include "zcash_protocol/reddsa.h"

#include <benchmark/benchmark.h>

namespace {

namespace zp = zcash_protocol;
using namespace zenvik;

constexpr std::size_t kInputs = 50;

struct Funded {
    test::PayFixture f;
    std::vector<wire::Recipient> to;
    wire::PaymentOptions options;
    Funded() {
        pay::testing::install();
        f.fund(std::vector<std::uint64_t>(kInputs, 100000));
        wire::Recipient r;
        r.address = f.orchard_ua(test::Wallet(21).orchard_address());
        r.amount = kInputs * 100000;
        to.push_back(r);
        options.srcPools = 4;
        options.recipientPaysFee = true;
    }
};

Funded& funded() {
    static Funded f;
    return f;
}

void PrepareAndSign50InputOrchardPayment(benchmark::State& state) {
    auto& w = funded();
    for (auto _ : state) {
        const auto package =
            w.f(pay::plan_transaction(w.f.network, w.f.db.c, *w.f.client, w.f.account, w.to, w.options));
        const auto signed_package = pay::sign_transaction(w.f.network, w.f.db.c, w.f.account, package);
        if (signed_package.orchardIndices.size() != kInputs)
            state.SkipWithError("the payment did not spend every note");
        benchmark::DoNotOptimize(signed_package);
    }
}
BENCHMARK(PrepareAndSign50InputOrchardPayment)->Unit(benchmark::kMillisecond);

void RedPallasSignaturesAlone51(benchmark::State& state) {
    std::array<std::uint8_t, 64> wide{};
    wide.fill(7);
    const auto key = zp::PallasScalar::from_bytes_wide(wide);
    const std::array<std::uint8_t, 32> sighash{1, 2, 3};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kInputs + 1; ++i)
            benchmark::DoNotOptimize(zp::redpallas::sign(zp::SigKind::SpendAuth, key, sighash));
    }
}
BENCHMARK(RedPallasSignaturesAlone51)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
