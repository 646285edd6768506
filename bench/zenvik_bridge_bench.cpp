// 10,000 trivial asynchronous engine calls through the whole bridge (encode, engine, post, Qt loop,
// decode) against the same calls handed straight to the engine's dispatcher in-process; and the history
// query of 10,000 rows against stepping its bare statement on the same connection.
//
// Both call cases use the one engine library the application loads: a second copy of the engine linked
// into this program would register the engine's protocol descriptions with the shared protobuf library a
// second time, and the loaded engine then refuses to start. The dispatcher case runs first, with its own
// reply counter; the whole bridge then takes the engine's replies for the rest of the run.
#include "bench_event_loop.h"
#include "db/queries.h"
#include "db/schema.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

constexpr int kCalls = 10000;

// The loaded engine library's own entry points.
struct Dispatcher {
    void (*dispatchAsync)(std::int32_t id, std::int64_t port, std::uint8_t* data, std::int32_t capacity,
                          std::int32_t length) = nullptr;
    std::uint8_t* (*bufferGrow)(std::uint8_t* data, std::int32_t capacity) = nullptr;
    void (*registerPost)(bool (*post)(std::int64_t, const std::uint8_t*, std::int32_t)) = nullptr;
    const char* error = nullptr;
};

const Dispatcher& dispatcher() {
    static const Dispatcher bound = [] {
        Dispatcher d;
        void* library = dlopen(QV_ZENVIK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            d.error = "the engine library did not open";
            return d;
        }
        d.dispatchAsync =
            reinterpret_cast<decltype(d.dispatchAsync)>(dlsym(library, "bridge_dispatch_async"));
        d.bufferGrow = reinterpret_cast<decltype(d.bufferGrow)>(dlsym(library, "bridge_buffer_grow"));
        d.registerPost = reinterpret_cast<decltype(d.registerPost)>(dlsym(library, "bridge_register_post"));
        if (!d.dispatchAsync || !d.bufferGrow || !d.registerPost)
            d.error = "the engine library lacks the bridge's entry points";
        return d;
    }();
    return bound;
}

// The engine's dispatcher in this process, its replies counted by a plain callback.
std::mutex g_mutex;
std::condition_variable g_cv;
int g_replies = 0;
bool count_reply(std::int64_t, const std::uint8_t*, std::int32_t) {
    std::lock_guard lock(g_mutex);
    ++g_replies;
    g_cv.notify_all();
    return true;
}

void BM_BridgeAsyncCalls_DispatcherInProcess(benchmark::State& state) {
    const Dispatcher& d = dispatcher();
    if (d.error != nullptr) {
        state.SkipWithError(d.error);
        return;
    }
    if (qv::zenvik::ZenvikLib::instance().isInitialised()) {
        state.SkipWithError("the whole bridge already takes the engine's replies");
        return;
    }
    d.registerPost(&count_reply);
    const zenvik::wire::Coin ctx{};
    for (auto _ : state) {
        {
            std::lock_guard lock(g_mutex);
            g_replies = 0;
        }
        for (int i = 0; i < kCalls; ++i) {
            zenvik::wire::Writer w(d.bufferGrow, 64);
            write(w, ctx);
            write(w, true);
            const auto cap = w.capacity(), len = w.length();
            d.dispatchAsync(28, i + 1, w.release(), cap, len);
        }
        std::unique_lock lock(g_mutex);
        g_cv.wait(lock, [] { return g_replies == kCalls; });
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BridgeAsyncCalls_DispatcherInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole bridge: the application's API over the engine library opened as the application opens it.
void BM_BridgeAsyncCalls_WholeBridge(benchmark::State& state) {
    using namespace qv::zenvik;
    if (!ZenvikLib::instance().isInitialised() &&
        !qv::bench::finish(ZenvikLib::instance().init(QStringLiteral(QV_ZENVIK_DIR)))) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const Coin ctx = api::coin::newCoin(std::nullopt);
    for (auto _ : state) {
        int done = 0;
        for (int i = 0; i < kCalls; ++i)
            [](Coin c, int* n) -> QCoro::Task<> {
                co_await api::coin::setUseTor(c, true);
                ++*n;
            }(ctx, &done);
        qv::bench::spinUntil([&] { return done == kCalls; });
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_BridgeAsyncCalls_WholeBridge)->Unit(benchmark::kMillisecond)->UseRealTime();

struct History {
    QTemporaryDir dir;
    zenvik::db::Connection c{[&] {
        zenvik::db::OpenOptions o;
        o.filename = dir.filePath("h.db").toStdString();
        return o;
    }()};
    History() {
        zenvik::db::create_schema(c);
        c.exec("BEGIN");
        auto insert = c.prepare("INSERT INTO transactions(txid, height, account, time, tpe, value, fee) "
                                "VALUES (?, ?, 1, ?, 1, ?, 1000)");
        for (int i = 0; i < 10000; ++i) {
            std::vector<std::uint8_t> txid(32, static_cast<std::uint8_t>(i));
            txid[0] = static_cast<std::uint8_t>(i >> 8);
            insert.bind_all(txid, i, 1700000000 + i, static_cast<std::int64_t>(i) * 1000).run();
            insert.reset();
        }
        c.exec("COMMIT");
    }
};

void BM_FetchTxs_10000Rows(benchmark::State& state) {
    History h;
    for (auto _ : state)
        benchmark::DoNotOptimize(zenvik::db::fetch_txs(h.c, 1));
}
BENCHMARK(BM_FetchTxs_10000Rows)->Unit(benchmark::kMillisecond);

// The same statement stepped bare on the same connection: no row mapped, nothing kept.
void BM_FetchTxs_BareStatement(benchmark::State& state) {
    History h;
    for (auto _ : state) {
        auto s = h.c.prepare(zenvik::db::kFetchTxsStatement);
        s.bind(1, 1);
        std::int64_t sum = 0;
        while (s.step())
            sum += sqlite3_column_int64(s.raw(), 0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_FetchTxs_BareStatement)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
