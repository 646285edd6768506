#pragma once
// Transaction details after synchronisation: compact blocks carry no memos, no recipients of outgoing
// payments and no transparent outputs, so each recorded transaction is downloaded whole, decrypted again
// with the account's external incoming and outgoing viewing keys, and its memos, outputs, fee estimate and
// kind are stored. Everything runs on the caller's connection and task, one statement at a time; nothing
// here opens a database transaction of its own.

#include "db/sqlite.h"
#include "net/lwd_server.h"
#include "zcash_protocol/note_encryption.h"
#include "zcash_protocol/transaction.h"
#include "zcash_trees/network.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zenvik::memo {

using zcash_trees::Network;

// Pool numbers of the `outputs` and `memos` rows.
inline constexpr std::uint8_t kTransparentPool = 0;
inline constexpr std::uint8_t kSaplingPool = 1;
inline constexpr std::uint8_t kOrchardPool = 2;
inline constexpr std::uint8_t kIronwoodPool = 3;

// The four kinds of memo field.
enum class MemoKind : std::uint8_t { empty, text, arbitrary, future };

struct ClassifiedMemo {
    MemoKind kind = MemoKind::empty;
    // A text memo's text up to its last non-zero byte; none when those bytes are not valid UTF-8.
    std::optional<std::string> text;
};

// A 512-byte memo field: 0xF6 then only zeros is empty; a first byte up to 0xF4 is text; 0xFF is arbitrary
// data; everything else (0xF5, 0xF7 to 0xFE, 0xF6 with a non-zero byte after it) is a future format.
ClassifiedMemo classify_memo(std::span<const std::uint8_t> memo);

// What a transaction holds, per pool, for the fee estimate. Orchard and Ironwood count each action as
// both an input and an output.
struct ActionCounts {
    std::uint64_t transparent_inputs = 0;
    std::uint64_t transparent_outputs = 0;
    std::uint64_t sapling_spends = 0;
    std::uint64_t sapling_outputs = 0;
    std::uint64_t orchard_inputs = 0;
    std::uint64_t orchard_outputs = 0;
    std::uint64_t ironwood_inputs = 0;
    std::uint64_t ironwood_outputs = 0;
};

// The conventional fee: 5000 zatoshis per logical action, at least two (the grace actions); a shielded
// bundle counts at least two. Saturates instead of wrapping on absurd counts.
std::uint64_t fee_estimate(const ActionCounts& counts);

// The Zcash transparent address a standard P2PKH or P2SH script pays, for the network; empty for any
// other script.
std::string transparent_address_of(const Network& network, std::span<const std::uint8_t> script);

struct TxSummary {
    std::uint8_t tpe = 0;
    std::int64_t value = 0;
    std::int64_t zsa_value = 0;
    std::optional<std::int32_t> asset_id;
};

// The kind and the values of a transaction from its `notes` and `spends` rows (spends hold the spent value
// negated) and its stored fee: 1 received (native or asset value above 0), 2 sent (asset value below 0, or
// native value below the negated fee), otherwise a self-transfer whose kind adds 8 when a transparent note
// was spent and 4 when one was created.
TxSummary summarize_tx(db::Connection& c, std::uint32_t id_tx);

// Stores one memo; the empty memo and text that is not UTF-8 store nothing. A row for (tx, pool, vout)
// already there is kept.
void process_memo(std::optional<std::uint32_t> note, std::optional<std::uint32_t> output, db::Connection& c,
                  std::span<const std::uint8_t> memo, std::uint32_t account, std::uint32_t height,
                  std::uint32_t tx, std::uint32_t vout, std::uint8_t pool);

// Inserts one `outputs` row (an existing one for (tx, pool, vout) is kept) and returns its id.
std::uint32_t store_output(const std::string& address, std::int64_t value, db::Connection& c,
                           std::uint32_t account, std::uint32_t height, std::uint32_t tx, std::uint32_t vout,
                           std::uint8_t pool);

// Writes the outputs, memos and fee estimate of one downloaded transaction, mined at `height`, for the
// account's `transactions` row of `txid`. Throws bridge::EngineError: "Failed to find transaction",
// "Failed to find note" (a decrypted Orchard or Ironwood note without its `notes` row), "Failed to find
// output", each over its database error, or a database error as it is.
void decrypt_transaction(const Network& network, db::Connection& c, std::uint32_t account,
                         std::span<const std::uint8_t> txid, std::uint32_t height,
                         const zcash_protocol::Transaction& tx);

// Downloads one transaction from the server and runs decrypt_transaction on it. A server error is passed
// on unchanged and writes nothing. `c` and `client` must outlive the returned task.
boost::asio::awaitable<void> decrypt_memo(Network network, db::Connection& c, net::LwdServer& client,
                                          std::uint32_t account, std::vector<std::uint8_t> txid);

// Completes every transaction of the account not yet detailed, in the order the database lists them: its
// details, then its summary and the `details` flag. The first error ends the call; transactions completed
// before it stay completed and the rest stay pending for the next call. The pending list is read whole before
// any download. `c` and `client` must outlive the returned task.
boost::asio::awaitable<void> fetch_tx_details(Network network, db::Connection& c, net::LwdServer& client,
                                              std::uint32_t account);

} // namespace zenvik::memo
