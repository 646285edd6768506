#include "sync/run.h"

#include "budget/budget.h"
#include "init/log.h"
#include "lwd/messages.h"
#include "memo/memo.h"
#include "ruze/sync.h"
#include "sync/cancel.h"
#include "sync/heights.h"
#include "sync/syncing.h"
#include "sync/transparent.h"
#include "sync/writer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

// See net/proxy.cpp: a false positive of g++ 12 on Asio's coroutine frames.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <atomic>
#include <map>
#include <string>

namespace zenvik::sync {

namespace types = zcash_trees::types;
using zcash_trees::ruze::legacy::CommitmentTreeFrontier;

namespace {
std::atomic<long long>& stall_setting() {
    static std::atomic<long long> ms{60'000};
    return ms;
}
} // namespace

std::chrono::milliseconds stall_period() { return std::chrono::milliseconds(stall_setting().load()); }
void set_stall_period(std::chrono::milliseconds period) { stall_setting().store(period.count()); }

void prune_witnesses(db::Connection& c, std::uint32_t account, std::uint32_t height, std::uint32_t depth) {
    const std::uint32_t cutoff = height > depth ? height - depth : 0;
    c.prepare("DELETE FROM witnesses WHERE account = ?1 AND height < ?2 AND height < "
              "(SELECT COALESCE(MIN(height), 0) FROM sync_heights WHERE account = ?1)")
        .bind_all(account, cutoff)
        .run();
}

namespace {

constexpr const char* kTarget = "zenvik::sync";

void debug(const std::string& text) { log::emit(log::Level::debug, kTarget, text); }

std::optional<std::uint32_t> synced_height(db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT MIN(height) FROM sync_heights WHERE account = ?");
    s.bind(1, account);
    if (!s.step() || s.is_null(0))
        return std::nullopt;
    return s.u32(0);
}

// The same lengths the synchronizers accept: another stored key counts as none.
bool has_shielded_key(db::Connection& c, std::uint32_t account) {
    auto s = c.prepare("SELECT 1 FROM sapling_accounts WHERE account = ?1 AND length(xvk) = 128 UNION ALL "
                       "SELECT 1 FROM orchard_accounts WHERE account = ?1 AND length(xvk) = 96");
    s.bind(1, account);
    return s.step();
}

std::vector<ruze::sync::SyncAccount> pass_accounts(db::Connection& c, const std::vector<std::uint32_t>& ids) {
    std::vector<ruze::sync::SyncAccount> out;
    auto s = c.prepare("SELECT use_internal FROM accounts WHERE id_account = ?");
    for (const auto id : ids) {
        s.bind(1, id);
        ruze::sync::SyncAccount a;
        a.id = id;
        a.use_internal = s.step() && s.boolean(0);
        s.reset();
        out.push_back(a);
    }
    return out;
}

// An empty tree state is an empty tree, not read.
CommitmentTreeFrontier frontier(const std::vector<std::uint8_t>& bytes, const char* pool) {
    if (bytes.empty())
        return {};
    auto read = CommitmentTreeFrontier::read(bytes);
    if (!read)
        throw bridge::EngineError(std::string("Failed to read the ") + pool + " tree state: " + read.error());
    return *read;
}

std::optional<types::Bytes> stored_hash(db::Connection& c, std::uint32_t height) {
    auto s = c.prepare("SELECT hash FROM headers WHERE height = ?");
    s.bind(1, height);
    if (!s.step())
        return std::nullopt;
    return s.blob(0);
}

types::BlockHeader header_of(const net::CompactBlock& block) {
    types::BlockHeader h;
    h.height = static_cast<std::uint32_t>(block.height());
    h.hash.assign(block.hash().begin(), block.hash().end());
    h.time = block.time();
    return h;
}

void store_records(db::Connection& c, const std::vector<types::RuzeSyncMessage>& records) {
    WriterState state;
    db::in_transaction(c, [&] {
        for (const auto& r : records)
            handle_message(c, state, r);
    });
}

// The shielded part of one pass: the engine from its own task, its failure sent on to the writer.
boost::asio::awaitable<void> shielded_sync(zcash_trees::Network network, std::shared_ptr<coin::Pool> pool,
                                           std::uint32_t start, std::vector<ruze::sync::SyncAccount> accounts,
                                           net::TreeStates trees, std::uint32_t threshold,
                                           std::set<std::uint32_t> heights, net::CompactBlockStream blocks,
                                           CancelReceiver cancel, ruze::MessageSender tx,
                                           std::chrono::milliseconds stall) {
    auto connection = pool->acquire();
    debug("Start sync");
    std::optional<types::SyncError> failure;
    try {
        const auto sapling = frontier(trees.sapling, "Sapling");
        const auto orchard = frontier(trees.orchard, "Orchard");
        const auto ironwood = frontier(trees.ironwood, "Ironwood");
        auto pass = ruze::sync::ruze_sync(network, *connection, start, accounts, sapling, orchard, ironwood,
                                          threshold, std::move(heights), std::move(blocks), std::move(cancel), tx,
                                          stall);
        co_await std::move(pass);
    } catch (const std::exception& e) {
        failure = types::SyncError::Other(e);
        log::emit(log::Level::error, kTarget, "Error during ruze sync: " + failure->diagnostic());
    }
    if (failure) {
        // A writer that has gone already needs no news of it.
        auto send = tx.send(std::move(*failure));
        co_await std::move(send);
    }
    debug("Sync finished");
}


// A run cancelled while it waits on the server ends at once: the call goes on in a task of its own that
// keeps the server alive, and its answer is dropped.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("Sync cancelled") {}
};

template <typename T>
boost::asio::awaitable<T> unless_cancelled(boost::asio::awaitable<T> call, std::shared_ptr<net::LwdServer> server,
                                           const CancelSender& cancel_sender, const CancelReceiver& run_cancel) {
    if (run_cancel.fired())
        throw Cancelled();
    struct Shared {
        explicit Shared(const boost::asio::any_io_executor& ex) : done(ex, 2) {}
        boost::asio::experimental::concurrent_channel<void(boost::system::error_code, bool)> done;
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto executor = co_await boost::asio::this_coro::executor;
    auto shared = std::make_shared<Shared>(executor);
    auto answer = [](std::shared_ptr<Shared> sh, std::shared_ptr<net::LwdServer> hold,
                     boost::asio::awaitable<T> op) -> boost::asio::awaitable<void> {
        try {
            sh->value.emplace(co_await std::move(op));
        } catch (...) {
            sh->error = std::current_exception();
        }
        sh->done.try_send(boost::system::error_code{}, false);
        (void)hold;
    }(shared, std::move(server), std::move(call));
    boost::asio::co_spawn(executor, std::move(answer), boost::asio::detached);
    auto watch = [](std::weak_ptr<Shared> weak, CancelReceiver receiver) -> boost::asio::awaitable<void> {
        auto waiting = receiver.wait();
        co_await std::move(waiting);
        if (auto sh = weak.lock())
            sh->done.try_send(boost::system::error_code{}, true);
    }(shared, cancel_sender.subscribe(executor));
    boost::asio::co_spawn(executor, std::move(watch), boost::asio::detached);
    auto receive = shared->done.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    auto [ec, cancelled] = co_await std::move(receive);
    if (ec || cancelled || !shared->value) {
        if (shared->error && !cancelled)
            std::rethrow_exception(shared->error);
        throw Cancelled();
    }
    co_return std::move(*shared->value);
}

class Run {
public:
    Run(zcash_trees::Network network, std::shared_ptr<coin::Pool> pool, ClientFactory open_client,
        std::vector<std::uint32_t> accounts, std::uint32_t tip, RunSettings settings, Progress progress,
        CancelReceiver cancel)
        : m_network(std::move(network)), m_pool(std::move(pool)), m_open(std::move(open_client)),
          m_accounts(std::move(accounts)), m_tip(tip), m_settings(settings), m_progress(std::move(progress)),
          m_cancel(std::move(cancel)) {}

    boost::asio::awaitable<std::uint32_t> run(CancelSender cancel_sender) {
        {
            auto c = m_pool->acquire();
            for (const auto a : m_accounts)
                prune_witnesses(*c, a, m_tip, m_settings.checkpoint_depth);
        }
        try {
            {
                auto opening = open_server(cancel_sender);
                auto server = co_await std::move(opening);
                auto latest = unless_cancelled(server->latest_height(), server, cancel_sender, m_cancel);
                m_tip = std::min(m_tip, co_await std::move(latest));
            }
            while (!m_cancel.fired()) {
                auto next = pass(cancel_sender);
                if (!co_await std::move(next))
                    break;
            }
            if (!m_cancel.fired()) {
                auto last = finish(cancel_sender);
                co_await std::move(last);
            }
        } catch (const Cancelled&) {
            debug("Sync cancelled");
        }
        co_return lowest();
    }

private:
    std::uint32_t lowest() {
        auto c = m_pool->acquire();
        std::optional<std::uint32_t> low;
        for (const auto a : m_accounts)
            if (const auto h = synced_height(*c, a))
                low = low ? std::min(*low, *h) : *h;
        return low.value_or(0);
    }

    // One pass over the lowest set of accounts; false when every account is at the tip.
    boost::asio::awaitable<bool> pass(const CancelSender& cancel_sender) {
        std::map<std::uint32_t, std::vector<std::uint32_t>> sets;
        bool keys = false;
        {
            auto c = m_pool->acquire();
            for (const auto a : m_accounts)
                if (const auto h = synced_height(*c, a); h && *h < m_tip)
                    sets[*h].push_back(a);
            if (sets.empty())
                co_return false;
            for (const auto a : sets.begin()->second)
                keys = keys || has_shielded_key(*c, a);
        }
        const std::uint32_t from = sets.begin()->first;
        const std::vector<std::uint32_t> group = sets.begin()->second;
        std::uint32_t end = std::next(sets.begin()) != sets.end() ? std::next(sets.begin())->first : m_tip;
        std::uint32_t threshold = m_settings.actions_per_batch;
        const std::uint32_t near = m_tip > m_settings.checkpoint_depth ? m_tip - m_settings.checkpoint_depth : 0;
        if (from < near)
            end = std::min(end, near);
        else
            threshold = 0;
        const auto sapling = m_network.activation_height(zcash_protocol::NetworkUpgrade::Sapling).value_or(0);
        const std::uint32_t start = std::max(from + 1, sapling);

        auto opening = open_server(cancel_sender);
        auto server = co_await std::move(opening);
        WriterOutcome outcome;
        if (keys && start <= end) {
            std::vector<ruze::sync::SyncAccount> accounts;
            std::set<std::uint32_t> wanted;
            {
                auto c = m_pool->acquire();
                accounts = pass_accounts(*c, group);
                wanted = get_heights_without_time(*c);
            }
            auto states = unless_cancelled(server->tree_state(start - 1), server, cancel_sender, m_cancel);
            auto trees = co_await std::move(states);
            auto range = unless_cancelled(server->block_range(m_network, start, end), server, cancel_sender, m_cancel);
            auto blocks = co_await std::move(range);
            auto executor = co_await boost::asio::this_coro::executor;
            // A cancel reaches only the receivers there are when it is sent: one that came after the block
            // range's own watch and before this subscription reached the run's receiver alone, and the pass
            // would wait on the stream until its stall limit.
            auto shielded_cancel = cancel_sender.subscribe(executor);
            if (m_cancel.fired())
                throw Cancelled();
            auto [tx, rx] = ruze::message_channel(executor);
            auto writer_connection = m_pool->acquire();
            using namespace boost::asio::experimental::awaitable_operators;
            auto shielded = shielded_sync(m_network, m_pool, start, std::move(accounts), std::move(trees), threshold,
                                          std::move(wanted), std::move(blocks), std::move(shielded_cancel),
                                          std::move(tx), m_settings.stall_period);
            auto writer = run_writer(*writer_connection, std::move(rx), m_progress);
            auto both = std::move(shielded) && std::move(writer);
            outcome = co_await std::move(both);
            if (outcome.error)
                std::rethrow_exception(outcome.error);
        } else if (const auto known = [&] {
                       auto c = m_pool->acquire();
                       return stored_hash(*c, from);
                   }()) {
            // The engine reads no block for these accounts; the stored header of their height is checked here.
            auto fetch = unless_cancelled(server->block(m_network, from), server, cancel_sender, m_cancel);
            const auto block = co_await std::move(fetch);
            if (header_of(block).hash != *known) {
                auto c = m_pool->acquire();
                store_records(*c, {types::Rewind{group, from}});
                outcome.rewound = true;
            }
        }
        if (outcome.rewound)
            co_return true;
        if (m_cancel.fired())
            co_return false;
        if (keys && start <= end && outcome.checkpoint.value_or(0) < end) {
            // A stalled or cut stream: the next pass starts where this one got to, unless it got nowhere.
            if (outcome.checkpoint.value_or(0) > from)
                co_return true;
            throw bridge::EngineError(kNoProgress + std::to_string(from));
        }

        {
            auto c = m_pool->acquire();
            auto scan = transparent_sync(m_network, *c, *server, group, from + 1, end,
                                         m_settings.transparent_addresses, m_cancel);
            if (!co_await std::move(scan))
                co_return false;
        }
        auto c = m_pool->acquire();
        std::optional<types::BlockHeader> end_header;
        if (const auto hash = stored_hash(*c, end)) {
            auto s = c->prepare("SELECT time FROM headers WHERE height = ?");
            s.bind(1, end);
            s.step();
            end_header = types::BlockHeader{end, *hash, s.u32(0)};
        } else {
            // The height the accounts stop at keeps its header: the next pass compares with it, and a
            // reorganisation can come back to it.
            auto fetch = unless_cancelled(server->block(m_network, end), server, cancel_sender, m_cancel);
            end_header = header_of(co_await std::move(fetch));
        }
        db::in_transaction(*c, [&] {
            WriterState state;
            handle_message(*c, state, *end_header);
            for (const auto a : group)
                c->prepare("UPDATE sync_heights SET height = ?1 WHERE account = ?2 AND height < ?1").bind_all(end, a).run();
        });
        if (m_progress)
            m_progress(end_header->height, end_header->time);
        co_return true;
    }

    boost::asio::awaitable<std::shared_ptr<net::LwdServer>> open_server(const CancelSender& cancel_sender) {
        auto opening = unless_cancelled(m_open(), nullptr, cancel_sender, m_cancel);
        co_return std::shared_ptr<net::LwdServer>(co_await std::move(opening));
    }

    // After the blocks: pending payments, the headers still wanted, then the details of new transactions.
    boost::asio::awaitable<void> finish(const CancelSender& cancel_sender) {
        auto c = m_pool->acquire();
        for (const auto a : m_accounts)
            budget::merge_pending_txs(*c, a, m_tip);
        auto opening = open_server(cancel_sender);
        auto server = co_await std::move(opening);
        for (const auto h : get_heights_without_time(*c)) {
            if (h > m_tip || m_cancel.fired())
                continue;
            auto fetch = unless_cancelled(server->block(m_network, h), server, cancel_sender, m_cancel);
            const auto header = header_of(co_await std::move(fetch));
            store_records(*c, {header});
        }
        if (m_settings.skip_tx_details)
            co_return;
        for (const auto a : m_accounts) {
            if (m_cancel.fired())
                co_return;
            auto details = memo::fetch_tx_details(m_network, *c, *server, a);
            co_await std::move(details);
        }
    }

    zcash_trees::Network m_network;
    std::shared_ptr<coin::Pool> m_pool;
    ClientFactory m_open;
    std::vector<std::uint32_t> m_accounts;
    std::uint32_t m_tip;
    RunSettings m_settings;
    Progress m_progress;
    CancelReceiver m_cancel;
};

} // namespace

boost::asio::awaitable<std::optional<std::uint32_t>>
synchronize_impl(zcash_trees::Network network, std::shared_ptr<coin::Pool> pool, ClientFactory open_client,
                 std::vector<std::uint32_t> accounts, std::uint32_t height, RunSettings settings, Progress progress) {
    auto guard = try_lock_syncing();
    if (!guard)
        co_return std::nullopt;
    // The run's channel lives in CANCEL_SYNC until the run ends, however it ends.
    struct Slot {
        ~Slot() { cancel_sync_slot::clear(); }
    } slot;
    auto executor = co_await boost::asio::this_coro::executor;
    auto sender = cancel_sync_slot::install();
    Run run(std::move(network), std::move(pool), std::move(open_client), std::move(accounts), height, settings,
            std::move(progress), sender.subscribe(executor));
    auto whole = run.run(std::move(sender));
    co_return co_await std::move(whole);
}

} // namespace zenvik::sync
