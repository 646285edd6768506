// Decoding a 100-part animated QR (11,900 bytes = 100 fragments of 119; parts 1..100 with every fifth
// dropped, then mixed parts until complete) should cost at most twice what reading the same texts'
// bytewords and checking their CRC-32s alone costs. Both are timed in the same run; the pinned
// JavaScript implementation is timed on the same texts under node when it is installed.
#include "qvur/bytewords.h"
#include "qvur/ur.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace qvcommon;
using namespace qvcommon::ur;

namespace {

std::vector<std::string> animatedTexts() {
    Bytes message(11900);
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    UREncoder encoder(UR("bytes", message));
    std::vector<std::string> texts;
    URDecoder check;
    for (int seq = 1; !check.isComplete(); ++seq) {
        const std::string text = encoder.nextPart();
        if (seq <= 100 && seq % 5 == 0)
            continue;
        texts.push_back(text);
        check.receivePart(text);
    }
    if (!check.isSuccess() || check.resultMessage().cbor() != message)
        std::abort();
    return texts;
}

const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = animatedTexts();
    return t;
}

std::size_t decodeAll() {
    URDecoder decoder;
    for (const auto& t : texts())
        decoder.receivePart(t);
    return decoder.resultMessage().cbor().size();
}

std::size_t bytewordsOnly() {
    std::size_t total = 0;
    for (const auto& t : texts())
        total += bytewords::decode(std::string_view(t).substr(t.rfind('/') + 1)).size();
    return total;
}

void BM_DecodeAnimatedUR(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeAll());
    state.counters["texts"] = static_cast<double>(texts().size());
}
BENCHMARK(BM_DecodeAnimatedUR);

void BM_BytewordsAndCrcOfTheSameTexts(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bytewordsOnly());
}
BENCHMARK(BM_BytewordsAndCrcOfTheSameTexts);

// Batches of the two alternate and the best of each counts, so that a burst of another process on
// this shared machine does not fall on one side only.
std::pair<double, double> bestSecondsPerRun() {
    const int runs = 50;
    double best[2] = {1e9, 1e9};
    for (int batch = 0; batch < 40; ++batch) {
        for (int side = 0; side < 2; ++side) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < runs; ++i)
                benchmark::DoNotOptimize(side == 0 ? decodeAll() : bytewordsOnly());
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
            best[side] = std::min(best[side], s);
        }
    }
    return {best[0], best[1]};
}

void compareWithOracle() {
    const std::string script = std::string(QV_SOURCE_DIR) + "/bench/ur_bench.js";
    const std::string modules = std::string(QV_SOURCE_DIR) + "/tests/node_modules/@ngraveio/bc-ur";
    if (std::system("command -v node >/dev/null 2>&1") != 0 || !std::ifstream(modules + "/package.json")) {
        std::printf("node or tests/node_modules missing: the JavaScript implementation was not timed\n");
        return;
    }
    const std::string file = "/tmp/ur_bench_texts." + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream out(file);
        for (const auto& t : texts())
            out << t << '\n';
    }
    const std::string command =
        "NODE_PATH=" + std::string(QV_SOURCE_DIR) + "/tests/node_modules node " + script + " " + file;
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0)
        std::printf("the JavaScript timing failed\n");
    std::remove(file.c_str());
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto [decode, words] = bestSecondsPerRun();
    std::printf("%zu texts: decode %.1f us, bytewords+CRC alone %.1f us, ratio %.2f (target <= 2)\n",
                texts().size(), decode * 1e6, words * 1e6, decode / words);
    compareWithOracle();
    return 0;
}
