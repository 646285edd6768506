// The scam checks of 1,000 discovered tokens with the chain's sets built once, against normalising
// their name, symbol and title alone. The checks should stay within 3 times that floor.

#include "core_services/text_normalization.h"
#include "wallets/evm/tokens/token_scam_rules.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace qv;
using namespace qv::evmchain;

const std::vector<std::shared_ptr<Erc20Token>>& discovered() {
    static const std::vector<std::shared_ptr<Erc20Token>> tokens = [] {
        const QStringList names = {QStringLiteral("Fixture Token"), QStringLiteral("Claim your reward"),
                                   QStringLiteral("Tether USD"), QStringLiteral("Visit site.xyz"),
                                   QStringLiteral("Wrapped \u0415ther")};
        const QStringList symbols = {QStringLiteral("FIX"), QStringLiteral("USD\u0422"),
                                     QStringLiteral("SOL"), QStringLiteral("PLAIN"), QStringLiteral("WETH")};
        std::vector<std::shared_ptr<Erc20Token>> out;
        for (int i = 0; i < 1000; ++i) {
            Erc20Token::Args args;
            args.contractAddress = QStringLiteral("0x%1").arg(i, 40, 16, QLatin1Char('0'));
            args.decimal = 18;
            args.name = names[i % names.size()] + QString::number(i);
            args.symbol = symbols[(i / 5) % symbols.size()];
            out.push_back(std::make_shared<Erc20Token>(std::move(args)));
        }
        return out;
    }();
    return tokens;
}

void ScamChecksWithCachedSets(benchmark::State& state) {
    const TokenScamCheckSets sets = TokenScamCheckSets::forChain(1);
    const QString native = QStringLiteral("ETH");
    for (auto _ : state) {
        int flagged = 0;
        for (const auto& token : discovered())
            flagged += isTokenPropertiesSuspicious(*token, native, sets) ? 1 : 0;
        benchmark::DoNotOptimize(flagged);
    }
}

void NormalisingTheTextsAlone(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& token : discovered()) {
            benchmark::DoNotOptimize(normalizeHomoglyphs(token->name().trimmed().toUpper()));
            benchmark::DoNotOptimize(normalizeHomoglyphs(token->symbol().trimmed().toUpper()));
            benchmark::DoNotOptimize(normalizeHomoglyphs(token->title().trimmed().toUpper()));
        }
    }
}

} // namespace

BENCHMARK(ScamChecksWithCachedSets);
BENCHMARK(NormalisingTheTextsAlone);
BENCHMARK_MAIN();
