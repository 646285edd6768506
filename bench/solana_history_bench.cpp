// The Solana history: a first synchronisation of 1,000 transactions on the local Solana node answering
// with 50 ms of latency, against the floor of its schedule (one signature page, 100 batches of one round
// trip each and the 100 ms pauses between them; within 1.2 times); and parsing 1,000 decoded node answers
// against decoding their JSON (within 2 times).

#include "bench_event_loop.h"
#include "solana_svm_node.h"

#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/client/solana_wallet_client.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>

namespace {

using namespace qv;
namespace sc = qv::solanachain;

constexpr int kTransactions = 1000;
constexpr int kLatencyMs = 50;

QString addr(std::uint8_t fill) {
    return QString::fromStdString(sc::encodeAddress(sc::Bytes(32, fill)));
}

const QString kSystem = QString::fromLatin1(sc::kSystemProgram.data(), qsizetype(sc::kSystemProgram.size()));
const QString kToken = QString::fromLatin1(sc::kTokenProgram.data(), qsizetype(sc::kTokenProgram.size()));

QJsonObject tokenEntry(int index, const QString& mint, const QString& owner, qint64 amount) {
    return {
        {QStringLiteral("accountIndex"), index},
        {QStringLiteral("mint"), mint},
        {QStringLiteral("owner"), owner},
        {QStringLiteral("uiTokenAmount"), QJsonObject{{QStringLiteral("amount"), QString::number(amount)},
                                                      {QStringLiteral("decimals"), 6},
                                                      {QStringLiteral("uiAmount"), double(amount) / 1e6}}}};
}

// One of three kinds by i: a SOL transfer to the wallet, an SPL transfer from it, a swap of two tokens.
QJsonObject answerOf(int i, const QString& wallet) {
    const QString other = addr(2);
    const QString mint = addr(200);
    const QString mintB = addr(201);
    QStringList keys;
    QJsonArray instructions;
    QJsonArray pre{1'000'000'000 + i, 1, 1, 1, 1, 1};
    QJsonArray post{1'000'000'000 + i, 1, 1, 1, 1, 1};
    QJsonArray preToken;
    QJsonArray postToken;
    switch (i % 3) {
    case 0:
        keys = {other, wallet, kSystem, addr(10), addr(11), addr(12)};
        instructions.append(QJsonObject{{QStringLiteral("programIdIndex"), 2},
                                        {QStringLiteral("accounts"), QJsonArray{0, 1}}});
        pre = {1'000'000'000, 5, 1, 1, 1, 1};
        post = {1'000'000'000 - 5000 - 1000 * (i + 1), 5 + 1000 * (i + 1), 1, 1, 1, 1};
        break;
    case 1:
        keys = {wallet, addr(10), addr(11), mint, kToken, other};
        instructions.append(QJsonObject{{QStringLiteral("programIdIndex"), 4},
                                        {QStringLiteral("accounts"), QJsonArray{1, 3, 2, 0}}});
        preToken = {tokenEntry(1, mint, wallet, 10'000'000)};
        postToken = {tokenEntry(1, mint, wallet, 10'000'000 - i - 1), tokenEntry(2, mint, other, i + 1)};
        post = QJsonArray{1'000'000'000 + i - 5000, 1, 1, 1, 1, 1};
        break;
    default:
        keys = {wallet, addr(10), addr(11), mint, mintB, other};
        instructions.append(QJsonObject{{QStringLiteral("programIdIndex"), 5},
                                        {QStringLiteral("accounts"), QJsonArray{1, 2, 0}}});
        preToken = {tokenEntry(1, mint, wallet, 10'000'000), tokenEntry(2, mintB, wallet, 0)};
        postToken = {tokenEntry(1, mint, wallet, 9'000'000), tokenEntry(2, mintB, wallet, 500 + i)};
        post = QJsonArray{1'000'000'000 + i - 5000, 1, 1, 1, 1, 1};
        break;
    }
    return QJsonObject{
        {QStringLiteral("blockTime"), 1'700'000'000 + i},
        {QStringLiteral("slot"), 10 + i},
        {QStringLiteral("meta"), QJsonObject{{QStringLiteral("fee"), 5000},
                                             {QStringLiteral("preBalances"), pre},
                                             {QStringLiteral("postBalances"), post},
                                             {QStringLiteral("preTokenBalances"), preToken},
                                             {QStringLiteral("postTokenBalances"), postToken}}},
        {QStringLiteral("transaction"),
         QJsonObject{{QStringLiteral("signatures"), QJsonArray{QStringLiteral("bench%1").arg(i)}},
                     {QStringLiteral("message"),
                      QJsonObject{{QStringLiteral("accountKeys"), QJsonArray::fromStringList(keys)},
                                  {QStringLiteral("instructions"), instructions}}}}}};
}

const QString& walletAddress() {
    static const QString wallet =
        QString::fromStdString(sc::encodeAddress(sc::publicKeyOf(sc::Bytes(32, 7))));
    return wallet;
}

void seedTokens(SolanaWalletClient& client) {
    for (std::uint8_t fill : {std::uint8_t(200), std::uint8_t(201)}) {
        SPLToken::Args args;
        args.decimal = 6;
        args.mintAddress = addr(fill);
        args.symbol = QStringLiteral("T%1").arg(fill);
        args.name = args.symbol;
        client.tokenInfoCache.insert(args.mintAddress, std::make_shared<SPLToken>(args));
    }
}

void FirstSyncOf1000WithLatency(benchmark::State& state) {
    qv::test::SolanaSvmNode node;
    QJsonArray answers;
    for (int i = 0; i < kTransactions; ++i)
        answers.append(answerOf(i, walletAddress()));
    node.addTransaction(answers, {walletAddress()});
    node.setLatency(kLatencyMs);
    // The wallet's tokens are known, as the engine seeds them before a synchronisation.
    Node record;
    record.setUriRaw(node.hostPort());
    // One page, then 100 batches of one round trip each with a 100 ms pause between two.
    const double floorMs = kLatencyMs + (kTransactions / 10) * kLatencyMs + (kTransactions / 10 - 1) * 100.0;
    double elapsedMs = 0;
    for (auto _ : state) {
        SolanaWalletClient client{QStringList{}};
        client.connect(record);
        seedTokens(client);
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> batchEnds;
        auto run = client.fetchTransactions(
            walletAddress(), [&](const auto&) { batchEnds.push_back(clock.elapsed()); }, std::nullopt);
        // A nested event loop that sleeps while nothing happens, so that the client's own work is measured.
        const TransactionSyncResult result = QCoro::waitFor(run);
        elapsedMs = double(clock.elapsed());
        if (result.transactions.size() < kTransactions || !result.signature)
            state.SkipWithError("the synchronisation did not read every transaction");
        if (getenv("QV_BENCH_TRACE"))
            for (std::size_t i = 0; i < batchEnds.size(); i += 10)
                fprintf(stderr, "batch %zu ends at %lld ms\n", i, static_cast<long long>(batchEnds[i]));
    }
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor"] = elapsedMs / floorMs;
}

std::vector<QByteArray> answerBodies() {
    std::vector<QByteArray> bodies;
    for (int i = 0; i < kTransactions; ++i)
        bodies.push_back(QJsonDocument(answerOf(i, walletAddress())).toJson(QJsonDocument::Compact));
    return bodies;
}

// Each round decodes the 1,000 bodies, then parses the decoded answers; the counters compare the two.
void ParseAgainstDecoding1000Answers(benchmark::State& state) {
    const auto bodies = answerBodies();
    SolanaWalletClient client{QStringList{}};
    seedTokens(client);
    double decodeNs = 0;
    double parseNs = 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        std::vector<QJsonObject> answers;
        answers.reserve(bodies.size());
        for (const QByteArray& body : bodies)
            answers.push_back(QJsonDocument::fromJson(body).object());
        decodeNs += double(clock.nsecsElapsed());
        clock.restart();
        rows = 0;
        // As a history run does: the zone once for all its answers.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        for (const QJsonObject& answer : answers) {
            const auto parsed =
                qv::bench::result(client.parseTransaction(nullptr, answer, walletAddress(), zone));
            rows += parsed && *parsed ? (*parsed)->size() : 0;
        }
        parseNs += double(clock.nsecsElapsed());
    }
    if (rows < kTransactions)
        state.SkipWithError("answers gave no rows");
    state.counters["decode_ms"] = decodeNs / 1e6 / double(state.iterations());
    state.counters["parse_ms"] = parseNs / 1e6 / double(state.iterations());
    state.counters["parse_to_decode"] = parseNs / decodeNs;
}

} // namespace

BENCHMARK(FirstSyncOf1000WithLatency)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ParseAgainstDecoding1000Answers)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
