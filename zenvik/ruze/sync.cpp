#include "ruze/sync.h"

// See net/proxy.cpp: a false positive of g++ 12 on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "bridge/error_chain.h"
#include "db/sqlite.h"
#include "init/log.h"
#include "ruze/issuance.h"
#include "sync/cancel.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

namespace zenvik::ruze::sync {

namespace asio = boost::asio;
using namespace boost::asio::experimental::awaitable_operators;
using boost::system::error_code;
using zcash_trees::types::SyncError;

namespace {

void debug(const std::string& text) {
    log::emit(log::Level::debug, kLogTarget, text);
}

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// What the block batcher hands to the pass.
struct Blocks {
    std::vector<CompactBlock> blocks; // never empty
};
struct Header {
    Bytes hash;
    std::uint32_t height = 0;
    std::uint32_t time = 0;
};
struct Cancel {};
struct Stall {};
struct Reorganization {
    std::uint32_t height = 0; // the block before the one that does not follow it
    std::vector<std::uint32_t> accounts;
};
using BlockMessage = std::variant<Blocks, Header, Cancel, Stall, Reorganization>;

inline constexpr std::size_t kBlockMessageCapacity = 2;
// An end marker (no value) follows the last message: closing an Asio channel would drop what it holds.
using BlockChannel = asio::experimental::concurrent_channel<void(error_code, std::optional<BlockMessage>)>;

// The pass's end of the channel: on every way out it drains the queue (which wakes a batcher waiting for
// room) and closes it, so that the batcher's next hand-over fails and it stops.
struct BlockReceiver {
    explicit BlockReceiver(std::shared_ptr<BlockChannel> c) : channel(std::move(c)) {}
    std::shared_ptr<BlockChannel> channel;
    BlockReceiver(const BlockReceiver&) = delete;
    BlockReceiver& operator=(const BlockReceiver&) = delete;
    ~BlockReceiver() {
        auto discard = [](error_code, std::optional<BlockMessage>) {};
        while (channel->try_receive(discard)) {
        }
        channel->close();
    }
};

// The batcher's three inputs arrive as events on one queue, each from a small task of its own, so that
// waiting for the first of them never takes a block from the stream only to lose it.
struct BlockArrived {
    CompactBlock block;
};
struct StreamEnded {};
struct Tick {};
struct CancelFired {};
using Event = std::variant<BlockArrived, StreamEnded, Tick, CancelFired>;

struct Inputs {
    explicit Inputs(const asio::any_io_executor& executor) : events(executor, 1), stop(executor, 0) {}
    asio::experimental::concurrent_channel<void(error_code, Event)> events;
    // Closed when the batcher stops: every input task is waiting on it besides its own source.
    asio::experimental::concurrent_channel<void(error_code)> stop;
};

asio::awaitable<void> stopped(Inputs& in) {
    co_await in.stop.async_receive(asio::as_tuple(asio::use_awaitable));
}

asio::awaitable<bool> post(Inputs& in, Event event) {
    auto [ec] =
        co_await in.events.async_send(error_code{}, std::move(event), asio::as_tuple(asio::use_awaitable));
    co_return !ec;
}

asio::awaitable<void> pump_blocks(std::shared_ptr<Inputs> in, net::CompactBlockStream blocks) {
    try {
        for (;;) {
            auto r = co_await (blocks.next() || stopped(*in));
            if (r.index() == 1)
                co_return;
            auto block = std::move(std::get<0>(r));
            const bool more = block.has_value();
            Event event = more ? Event(BlockArrived{std::move(*block)}) : Event(StreamEnded{});
            const bool posted = co_await post(*in, std::move(event));
            if (!posted || !more)
                co_return;
        }
    } catch (...) {
    }
}

// The first tick comes at once; after a late one the next comes at the next multiple of the period.
asio::awaitable<void> pump_ticks(std::shared_ptr<Inputs> in, std::chrono::milliseconds period) {
    try {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        const auto start = std::chrono::steady_clock::now();
        if (period.count() <= 0)
            period = std::chrono::milliseconds(1);
        std::int64_t k = 0;
        for (;;) {
            timer.expires_at(start + k * period);
            auto r = co_await (timer.async_wait(asio::as_tuple(asio::use_awaitable)) || stopped(*in));
            if (r.index() == 1)
                co_return;
            Event tick = Tick{};
            const bool posted = co_await post(*in, std::move(tick));
            if (!posted)
                co_return;
            const auto elapsed = std::chrono::steady_clock::now() - start;
            k = std::max<std::int64_t>(k + 1, elapsed / period + 1);
        }
    } catch (...) {
    }
}

asio::awaitable<void> pump_cancel(std::shared_ptr<Inputs> in, zenvik::sync::CancelReceiver cancel) {
    try {
        // A message and the going of every sending end both cancel.
        auto r = co_await (cancel.wait() || stopped(*in));
        if (r.index() == 0) {
            Event fired = CancelFired{};
            co_await post(*in, std::move(fired));
        }
    } catch (...) {
    }
}

asio::awaitable<bool> deliver(BlockChannel& out, BlockMessage message) {
    std::optional<BlockMessage> value(std::move(message));
    auto [ec] = co_await out.async_send(error_code{}, std::move(value), asio::as_tuple(asio::use_awaitable));
    co_return !ec;
}

struct BatcherSetup {
    std::vector<std::uint32_t> accounts;
    std::optional<Bytes> prev_hash;
    std::set<std::uint32_t> wanted;
    std::uint32_t start_height = 0;
    std::uint32_t threshold = 0;
    std::chrono::milliseconds period{};
};

asio::awaitable<void> batcher(std::shared_ptr<BlockChannel> out, BatcherSetup setup,
                              net::CompactBlockStream blocks, zenvik::sync::CancelReceiver cancel) {
    const auto executor = co_await asio::this_coro::executor;
    auto in = std::make_shared<Inputs>(executor);
    asio::co_spawn(executor, pump_blocks(in, std::move(blocks)), asio::detached);
    asio::co_spawn(executor, pump_ticks(in, setup.period), asio::detached);
    asio::co_spawn(executor, pump_cancel(in, std::move(cancel)), asio::detached);

    std::vector<CompactBlock> batch;
    std::uint64_t actions = 0;
    std::uint32_t current = setup.start_height;
    std::uint64_t next_height = setup.start_height;
    // Progress is counted in blocks received, not read off the current height: that is the start height
    // before the first block and after it alike, so the first block would not count.
    std::uint64_t received_blocks = 0;
    std::optional<std::uint64_t> at_last_tick;
    std::optional<Bytes> prev = std::move(setup.prev_hash);

    for (;;) {
        // No structured binding: g++ 12 does not keep one alive across a later suspension.
        std::tuple<error_code, Event> received =
            co_await in->events.async_receive(asio::as_tuple(asio::use_awaitable));
        if (std::get<0>(received))
            break;
        // A pass that has ended (a failure included) closes its end: reading on would only keep the
        // server's stream busy for a batch nobody takes.
        if (!out->is_open())
            break;
        Event& event = std::get<1>(received);
        if (std::holds_alternative<Tick>(event)) {
            debug("Syncing at height " + std::to_string(current));
            if (at_last_tick != received_blocks) {
                at_last_tick = received_blocks;
                continue;
            }
            debug("Connection stalled. Aborting...");
            BlockMessage m = Stall{};
            co_await deliver(*out, std::move(m));
            break;
        }
        if (std::holds_alternative<CancelFired>(event)) {
            debug("Sync cancelled");
            BlockMessage m = Cancel{};
            co_await deliver(*out, std::move(m));
            break;
        }
        if (std::holds_alternative<StreamEnded>(event)) {
            debug("no more blocks to process");
            if (!batch.empty()) {
                BlockMessage m = Blocks{std::move(batch)};
                co_await deliver(*out, std::move(m));
            }
            break;
        }
        auto& block = std::get<BlockArrived>(event).block;
        // A block out of the requested sequence is handed on with its batch, whose check fails it: its
        // height is the server's word and must not be stored, or taken for a fork below it.
        if (block.height() != next_height) {
            batch.push_back(std::move(block));
            BlockMessage m = Blocks{std::move(batch)};
            co_await deliver(*out, std::move(m));
            break;
        }
        ++next_height;
        ++received_blocks;
        const auto height = static_cast<std::uint32_t>(block.height());
        current = height;
        if (prev && bytes_of(block.prev_hash()) != *prev) {
            BlockMessage m = Reorganization{height - 1, setup.accounts};
            co_await deliver(*out, std::move(m));
            debug("Reorganization detected at block " + std::to_string(height));
            break;
        }
        prev = bytes_of(block.hash());
        if (setup.wanted.erase(height) > 0) {
            BlockMessage m = Header{bytes_of(block.hash()), height, block.time()};
            if (!co_await deliver(*out, std::move(m)))
                break;
        }
        // Ironwood actions are Orchard-form actions, trial-decrypted like the others: they count as the
        // shielded work of the batch too, or blocks of Ironwood alone would never close one.
        for (const auto& tx : block.vtx())
            actions += std::uint64_t(tx.outputs_size()) + std::uint64_t(tx.actions_size()) +
                       std::uint64_t(tx.ironwood_actions_size());
        batch.push_back(std::move(block));
        if (actions >= setup.threshold) {
            BlockMessage m = Blocks{std::move(batch)};
            const bool delivered = co_await deliver(*out, std::move(m));
            if (!delivered)
                break;
            batch.clear();
            actions = 0;
        }
    }

    in->stop.close();
    auto discard = [](error_code, Event) {};
    while (in->events.try_receive(discard)) {
    }
    in->events.close();
    debug("ruze_sync completed");
    std::optional<BlockMessage> end;
    co_await out->async_send(error_code{}, std::move(end), asio::as_tuple(asio::use_awaitable));
}

} // namespace

namespace {

asio::awaitable<void> send_or_fail(const MessageSender& tx, RuzeSyncMessage message, const char* context) {
    const bool sent = co_await tx.send(std::move(message));
    if (!sent)
        throw bridge::ChainedError(context, std::vector<std::string>{"the sync record queue is closed"});
}

// Sends the issued assets of a batch, checked first in full so that a bad entry sends none of them.
asio::awaitable<void> send_issuances(const std::vector<CompactBlock>& blocks, const MessageSender& tx) {
    std::vector<zcash_trees::types::Issuance> records;
    for (const auto& block : blocks)
        for (const auto& t : block.vtx())
            for (const auto& issuance : t.issuances()) {
                if (issuance.asset_desc_hash().size() != 32)
                    throw bridge::EngineError("Invalid asset_desc_hash length in issuance at height " +
                                              std::to_string(block.height()));
                const Bytes ik = bytes_of(issuance.ik());
                try {
                    check_issuer_key(ik);
                } catch (const std::exception&) {
                    throw bridge::EngineError("invalid issuer key in issuance");
                }
                zcash_trees::types::Issuance r;
                r.asset_desc_hash = bytes_of(issuance.asset_desc_hash());
                r.ik = ik;
                Hash desc{};
                std::copy_n(r.asset_desc_hash.begin(), desc.size(), desc.begin());
                const Hash base = asset_base_of(ik, desc);
                r.asset_base = Bytes(base.begin(), base.end());
                r.height = static_cast<std::uint32_t>(block.height());
                r.finalized = issuance.finalize();
                records.push_back(std::move(r));
            }
    for (auto& r : records) {
        RuzeSyncMessage m(std::move(r));
        co_await send_or_fail(tx, std::move(m), "sending issuance");
    }
}

bool has_ironwood(const Network& network) {
    const bool own_heights = network.kind != Network::Kind::Main && network.kind != Network::Kind::Test;
    return !own_heights || network.activation_height(zcash_trees::NetworkUpgrade::Nu6_3).has_value();
}

asio::awaitable<void> run(const Network& network, db::Connection& connection, std::uint32_t start_height,
                          const std::vector<SyncAccount>& accounts,
                          const CommitmentTreeFrontier& sapling_tree,
                          const CommitmentTreeFrontier& orchard_tree,
                          const CommitmentTreeFrontier& ironwood_tree, std::uint32_t actions_per_batch,
                          std::set<std::uint32_t> heights_without_time, net::CompactBlockStream blocks,
                          zenvik::sync::CancelReceiver cancel, MessageSender tx,
                          std::chrono::milliseconds stall_period) {
    auto sapling = SaplingSynchronizer::create(network, connection, accounts, start_height, sapling_tree, tx);
    auto orchard = OrchardSynchronizer::create(network, connection, accounts, start_height, orchard_tree, tx);
    std::optional<IronwoodSynchronizer> ironwood;
    if (has_ironwood(network))
        ironwood.emplace(
            IronwoodSynchronizer::create(network, connection, accounts, start_height, ironwood_tree, tx));
    if (sapling.keys().empty() && orchard.keys().empty() && (!ironwood || ironwood->keys().empty())) {
        debug("No keys to sync");
        co_return;
    }

    BatcherSetup setup;
    if (start_height > 0) {
        auto stmt = connection.prepare("SELECT hash FROM headers WHERE height = ?");
        stmt.bind(1, start_height - 1);
        if (stmt.step())
            setup.prev_hash = stmt.blob(0);
    }
    for (const auto& a : accounts)
        setup.accounts.push_back(a.id);
    setup.wanted = std::move(heights_without_time);
    setup.start_height = start_height;
    setup.threshold = actions_per_batch;
    setup.period = stall_period;

    const auto executor = co_await asio::this_coro::executor;
    auto channel = std::make_shared<BlockChannel>(executor, kBlockMessageCapacity);
    const BlockReceiver receiver{channel};
    std::uint64_t expected_height = start_height;
    asio::co_spawn(asio::make_strand(executor),
                   batcher(channel, std::move(setup), std::move(blocks), std::move(cancel)), asio::detached);

    for (;;) {
        std::tuple<error_code, std::optional<BlockMessage>> received =
            co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
        if (std::get<0>(received) || !std::get<1>(received))
            co_return;
        BlockMessage& message = *std::get<1>(received);
        if (auto* h = std::get_if<Header>(&message)) {
            RuzeSyncMessage m = zcash_trees::types::BlockHeader{h->height, std::move(h->hash), h->time};
            co_await send_or_fail(tx, std::move(m), "sending a block header");
            continue;
        }
        if (std::holds_alternative<Cancel>(message) || std::holds_alternative<Stall>(message)) {
            debug("Cancelling...");
            co_return;
        }
        if (auto* r = std::get_if<Reorganization>(&message)) {
            RuzeSyncMessage m = zcash_trees::types::Rewind{std::move(r->accounts), r->height};
            co_await send_or_fail(tx, std::move(m), "sending a rewind");
            co_return;
        }
        auto& batch = std::get<Blocks>(message).blocks;
        debug("Processing " + std::to_string(batch.size()) + " blocks");
        // A malformed block fails its batch before any of the batch's records goes out.
        for (const auto& b : batch) {
            if (b.height() != expected_height)
                throw bridge::EngineError("Malformed compact block at height " + std::to_string(b.height()));
            ++expected_height;
            check_compact_block(b);
        }
        co_await send_issuances(batch, tx);
        co_await sapling.add(batch);
        co_await orchard.add(batch);
        if (ironwood)
            co_await ironwood->add(batch);
        const auto& last = batch.back();
        RuzeSyncMessage header = zcash_trees::types::BlockHeader{static_cast<std::uint32_t>(last.height()),
                                                                 bytes_of(last.hash()), last.time()};
        co_await send_or_fail(tx, std::move(header), "sending a block header");
        RuzeSyncMessage commit = zcash_trees::types::Commit{};
        co_await send_or_fail(tx, std::move(commit), "sending a commit");
    }
}

} // namespace

asio::awaitable<void> ruze_sync(const Network& network, db::Connection& connection,
                                std::uint32_t start_height, const std::vector<SyncAccount>& accounts,
                                const CommitmentTreeFrontier& sapling_tree,
                                const CommitmentTreeFrontier& orchard_tree,
                                const CommitmentTreeFrontier& ironwood_tree, std::uint32_t actions_per_batch,
                                std::set<std::uint32_t> heights_without_time, net::CompactBlockStream blocks,
                                zenvik::sync::CancelReceiver cancel, MessageSender tx,
                                std::chrono::milliseconds stall_period) {
    try {
        co_await run(network, connection, start_height, accounts, sapling_tree, orchard_tree, ironwood_tree,
                     actions_per_batch, std::move(heights_without_time), std::move(blocks), std::move(cancel),
                     std::move(tx), stall_period);
    } catch (const SyncError& e) {
        if (e.kind() == SyncError::Kind::Other)
            throw;
        throw SyncError::Other(e);
    } catch (const std::exception& e) {
        throw SyncError::Other(e);
    }
}

} // namespace zenvik::ruze::sync
