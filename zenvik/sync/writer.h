#pragma once
// The database writer of a synchronisation run: it turns the sync records of a shielded pass into rows
// and commits one transaction per Commit.
//
// A Rewind{accounts, h} names h, the highest stored block that no longer matches the server's chain. Each
// listed account goes back to its highest checkpoint strictly below h: the highest height with a stored
// header at which every shielded note it still held then has a stored witness. Its rows above that height
// go, its synchronised heights become that height, and the headers above it go too (but for those that an
// account outside the rewind stands on), so that the next pass compares with an older header and the run
// walks back to the fork. An account without such a height fails the run with kDeepReorganisation.

#include "db/sqlite.h"
#include "ruze/channel.h"
#include "zcash_trees/types.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace zenvik::sync {

using zcash_trees::types::RuzeSyncMessage;

inline constexpr const char* kDeepReorganisation =
    "Reorganisation deeper than the kept checkpoints; rescan needed";

class DeepReorganisation : public bridge::EngineError {
public:
    DeepReorganisation() : bridge::EngineError(kDeepReorganisation) {}
};

// What the writer keeps between records: the parsed viewing keys that give a note its diversifier index.
class WriterState {
public:
    WriterState();
    ~WriterState();
    WriterState(const WriterState&) = delete;
    WriterState& operator=(const WriterState&) = delete;

    // The diversifier index of a note's diversifier, when the account's key of that pool resolves it.
    std::optional<std::uint64_t> diversifier_index(db::Connection& c, std::uint32_t account, std::uint8_t pool,
                                                   std::uint8_t scope, const std::vector<std::uint8_t>& diversifier);

private:
    struct Keys;
    std::map<std::uint32_t, std::unique_ptr<Keys>> m_keys;
};

// Stores one record inside the caller's transaction. Commit and SyncError store nothing. A Rewind too deep
// throws DeepReorganisation; a record that refers to a row that does not exist throws
// bridge::EngineError.
void handle_message(db::Connection& c, WriterState& state, const RuzeSyncMessage& message);

// The rows of the account above the height, without a transaction of its own: the body of
// trim_sync_data.
void roll_back_account(db::Connection& c, std::uint32_t account, std::uint32_t height);
// The height a Rewind to `h` takes the account back to; nothing when no checkpoint below h is kept.
std::optional<std::uint32_t> highest_checkpoint_below(db::Connection& c, std::uint32_t account, std::uint32_t h);

// What a writer saw of its stream.
struct WriterOutcome {
    // A SyncError record, or a failure of the writer itself (the run fails with it).
    std::exception_ptr error;
    bool rewound = false;
    // The highest Checkpoint height committed, if any.
    std::optional<std::uint32_t> checkpoint;
};

// Drains the stream to its end: records are kept until a Commit and then stored in one transaction; what
// is still kept at the end is stored in one last transaction. A SyncError drops what is kept and ends the
// writer. After each committed batch `committed` gets the batch's last BlockHeader (height, time), when
// it had one. A failing transaction is rolled back whole and ends the writer; dropping its receiving end
// makes the producer's later sends fail.
boost::asio::awaitable<WriterOutcome>
run_writer(db::Connection& c, ruze::MessageReceiver messages,
           std::function<void(std::uint32_t height, std::uint32_t time)> committed = {});

} // namespace zenvik::sync
