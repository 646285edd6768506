// Checking 10,000 mixed addresses with an AddressValidator made for each, as the send form makes one per
// output and rebuild, against matching the same texts with the same patterns compiled once beforehand
// (same run). The validator should stay within 1.5 times the precompiled match.
#include "core/crypto_currency.h"
#include "forms/address_validator.h"
#include "forms/ecma_pattern.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

namespace cr = qv::currency_raw;

struct Sample {
    qv::CryptoCurrency::Ptr currency;
    QString text;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = [] {
        const std::pair<int, QString> kinds[] = {
            {cr::btc, QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4")},
            {cr::btc, QStringLiteral("1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa")},
            {cr::btc, QStringLiteral("bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0")},
            // Bitcoin and Litecoin addresses are checked against their checksum.
            {cr::ltc, QStringLiteral("ltc1qqypqxpq9qcrsszg2pvxq6rs0zqg3yyc5dyg36p")},
            {cr::eth, QStringLiteral("0x") + QString(40, QLatin1Char('a'))},
            {cr::usdcpoly, QStringLiteral("0x") + QString(40, QLatin1Char('b'))},
            {cr::xmr, QStringLiteral("4") + QString(94, QLatin1Char('A'))},
            {cr::doge, QStringLiteral("D") + QString(33, QLatin1Char('a'))},
            {cr::bch, QStringLiteral("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a")},
            {cr::zec, QStringLiteral("t1") + QString(33, QLatin1Char('a'))},
        };
        std::vector<Sample> out;
        for (int i = 0; i < 10000; ++i) {
            const auto& [raw, text] = kinds[i % std::size(kinds)];
            out.push_back({qv::CryptoCurrency::deserialize(raw), text});
        }
        return out;
    }();
    return all;
}

void BM_ValidatorPerAddress(benchmark::State& state) {
    int valid = 0;
    for (auto _ : state) {
        valid = 0;
        for (const Sample& s : samples())
            valid += qv::AddressValidator(s.currency).isValid(s.text) ? 1 : 0;
        benchmark::DoNotOptimize(valid);
    }
    if (valid != int(samples().size()))
        state.SkipWithError("an address was rejected");
}
BENCHMARK(BM_ValidatorPerAddress)->Unit(benchmark::kMillisecond);

void BM_PrecompiledPatterns(benchmark::State& state) {
    // One compiled expression per currency, made before the clock starts.
    std::map<const qv::CryptoCurrency*, QRegularExpression> byCurrency;
    for (const Sample& s : samples()) {
        if (byCurrency.count(s.currency.get()))
            continue;
        QRegularExpression re(qv::pcreFromEcmaScript(*qv::AddressValidator::getPattern(*s.currency)));
        re.optimize();
        byCurrency.emplace(s.currency.get(), std::move(re));
    }
    std::vector<const QRegularExpression*> compiled;
    for (const Sample& s : samples())
        compiled.push_back(&byCurrency.at(s.currency.get()));
    int valid = 0;
    for (auto _ : state) {
        valid = 0;
        for (std::size_t i = 0; i < samples().size(); ++i)
            valid += compiled[i]->match(samples()[i].text).hasMatch() ? 1 : 0;
        benchmark::DoNotOptimize(valid);
    }
    if (valid != int(samples().size()))
        state.SkipWithError("an address was rejected");
}
BENCHMARK(BM_PrecompiledPatterns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
