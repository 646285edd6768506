// One keystroke in the asset picker over the currency table plus 500 tokens: the visible items and their
// sections rebuilt for the new query, against a plain lower-cased substring scan of the same titles in
// the same run. The rebuild should stay within ten times the plain scan.
#include "core/erc20_token.h"
#include "dashboard/currency_picker_rules.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kTokens = 500;

struct Offer {
    Offer() {
        currencies = qv::CryptoCurrency::all();
        const char* tags[] = {"ETH", "BSC", "POL", "BASE"};
        for (int i = 0; i < kTokens; ++i) {
            qv::Erc20Token::Args args;
            args.contractAddress = QStringLiteral("0x%1").arg(i, 40, 16, QLatin1Char('0'));
            args.decimal = 18;
            args.symbol = QStringLiteral("TK%1").arg(i);
            args.name = QStringLiteral("Token number %1").arg(i);
            args.tag = QString::fromLatin1(tags[i % 4]);
            if (i % 25 == 0)
                args.groups = {QStringLiteral("stablecoin")};
            currencies.push_back(std::make_shared<const qv::Erc20Token>(args));
        }
        for (qv::WalletType type : {qv::WalletType::bitcoin, qv::WalletType::monero, qv::WalletType::ethereum,
                                    qv::WalletType::bsc, qv::WalletType::solana, qv::WalletType::tron})
            natives.insert(qv::walletTypeToCryptoCurrency(type));
    }
    std::vector<qv::CryptoCurrency::Ptr> currencies;
    qv::CurrencySet natives;
};

Offer& offer() {
    static Offer instance;
    return instance;
}

const QString kQueries[] = {QStringLiteral("t"), QStringLiteral("tk1"), QStringLiteral("us"),
                            QStringLiteral("")};

void BM_PlainTitleScan(benchmark::State& state) {
    const auto& currencies = offer().currencies;
    const QString& query = kQueries[state.range(0)];
    for (auto _ : state) {
        std::vector<qv::CryptoCurrency::Ptr> hits;
        for (const auto& c : currencies) {
            if (c->title().toLower().contains(query))
                hits.push_back(c);
        }
        benchmark::DoNotOptimize(hits.data());
    }
}

void BM_PickerRebuild(benchmark::State& state) {
    const Offer& o = offer();
    const QString& query = kQueries[state.range(0)];
    const std::vector<qv::CryptoCurrency::Ptr> recents;
    for (auto _ : state) {
        const auto visible = qv::visiblePickerItems(o.currencies, query, std::nullopt);
        // Sections are laid out only without a query; a search shows the flat list.
        if (query.trimmed().isEmpty()) {
            const auto sections = qv::buildPickerSections({visible, recents, true, true, nullptr, o.natives});
            benchmark::DoNotOptimize(sections.allAssets.data());
        }
        benchmark::DoNotOptimize(visible.data());
    }
}

} // namespace

BENCHMARK(BM_PlainTitleScan)->DenseRange(0, 3);
BENCHMARK(BM_PickerRebuild)->DenseRange(0, 3);
BENCHMARK_MAIN();
