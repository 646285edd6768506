#pragma once
// One shielded synchronisation pass: compact blocks from the server's stream are cut into batches by a
// companion task (the block batcher), every batch goes through the Sapling, Orchard and Ironwood
// synchronizers, and everything learnt leaves as sync records on the run's queue to its database writer.
// The pass writes nothing to the database; it only reads keys, unspent notes and one stored header at its
// start.
//
// Per batch the writer sees: every Issuance of the batch, then the Sapling synchronizer's records, the
// Orchard ones, the Ironwood ones, the BlockHeader of the batch's last block, then Commit. The BlockHeader
// of a wanted height (a stored transaction without time) comes before the batch that holds that block.
//
// A pass that meets a block whose prev_hash is not the hash of the block before it sends
// Rewind{accounts, h} and ends: h is the height of the block before the mismatching one, the highest block
// that no longer matches what the server now serves (at the start of a pass, start_height - 1, the stored
// header). The writer therefore keeps nothing at h: it rolls the accounts back to their highest
// checkpoint strictly below h and deletes the headers above that checkpoint, so that the next pass starts
// below h and compares with an older header, walking back one pass at a time to the fork.
//
// A cancellation, a stalled stream and a reorganisation end the pass with success; only real failures
// throw, always a zcash_trees::types::SyncError of kind Other.

#include "net/lwd_server.h"
#include "ruze/channel.h"
#include "ruze/shielded.h"
#include "zcash_trees/legacy.h"
#include "zcash_trees/network.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <set>
#include <vector>

namespace zenvik::sync {
class CancelReceiver;
}

namespace zenvik::ruze::sync {

using zcash_trees::Network;
using zcash_trees::ruze::legacy::CommitmentTreeFrontier;

using zenvik::ruze::SyncAccount;

// The stall timer's period in production: a stream that delivers no block between two ticks is stalled.
inline constexpr std::chrono::milliseconds kStallPeriod{60'000};

// `connection` is only read, and only before the first block is taken. `start_height` is the first
// height the stream delivers; the frontiers are each pool's tree after start_height - 1.
// `actions_per_batch` counts Sapling outputs plus Orchard and Ironwood actions (0: every block is a batch of its own).
// `blocks`, `cancel` and the wanted heights move to the block batcher; `tx` is the run's sending end.
// `stall_period` is a setting so that tests need not wait a minute.
boost::asio::awaitable<void>
ruze_sync(const Network& network, db::Connection& connection, std::uint32_t start_height,
          const std::vector<SyncAccount>& accounts, const CommitmentTreeFrontier& sapling_tree,
          const CommitmentTreeFrontier& orchard_tree, const CommitmentTreeFrontier& ironwood_tree,
          std::uint32_t actions_per_batch, std::set<std::uint32_t> heights_without_time,
          net::CompactBlockStream blocks, zenvik::sync::CancelReceiver cancel, MessageSender tx,
          std::chrono::milliseconds stall_period = kStallPeriod);

} // namespace zenvik::ruze::sync
