// Ethereum's currency list over 20 stored Ethereum wallets with 500 tokens each, against the plain SQL
// select of the same token rows, same run: the list (wallet records, rows, keys, the chain's built-in
// tokens and the currency table) should stay within three times the select.
#include "assets/token_utilities.h"
#include "core/app_database.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "run_task.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWallets = 20;
constexpr int kTokens = 500;

struct Stored {
    Stored() {
        qv::registerEvmProxy();
        qv::openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        qv::appDatabase().transaction([] {
            for (int w = 0; w < kWallets; ++w) {
                qv::WalletInfo record;
                record.name = QStringLiteral("Wallet %1").arg(w);
                record.type = qv::WalletType::ethereum;
                record.id = qv::WalletBase::idFor(record.name, record.type);
                record.save();
                for (int t = 0; t < kTokens; ++t) {
                    qv::Erc20Token::Args args;
                    // Half the contracts are every wallet's, half the wallet's own.
                    const int n = t % 2 ? w * kTokens + t : t;
                    args.contractAddress = QStringLiteral("0x%1").arg(n, 40, 16, QLatin1Char('0'));
                    args.decimal = 18;
                    args.name = QStringLiteral("Token %1").arg(n);
                    args.symbol = QStringLiteral("T%1").arg(n);
                    args.chainId = 1;
                    args.tag = QStringLiteral("ETH");
                    args.walletName = record.name;
                    qv::Erc20Token(args).save();
                }
            }
        });
    }
    QTemporaryDir dir;
};

Stored& stored() {
    static Stored instance;
    return instance;
}

void BM_AvailableTokensForEthereum(benchmark::State& state) {
    stored();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto list =
            qv::test::runTask(qv::TokenUtilities::getAvailableTokensForNetwork(qv::WalletType::ethereum));
        size = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["currencies"] = double(size);
    // 250 shared and 20 × 250 own contracts, the native coin, and the built-in tokens and table entries.
    if (size < kTokens / 2 + kWallets * kTokens / 2 + 1)
        state.SkipWithError("the user's tokens are not all in the list");
}
BENCHMARK(BM_AvailableTokensForEthereum)->Unit(benchmark::kMillisecond);

void BM_RawSelectTokenRows(benchmark::State& state) {
    stored();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto rows =
            qv::appDatabase().rawQuery(QStringLiteral("SELECT * FROM Erc20Token WHERE chainId = ?"), {1});
        size = rows.size();
        benchmark::DoNotOptimize(rows.constData());
    }
    state.counters["rows"] = double(size);
}
BENCHMARK(BM_RawSelectTokenRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed while the SQL driver is still there: left to the exit handlers, it goes after the driver.
    if (qv::isAppDatabaseOpen())
        qv::closeAppDatabase();
    return 0;
}
