#pragma once
// A synchronisation run: the given accounts are brought to the chain tip pass by pass, and the run ends
// with the prices of pending payments, the headers of transactions still without a block time and the
// details of the new transactions.
//
// Accounts at the same synchronised height (the lowest of their pools) form the set of one pass; the lowest
// set goes first and only up to the next set's height, where the two merge. A pass runs the shielded
// engine with the run's writer, then the transparent side, and only a pass that reached its end moves
// every pool of its accounts there. Far from the tip a pass cuts batches by `actions_per_batch`; within
// `checkpoint_depth` blocks of the tip every block is a batch of its own, so that each of those blocks is a
// checkpoint a reorganisation can roll back to. Witnesses older than the depth are pruned before the run,
// except those at an account's own synchronised height, from which its next pass starts.

#include "coin/pool.h"
#include "net/lwd_server.h"
#include "zcash_trees/network.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zenvik::sync {

struct RunSettings {
    // Sapling outputs plus Orchard and Ironwood actions per batch.
    std::uint32_t actions_per_batch = 10000;
    // Derived transparent addresses scanned per chain (external, internal) of each account.
    std::uint32_t transparent_addresses = 100;
    // Blocks below the tip kept as checkpoints.
    std::uint32_t checkpoint_depth = 200;
    bool skip_tx_details = false;
    // How long the block stream may deliver nothing before a pass gives up.
    std::chrono::milliseconds stall_period{60'000};
};

using ClientFactory = std::function<boost::asio::awaitable<std::unique_ptr<net::LwdServer>>()>;
// The height reached and its block time, after each committed batch.
using Progress = std::function<void(std::uint32_t height, std::uint32_t time)>;

inline constexpr const char* kNoProgress = "Synchronization made no progress at height ";

// Nothing, at once, when another run (or a FROST driver) holds the synchronisation lock; otherwise the
// lowest height the accounts reached. A cancellation (cancel_sync) ends the run early without an error.
// Throws the run's failure: a producer's SyncError, a writer or server error, a too deep reorganisation,
// or kNoProgress followed by the height when a pass ends without moving any account.
boost::asio::awaitable<std::optional<std::uint32_t>>
synchronize_impl(zcash_trees::Network network, std::shared_ptr<coin::Pool> pool, ClientFactory open_client,
                 std::vector<std::uint32_t> accounts, std::uint32_t height, RunSettings settings, Progress progress);

// The stall period the bridge's runs use: 60 seconds unless set (tests set a short one).
std::chrono::milliseconds stall_period();
void set_stall_period(std::chrono::milliseconds period);

// Before a run: the account's witnesses below `height` − `depth` (never below 0) go, except those at or
// above the account's lowest synchronised height.
void prune_witnesses(db::Connection& c, std::uint32_t account, std::uint32_t height, std::uint32_t depth);

} // namespace zenvik::sync
