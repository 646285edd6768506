// A range of 10,000 compact blocks through the engine's lightwalletd client (its stream task and queue of
// ten, resumed on an Asio executor) against the same range read with a bare grpc++ stub, both from one
// loopback CompactTxStreamer in the same process. Target: ratio (client / stub) of at most 1.5.
//
// Each iteration reads the range both ways; counters "seconds" (our client), "baseline" (the bare stub)
// and "ratio" (their quotient); the repetitions' median is the figure that counts. The console shows the
// aggregates; --benchmark_out also has every repetition, for its minimum and maximum.

#include "net/lwd.h"

#include "lwd/messages.h"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kBlocks = 10000;

std::string random_bytes(std::mt19937_64& rng, std::size_t n) {
    std::string out(n, '\0');
    for (auto& c : out)
        c = static_cast<char>(rng());
    return out;
}

// Blocks shaped like a busy chain's: two shielded transactions, each with a spend, two Sapling outputs
// and two Orchard actions.
std::vector<rpc::CompactBlock> make_blocks() {
    std::mt19937_64 rng(7);
    std::vector<rpc::CompactBlock> blocks(kBlocks);
    for (std::uint32_t i = 0; i < kBlocks; ++i) {
        auto& b = blocks[i];
        b.set_height(1000 + i);
        b.set_hash(random_bytes(rng, 32));
        b.set_prev_hash(random_bytes(rng, 32));
        b.set_time(1700000000 + i);
        for (int t = 0; t < 2; ++t) {
            auto* tx = b.add_vtx();
            tx->set_index(t + 1);
            tx->set_hash(random_bytes(rng, 32));
            tx->set_fee(10000);
            tx->add_spends()->set_nf(random_bytes(rng, 32));
            for (int o = 0; o < 2; ++o) {
                auto* out = tx->add_outputs();
                out->set_cmu(random_bytes(rng, 32));
                out->set_epk(random_bytes(rng, 32));
                out->set_ciphertext(random_bytes(rng, 52));
                auto* action = tx->add_actions();
                action->set_nullifier(random_bytes(rng, 32));
                action->set_cmx(random_bytes(rng, 32));
                action->set_ephemeral_key(random_bytes(rng, 32));
                action->set_ciphertext(random_bytes(rng, 52));
            }
        }
    }
    return blocks;
}

class RangeService final : public rpc::CompactTxStreamer::Service {
public:
    explicit RangeService(const std::vector<rpc::CompactBlock>& blocks) : m_blocks(blocks) {}
    grpc::Status GetBlockRange(grpc::ServerContext*, const rpc::BlockRange* range,
                               grpc::ServerWriter<rpc::CompactBlock>* writer) override {
        const std::uint64_t first = range->start().height(), last = range->end().height();
        for (const auto& b : m_blocks) {
            if (b.height() < first || b.height() > last)
                continue;
            if (!writer->Write(b))
                break;
        }
        return grpc::Status::OK;
    }

private:
    const std::vector<rpc::CompactBlock>& m_blocks;
};

struct Setup {
    std::vector<rpc::CompactBlock> blocks = make_blocks();
    RangeService service{blocks};
    std::unique_ptr<grpc::Server> server;
    std::string endpoint;

    Setup() {
        zenvik::net::lwd::keep_grpc_initialised();
        int port = 0;
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
        endpoint = "127.0.0.1:" + std::to_string(port);
    }
    std::shared_ptr<grpc::Channel> channel() const {
        grpc::ChannelArguments arguments;
        arguments.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        auto c = grpc::CreateCustomChannel(endpoint, grpc::InsecureChannelCredentials(), arguments);
        if (!c->WaitForConnected(std::chrono::system_clock::now() + std::chrono::seconds(10)))
            throw std::runtime_error("the loopback server does not answer");
        return c;
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

asio::awaitable<std::size_t> read_with_client(zenvik::net::lwd::CompactTxStreamerClient& client) {
    auto open = client.block_range(zcash_trees::Network::regtest(false), 1000, 1000 + kBlocks - 1);
    auto stream = co_await std::move(open);
    std::size_t bytes = 0, count = 0;
    while (auto block = co_await stream.next()) {
        bytes += block->hash().size();
        ++count;
    }
    benchmark::DoNotOptimize(bytes);
    co_return count;
}

double time_client(const std::shared_ptr<grpc::Channel>& channel) {
    zenvik::net::lwd::CompactTxStreamerClient client(channel);
    asio::io_context io;
    std::size_t count = 0;
    bool done = false;
    const auto start = Clock::now();
    asio::co_spawn(io, read_with_client(client), [&](std::exception_ptr e, std::size_t n) {
        if (e)
            std::rethrow_exception(e);
        count = n;
        done = true;
    });
    while (!done)
        io.run_one();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (count != kBlocks)
        throw std::runtime_error("the client read " + std::to_string(count) + " blocks");
    return seconds;
}

double time_stub(const std::shared_ptr<grpc::Channel>& channel) {
    auto stub = rpc::CompactTxStreamer::NewStub(channel);
    const auto start = Clock::now();
    grpc::ClientContext context;
    rpc::BlockRange range;
    range.mutable_start()->set_height(1000);
    range.mutable_end()->set_height(1000 + kBlocks - 1);
    auto reader = stub->GetBlockRange(&context, range);
    rpc::CompactBlock block;
    std::size_t bytes = 0, count = 0;
    while (reader->Read(&block)) {
        bytes += block.hash().size();
        ++count;
    }
    const auto status = reader->Finish();
    benchmark::DoNotOptimize(bytes);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!status.ok() || count != kBlocks)
        throw std::runtime_error("the stub read " + std::to_string(count) + " blocks");
    return seconds;
}

void BM_CompactBlockRange(benchmark::State& state) {
    auto& s = setup();
    // One connection each, made before the clock starts, as the engine's client stands before it is used.
    const auto ours = s.channel();
    const auto bare = s.channel();
    double total = 0, baseline = 0;
    for (auto _ : state) {
        // Alternating the order keeps either side from always meeting a warmer server.
        const bool client_first = (state.iterations() % 2) == 0;
        double a = 0, b = 0;
        if (client_first) {
            a = time_client(ours);
            b = time_stub(bare);
        } else {
            b = time_stub(bare);
            a = time_client(ours);
        }
        total += a;
        baseline += b;
        state.SetIterationTime(a);
    }
    const double n = double(state.iterations());
    state.counters["seconds"] = total / n;
    state.counters["baseline"] = baseline / n;
    state.counters["ratio"] = total / baseline;
}
BENCHMARK(BM_CompactBlockRange)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
