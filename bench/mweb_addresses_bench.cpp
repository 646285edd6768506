// The 1,021 MWEB addresses a Litecoin wallet waits for before it syncs (indexes 0 to 1,020), derived by
// its address book, against as many bare libsecp256k1 tweak-add and tweak-multiply pairs, the curve work
// each address needs. Target: the book within 2x of the bare calls.

#include "core/app_database.h"
#include "core/wallet_info.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet_addresses.h"

#include "bench_event_loop.h"

#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/secp256k1.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <secp256k1.h>

#include <cstdio>
#include <map>

namespace {

using namespace qv;

constexpr int kLastIndex = LitecoinWalletAddresses::mwebAddressesToSync;
const qvcommon::Bytes kScan =
    qvcommon::fromHex("4f8c2e1d0a9b7c6e5d4c3b2a19080706f5e4d3c2b1a09f8e7d6c5b4a39281716");
const qvcommon::Bytes kSpendSecret =
    qvcommon::fromHex("1b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccddeeff001");

std::map<std::string, double>& nanosPerRun() {
    static std::map<std::string, double> runs;
    return runs;
}

LitecoinWalletAddressesParams params() {
    LitecoinWalletAddressesParams p;
    p.book.walletInfo =
        WalletInfo::external(QStringLiteral("litecoin_bench"), QStringLiteral("bench"), WalletType::litecoin,
                             false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    p.book.network = &btc::litecoinMainnet();
    p.book.accountIndexes = {0};
    const HdNode account =
        HdNode::fromSeed(qvcommon::bip39::toSeed("abandon abandon abandon abandon abandon abandon "
                                                 "abandon abandon abandon abandon abandon about"))
            .derivePath("m/84'/2'/0'")
            .neutered();
    p.book.mainHd = account.derive(0);
    p.book.sideHd = account.derive(1);
    p.book.mainHdByAccount[0].insert_or_assign(BitcoinAddressType::p2wpkh, account.derive(0));
    p.book.sideHdByAccount[0].insert_or_assign(BitcoinAddressType::p2wpkh, account.derive(1));
    p.mwebKeys = MwebAddressKeys{qvcommon::SecureBytes(kScan.begin(), kScan.end()),
                                 qvcommon::secp256k1::publicKeyFromPrivate(kSpendSecret)};
    return p;
}

void BM_BookDerivesTheMwebAddresses(benchmark::State& state) {
    std::size_t derived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LitecoinWalletAddresses book(params());
        state.ResumeTiming();
        bench::result([](LitecoinWalletAddresses& b) -> QCoro::Task<bool> {
            co_await b.ensureMwebAddressUpToIndexExists(kLastIndex);
            co_return true;
        }(book));
        derived = book.mwebAddrs().size();
    }
    if (derived != std::size_t(kLastIndex) + 1)
        state.SkipWithError("the book did not derive every address");
}
BENCHMARK(BM_BookDerivesTheMwebAddresses)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareTweakAddAndMultiply(benchmark::State& state) {
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    const qvcommon::Bytes spend = qvcommon::secp256k1::publicKeyFromPrivate(kSpendSecret);
    secp256k1_pubkey base;
    if (!secp256k1_ec_pubkey_parse(ctx, &base, spend.data(), spend.size()))
        state.SkipWithError("the spend key does not parse");
    unsigned char tweak[32];
    for (auto _ : state) {
        for (int i = 0; i <= kLastIndex; ++i) {
            std::memcpy(tweak, kScan.data(), 32);
            tweak[31] = static_cast<unsigned char>(i);
            tweak[30] = static_cast<unsigned char>(i >> 8);
            secp256k1_pubkey key = base;
            benchmark::DoNotOptimize(secp256k1_ec_pubkey_tweak_add(ctx, &key, tweak));
            benchmark::DoNotOptimize(secp256k1_ec_pubkey_tweak_mul(ctx, &key, kScan.data()));
            benchmark::ClobberMemory();
        }
    }
    secp256k1_context_destroy(ctx);
}
BENCHMARK(BM_BareTweakAddAndMultiply)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's real time per iteration, for the ratio at the end.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.iterations > 0)
                nanosPerRun()[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
    initDb();
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    const auto& runs = nanosPerRun();
    const auto book = runs.find("BM_BookDerivesTheMwebAddresses/min_time:2.000");
    const auto bare = runs.find("BM_BareTweakAddAndMultiply/min_time:2.000");
    if (book != runs.end() && bare != runs.end() && bare->second > 0)
        std::printf("1,021 MWEB addresses by the book against 1,021 bare tweak-add + tweak-multiply pairs: "
                    "%.2fx; target <= 2\n",
                    book->second / bare->second);
    closeAppDatabase();
    return 0;
}
