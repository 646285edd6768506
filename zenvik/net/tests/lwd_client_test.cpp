// The lightwalletd client against a small scripted CompactTxStreamer on 127.0.0.1: what it sends, how it
// reads answers, and how its streams behave when the server fails, stalls or is abandoned.

#include "net/lwd.h"

#include "init/log.h"
#include "lwd/messages.h"

#include "short_deadlines.h"

#include <boost/asio/io_context.hpp>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace zenvik::net::lwd {
namespace {

namespace asio = boost::asio;
namespace rpc = cash::z::wallet::sdk::rpc;

// What the scripted server answers, and what it saw.
struct Script {
    std::mutex mutex;
    std::condition_variable changed;

    std::uint64_t tip = 0;
    // Blocks of the range call, sent in order; `cut_after` ends the stream with an error after that many.
    int range_blocks = 0;
    int cut_after = -1;
    std::size_t block_padding = 0;
    // Raw fields added to the block of this height (number, wire type 0 or 2).
    std::uint64_t odd_height = 0;
    std::vector<std::pair<int, int>> odd_fields;
    grpc::Status first_status = grpc::Status::OK;
    // The tip call holds its answer, and the range call stops writing after `hold_after` blocks, until
    // released or until the client gives up.
    bool hold_tip = false;
    int hold_after = -1;
    bool hold_mempool = false;
    bool mempool_cancelled = false;
    bool mempool_over = false;
    bool released = false;
    rpc::TreeState tree;
    rpc::SendResponse send;
    std::vector<rpc::RawTransaction> raws;
    // Seen:
    rpc::BlockRange range;
    rpc::TransparentAddressBlockFilter taddress;
    rpc::TxFilter filter;
    rpc::RawTransaction sent;
    int written = 0;
    bool range_over = false;
    bool write_failed = false;
    bool gave_up = false;

    // Waits until released or the client cancels the call (its deadline, or the stream's idle limit);
    // whether it was cancelled.
    bool hold(grpc::ServerContext* context) {
        std::unique_lock lock(mutex);
        while (!released && !context->IsCancelled())
            changed.wait_for(lock, std::chrono::milliseconds(20));
        gave_up = context->IsCancelled();
        changed.notify_all();
        return gave_up;
    }
};

rpc::CompactBlock block_at(std::uint64_t height, std::size_t padding) {
    rpc::CompactBlock b;
    b.set_height(height);
    b.set_hash(std::string(32, static_cast<char>(height & 0xff)));
    b.set_header(std::string(padding, 'h'));
    b.add_vtx()->set_index(height);
    return b;
}

class ScriptedStreamer final : public rpc::CompactTxStreamer::Service {
public:
    explicit ScriptedStreamer(Script& s) : m(s) {}

    grpc::Status GetLatestBlock(grpc::ServerContext* context, const rpc::ChainSpec*, rpc::BlockId* out) override {
        bool hold = false;
        {
            std::lock_guard lock(m.mutex);
            hold = m.hold_tip;
        }
        if (hold)
            m.hold(context);
        std::lock_guard lock(m.mutex);
        if (!m.first_status.ok())
            return m.first_status;
        out->set_height(m.tip);
        return grpc::Status::OK;
    }
    grpc::Status GetBlock(grpc::ServerContext*, const rpc::BlockId* id, rpc::CompactBlock* out) override {
        *out = block_at(id->height(), 0);
        return grpc::Status::OK;
    }
    grpc::Status GetBlockRange(grpc::ServerContext* context, const rpc::BlockRange* range,
                               grpc::ServerWriter<rpc::CompactBlock>* writer) override {
        int count = 0, cut = 0, hold_after = -1;
        std::size_t padding = 0;
        std::uint64_t odd_height = 0;
        std::vector<std::pair<int, int>> odd_fields;
        {
            std::lock_guard lock(m.mutex);
            m.range = *range;
            if (!m.first_status.ok())
                return m.first_status;
            count = m.range_blocks;
            cut = m.cut_after;
            hold_after = m.hold_after;
            padding = m.block_padding;
            odd_height = m.odd_height;
            odd_fields = m.odd_fields;
        }
        grpc::Status result = grpc::Status::OK;
        for (int i = 0; i < count; ++i) {
            if (i == hold_after) {
                m.hold(context);
                break;
            }
            if (i == cut) {
                result = grpc::Status(grpc::StatusCode::INTERNAL, "lost the chain");
                break;
            }
            auto block = block_at(range->start().height() + i, padding);
            if (block.height() == odd_height) {
                auto* unknown = block.GetReflection()->MutableUnknownFields(block.mutable_vtx(0));
                for (auto [number, type] : odd_fields) {
                    if (type == 0)
                        unknown->AddVarint(number, 1);
                    else
                        unknown->AddLengthDelimited(number, "xy");
                }
            }
            if (!writer->Write(block)) {
                std::lock_guard lock(m.mutex);
                m.write_failed = true;
                break;
            }
            std::lock_guard lock(m.mutex);
            ++m.written;
        }
        std::lock_guard lock(m.mutex);
        m.range_over = true;
        m.changed.notify_all();
        return result;
    }
    grpc::Status GetTransaction(grpc::ServerContext*, const rpc::TxFilter* filter, rpc::RawTransaction* out) override {
        std::lock_guard lock(m.mutex);
        m.filter = *filter;
        if (m.raws.empty())
            return grpc::Status(grpc::StatusCode::NOT_FOUND, "no such transaction");
        *out = m.raws.front();
        return grpc::Status::OK;
    }
    grpc::Status SendTransaction(grpc::ServerContext*, const rpc::RawTransaction* raw, rpc::SendResponse* out) override {
        std::lock_guard lock(m.mutex);
        m.sent = *raw;
        *out = m.send;
        return grpc::Status::OK;
    }
    grpc::Status GetTaddressTxids(grpc::ServerContext*, const rpc::TransparentAddressBlockFilter* filter,
                                  grpc::ServerWriter<rpc::RawTransaction>* writer) override {
        std::vector<rpc::RawTransaction> raws;
        {
            std::lock_guard lock(m.mutex);
            m.taddress = *filter;
            if (!m.first_status.ok())
                return m.first_status;
            raws = m.raws;
        }
        for (const auto& raw : raws)
            writer->Write(raw);
        return grpc::Status::OK;
    }
    grpc::Status GetMempoolStream(grpc::ServerContext* context, const rpc::Empty*,
                                  grpc::ServerWriter<rpc::RawTransaction>* writer) override {
        std::vector<rpc::RawTransaction> raws;
        bool hold = false;
        {
            std::lock_guard lock(m.mutex);
            if (!m.first_status.ok())
                return m.first_status;
            raws = m.raws;
            hold = m.hold_mempool;
        }
        // A quiet mempool: nothing at all is sent until released.
        if (hold) {
            const bool cancelled = m.hold(context);
            std::lock_guard lock(m.mutex);
            m.mempool_cancelled = cancelled;
            m.mempool_over = true;
            m.changed.notify_all();
        }
        for (const auto& raw : raws)
            writer->Write(raw);
        return grpc::Status::OK;
    }
    grpc::Status GetTreeState(grpc::ServerContext*, const rpc::BlockId*, rpc::TreeState* out) override {
        std::lock_guard lock(m.mutex);
        *out = m.tree;
        return grpc::Status::OK;
    }

private:
    Script& m;
};

struct Fixture {
    Script script;
    ScriptedStreamer service{script};
    std::unique_ptr<grpc::Server> server;
    int port = 0;
    asio::io_context io;

    Fixture() {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&service);
        server = builder.BuildAndStart();
    }
    ~Fixture() { server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5)); }

    std::unique_ptr<CompactTxStreamerClient> client() {
        return std::make_unique<CompactTxStreamerClient>(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
    }

    // Runs the io_context until `task` is done; stream tasks it started may still be waiting.
    template <typename T> T run(asio::awaitable<T> task) {
        std::optional<T> result;
        std::exception_ptr failure;
        bool done = false;
        asio::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
            failure = e;
            if (!e)
                result = std::move(value);
            done = true;
        });
        io.restart();
        while (!done)
            io.run_one();
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }

    template <typename Pred> bool wait_for(Pred pred) {
        std::unique_lock lock(script.mutex);
        return script.changed.wait_for(lock, std::chrono::seconds(30), pred);
    }
};

template <typename T> asio::awaitable<std::vector<T>> drain(Stream<T> stream) {
    std::vector<T> all;
    while (auto item = co_await stream.next())
        all.push_back(std::move(*item));
    co_return all;
}

// The text of what `task` threw, or "no failure".
template <typename T> std::string failure_of(Fixture& f, asio::awaitable<T> task) {
    try {
        f.run(std::move(task));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

const Network kRegtest = Network::regtest(false);

// A v5 transaction with one transparent output, made for `height` on the regression-test network.
std::string raw_v5(std::uint32_t height, std::size_t script_bytes) {
    Transaction tx;
    tx.version = 5;
    tx.overwintered = true;
    tx.version_group_id = zcash_protocol::kV5VersionGroupId;
    tx.consensus_branch_id = kRegtest.consensus_branch_id(height);
    tx.expiry_height = height + 20;
    zcash_protocol::TxIn in;
    in.prevout.hash[0] = 1;
    in.script_sig = {0x51};
    tx.vin.push_back(in);
    tx.vout.push_back({1234, zcash_protocol::Bytes(script_bytes, 0x6a)});
    auto bytes = zcash_protocol::write_transaction(tx);
    return std::string(bytes.begin(), bytes.end());
}

rpc::RawTransaction raw_at(std::uint64_t height, std::size_t script_bytes = 10) {
    rpc::RawTransaction raw;
    raw.set_height(height);
    raw.set_data(raw_v5(static_cast<std::uint32_t>(height), script_bytes));
    return raw;
}

TEST(LwdClient, UnaryCallsSendWhatTheyShouldAndReadTheAnswers) {
    Fixture f;
    f.script.tip = (1ull << 32) + 77;
    auto client = f.client();
    // Heights travel as 64 bits and come back cut to their low 32.
    EXPECT_EQ(f.run(client->latest_height()), 77u);

    auto block = f.run(client->block(kRegtest, 4000000000u));
    EXPECT_EQ(block.height(), 4000000000u);
    // The network parameters do not change a block.
    EXPECT_EQ(f.run(client->block(Network::main(), 4000000000u)).SerializeAsString(), block.SerializeAsString());

    f.script.raws = {raw_at(12)};
    std::vector<std::uint8_t> id(32);
    for (int i = 0; i < 32; ++i)
        id[i] = static_cast<std::uint8_t>(i);
    auto [height, tx] = f.run(client->transaction(kRegtest, id));
    EXPECT_EQ(height, 12u);
    ASSERT_EQ(tx.vout.size(), 1u);
    EXPECT_EQ(tx.vout[0].value, 1234);
    EXPECT_EQ(f.script.filter.hash(), std::string(id.begin(), id.end()));
    EXPECT_FALSE(f.script.filter.has_block());
    EXPECT_EQ(f.script.filter.index(), 0u);
}

TEST(LwdClient, FailuresCarryTheStatusAndTheServersText) {
    Fixture f;
    auto client = f.client();
    auto text = failure_of(f, client->transaction(kRegtest, std::vector<std::uint8_t>(32)));
    EXPECT_NE(text.find("NotFound"), std::string::npos) << text;
    EXPECT_NE(text.find("no such transaction"), std::string::npos) << text;

    // A transaction the protocol code cannot read fails with its reason.
    rpc::RawTransaction junk;
    junk.set_height(5);
    junk.set_data(std::string("\x05\x00\x00\x80" "junk", 8));
    f.script.raws = {junk};
    text = failure_of(f, client->transaction(kRegtest, std::vector<std::uint8_t>(32)));
    EXPECT_NE(text.find("version group"), std::string::npos) << text;

    f.script.first_status = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "go away");
    try {
        f.run(client->latest_height());
        ADD_FAILURE() << "no failure";
    } catch (const GrpcError& e) {
        EXPECT_EQ(e.code(), static_cast<int>(grpc::StatusCode::PERMISSION_DENIED));
        EXPECT_NE(std::string(e.what()).find("go away"), std::string::npos);
    }
}

TEST(LwdClient, AServerThatIsGoneIsNotReady) {
    Fixture f;
    auto client = f.client();
    f.server->Shutdown();
    f.server->Wait();
    auto text = failure_of(f, client->latest_height());
    EXPECT_NE(text.find("Service was not ready: "), std::string::npos) << text;
}

// A server that takes a call and never answers it: a unary call fails at its deadline, a stream that
// never starts fails at the same limit, and one that goes quiet ends after its idle limit with the blocks
// it had sent. The server sees each call given up.
TEST(LwdClient, AServerThatStaysSilentFailsTheCallOrEndsTheStreamAtItsLimit) {
    const zenvik::test::ShortDeadlines limits;
    Fixture f;
    auto client = f.client();
    const std::string deadline = "status: DeadlineExceeded, message: \"Deadline Exceeded\"";
    {
        std::lock_guard lock(f.script.mutex);
        f.script.hold_tip = true;
    }
    EXPECT_EQ(failure_of(f, client->latest_height()), deadline);
    EXPECT_TRUE(f.wait_for([&] { return f.script.gave_up; }));

    for (const int sent : {0, 2}) {
        SCOPED_TRACE(sent);
        {
            std::lock_guard lock(f.script.mutex);
            f.script.range_blocks = 5;
            f.script.hold_after = sent;
            f.script.gave_up = false;
            f.script.range_over = false;
        }
        if (sent == 0) {
            EXPECT_EQ(failure_of(f, client->block_range(kRegtest, 100, 104)), deadline);
        } else {
            // Only the idle limit is under test here, and long enough for the headers and first two blocks
            // to come on a busy machine.
            net::NetDeadlines idle_only;
            idle_only.grpc_stream_idle = std::chrono::seconds(2);
            const zenvik::test::ShortDeadlines idle(idle_only);
            auto stream = f.run(client->block_range(kRegtest, 100, 104));
            auto blocks = f.run(drain(std::move(stream)));
            ASSERT_EQ(blocks.size(), 2u);
            EXPECT_EQ(blocks[1].height(), 101u);
        }
        EXPECT_TRUE(f.wait_for([&] { return f.script.gave_up && f.script.range_over; }));
    }
}

// The mempool's server may say nothing until a transaction comes: its stream is given no time limit.
TEST(LwdClient, AQuietMempoolStreamIsNotCutByTheTimeLimits) {
    std::optional<zenvik::test::ShortDeadlines> limits(std::in_place);
    Fixture f;
    auto client = f.client();
    {
        std::lock_guard lock(f.script.mutex);
        f.script.raws = {raw_at(300), raw_at(301)};
        f.script.hold_mempool = true;
    }
    auto opening = client->mempool_stream(kRegtest);
    asio::co_spawn(f.io, std::move(opening), [&](std::exception_ptr, TransactionStream) {});
    // Unary calls held the same way fail at their limit: after two of them the mempool stream has waited
    // twice as long as any limit.
    {
        std::lock_guard lock(f.script.mutex);
        f.script.hold_tip = true;
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(failure_of(f, client->latest_height()), "status: DeadlineExceeded, message: \"Deadline Exceeded\"");
    // The call that must get through runs under the process's own limits.
    limits.reset();
    {
        std::lock_guard lock(f.script.mutex);
        f.script.hold_tip = false;
        f.script.released = true;
        f.script.changed.notify_all();
    }
    EXPECT_EQ(f.run(client->latest_height()), 0u);
    ASSERT_TRUE(f.wait_for([&] { return f.script.mempool_over; }));
    std::lock_guard lock(f.script.mutex);
    EXPECT_FALSE(f.script.mempool_cancelled);
}

TEST(LwdClient, TreeStatesFollowTheHexRules) {
    struct Case {
        std::string sapling, orchard, ironwood;
        std::string failure; // empty: success
        std::vector<std::uint8_t> s, o, i;
    };
    const std::vector<Case> cases = {
        {"", "", "", "", {}, {}, {}},
        {"00ff", "0A0b", "c0DE", "", {0x00, 0xff}, {0x0a, 0x0b}, {0xc0, 0xde}},
        {"01", "02", "", "", {0x01}, {0x02}, {}},
        // A broken Ironwood text is a broken answer, not an empty tree.
        {"01", "02", "abc", "Failed to decode ironwood tree hex", {}, {}, {}},
        {"01", "02", "zz", "Failed to decode ironwood tree hex", {}, {}, {}},
        {"0", "02", "03", "Failed to decode sapling tree hex", {}, {}, {}},
        {"0g", "02", "03", "Failed to decode sapling tree hex", {}, {}, {}},
        {"01", "x2", "03", "Failed to decode orchard tree hex", {}, {}, {}},
        {"01", "020", "03", "Failed to decode orchard tree hex", {}, {}, {}},
        {"0x01", "02", "03", "Failed to decode sapling tree hex", {}, {}, {}},
    };
    Fixture f;
    auto client = f.client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sapling + "/" + c.orchard + "/" + c.ironwood);
        f.script.tree.set_sapling_tree(c.sapling);
        f.script.tree.set_orchard_tree(c.orchard);
        f.script.tree.set_ironwood_tree(c.ironwood);
        if (!c.failure.empty()) {
            EXPECT_EQ(failure_of(f, client->tree_state(10)), c.failure);
            continue;
        }
        auto trees = f.run(client->tree_state(10));
        EXPECT_EQ(trees.sapling, c.s);
        EXPECT_EQ(trees.orchard, c.o);
        EXPECT_EQ(trees.ironwood, c.i);
    }
}

TEST(LwdClient, BroadcastsTrimQuotesAndARejectionIsAFailureWithTheServersText) {
    struct Case {
        std::int32_t code;
        std::string message;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "\"abcd\"", "abcd"},
        {0, "\"\"\"abcd\"\"", "abcd"},
        {0, "ab\"cd", "ab\"cd"},
        {0, "abcd", "abcd"},
        {0, "\"\"", ""},
        {-1, "\"bad-txns-inputs-spent\"", "\"bad-txns-inputs-spent\""},
        {-26, "66: insufficient priority", "66: insufficient priority"},
    };
    Fixture f;
    auto client = f.client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        f.script.send.set_error_code(c.code);
        f.script.send.set_error_message(c.message);
        auto result = f.run(client->send_transaction(321, {1, 2, 3}));
        EXPECT_EQ(result.error_code, c.code);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(f.script.sent.data(), std::string("\x01\x02\x03"));
        EXPECT_EQ(f.script.sent.height(), 321u);
        if (c.code == 0) {
            EXPECT_EQ(f.run(client->post_transaction(321, {1, 2, 3})), c.text);
            continue;
        }
        // The interface never hands a rejection out as if it were a transaction id.
        try {
            f.run(client->post_transaction(321, {1, 2, 3}));
            ADD_FAILURE() << "a rejected broadcast succeeded";
        } catch (const BroadcastRejected& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST(LwdClient, ARangeArrivesInOrderWithTheRequestedBounds) {
    Fixture f;
    f.script.range_blocks = 25;
    auto client = f.client();
    auto blocks = f.run(drain(f.run(client->block_range(kRegtest, 100, 124))));
    ASSERT_EQ(blocks.size(), 25u);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i].height(), 100 + i);
    EXPECT_EQ(f.script.range.start().height(), 100u);
    EXPECT_EQ(f.script.range.end().height(), 124u);
    EXPECT_TRUE(f.script.range.start().hash().empty());
    EXPECT_EQ(f.script.range.spam_filter_threshold(), 0u);
}

TEST(LwdClient, FieldsOutsideTheMessageSetAreSkippedAndAWrongWireTypeEndsTheRange) {
    struct Case {
        std::vector<std::pair<int, int>> fields;
        std::size_t blocks;
    };
    const std::vector<Case> cases = {
        {{{7, 0}, {8, 2}}, 5},
        // The transaction's `fee` is a varint; sent length-delimited it does not decode.
        {{{3, 2}}, 2},
        {{{8, 0}, {2, 0}}, 2},
    };
    Fixture f;
    f.script.range_blocks = 5;
    f.script.odd_height = 3;
    auto client = f.client();
    for (const auto& c : cases) {
        f.script.odd_fields = c.fields;
        auto blocks = f.run(drain(f.run(client->block_range(kRegtest, 1, 5))));
        ASSERT_EQ(blocks.size(), c.blocks);
        if (c.blocks == 5) {
            EXPECT_EQ(blocks[2].vtx(0).index(), 3u);
        }
    }
}

TEST(LwdClient, ARangeThatFailsAfterThreeBlocksDeliversThemAndEnds) {
    Fixture f;
    f.script.range_blocks = 10;
    f.script.cut_after = 3;
    auto client = f.client();
    auto blocks = f.run(drain(f.run(client->block_range(kRegtest, 1, 10))));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].height(), 3u);
}

TEST(LwdClient, AnErrorStatusBeforeAnyMessageFailsTheStreamOperationsThemselves) {
    Fixture f;
    f.script.first_status = grpc::Status(grpc::StatusCode::UNAVAILABLE, "syncing");
    auto client = f.client();
    for (const auto& text : {failure_of(f, client->block_range(kRegtest, 1, 2)),
                             failure_of(f, client->taddress_txs(kRegtest, "tmXyz", 1, 2)),
                             failure_of(f, client->mempool_stream(kRegtest))}) {
        EXPECT_NE(text.find("syncing"), std::string::npos) << text;
        EXPECT_NE(text.find("Unavailable"), std::string::npos) << text;
    }
}

TEST(LwdClient, DroppingARangeStopsTheServerStream) {
    Fixture f;
    f.script.range_blocks = 2000;
    f.script.block_padding = 20000;
    auto client = f.client();
    {
        auto stream = f.run(client->block_range(kRegtest, 1, 2000));
        auto first = f.run([](CompactBlockStream& s) -> asio::awaitable<std::optional<CompactBlock>> {
            co_return co_await s.next();
        }(stream));
        ASSERT_TRUE(first);
        EXPECT_EQ(first->height(), 1u);
    }
    // The task ends at its next hand-over and closes the call; the server's next write fails.
    f.io.restart();
    f.io.run();
    ASSERT_TRUE(f.wait_for([&] { return f.script.range_over; }));
    EXPECT_TRUE(f.script.write_failed);
    EXPECT_LT(f.script.written, 2000);
}

TEST(LwdClient, TransparentHistoryIsParsedAndLoggedAndRangesAreLogged) {
    log::install(log::Filter::parse("info"));
    log::set_filter(log::Filter::parse("zenvik::net::lwd=debug"));
    std::mutex mutex;
    std::vector<std::string> lines;
    log::set_forwarder([&](const log::Record& r) {
        std::lock_guard lock(mutex);
        lines.push_back(r.message);
    });

    Fixture f;
    const std::uint64_t high = (1ull << 32) + 5;
    f.script.raws = {raw_at(7, 4), raw_at(high, 200)};
    auto client = f.client();
    auto items = f.run(drain(f.run(client->taddress_txs(kRegtest, "tmAddress", 3, 9))));
    f.run(drain(f.run(client->block_range(kRegtest, 4000000000u, 4000000001u))));
    log::set_forwarder({});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Fetching block range from 4000000000 to 4000000001"),
              lines.end());

    EXPECT_EQ(f.script.taddress.address(), "tmAddress");
    EXPECT_EQ(f.script.taddress.range().start().height(), 3u);
    EXPECT_EQ(f.script.taddress.range().end().height(), 9u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].height, 7u);
    EXPECT_EQ(items[0].size, f.script.raws[0].data().size());
    // Above 32 bits the height is cut for the item and the branch; the record shows all of it.
    EXPECT_EQ(items[1].height, 5u);
    EXPECT_EQ(items[1].tx.consensus_branch_id, kRegtest.consensus_branch_id(5));

    std::vector<std::string> records;
    for (const auto& l : lines)
        if (l.rfind("LWD raw_tx: ", 0) == 0)
            records.push_back(l);
    ASSERT_EQ(records.size(), 2u);
    auto id = zcash_protocol::txid(items[0].tx);
    std::string display;
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", *it);
        display += two;
    }
    const auto& raw0 = f.script.raws[0].data();
    std::string hex0;
    for (unsigned char c : raw0) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex0 += two;
    }
    ASSERT_LT(raw0.size(), 120u);
    char branch[16];
    std::snprintf(branch, sizeof branch, "0x%08x", kRegtest.consensus_branch_id(7));
    EXPECT_EQ(records[0], "LWD raw_tx: height=7 branch_id=" + std::string(branch) + " txid=" + display +
                              " size=" + std::to_string(raw0.size()) +
                              " has_transparent=true n_vin=1 n_vout=1 raw_hex_first120=" + hex0);
    EXPECT_NE(records[1].find("height=4294967301 "), std::string::npos) << records[1];
    const auto shown = records[1].substr(records[1].find("raw_hex_first120=") + 17);
    EXPECT_EQ(shown.size(), 240u);
}

TEST(LwdClient, AnUnreadableTransactionEndsTheStreamAfterTheGoodOnes) {
    Fixture f;
    rpc::RawTransaction junk;
    junk.set_height(8);
    junk.set_data("junk");
    f.script.raws = {raw_at(7), junk, raw_at(9)};
    auto client = f.client();
    auto items = f.run(drain(f.run(client->mempool_stream(kRegtest))));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].height, 7u);
}

} // namespace
} // namespace zenvik::net::lwd
