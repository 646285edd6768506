#pragma once
// The records the ruze engine and its per-pool synchronizers send, in order, to the synchronisation run's
// database writer, the error of a synchronisation run, and the diagnostic text forms used when the stream is
// logged. Records are plain values: the producer fills them field by field and moves them into the channel.
//
// Byte fields are owned byte strings; an empty one means "not known yet". Pool codes: 1 Sapling, 2 Orchard,
// 3 Ironwood.

#include "bridge/error_chain.h"
#include "zcash_trees/witnesses.h"

#include <cstdint>
#include <exception>
#include <string>
#include <variant>
#include <vector>

namespace zcash_trees::types {

using Bytes = std::vector<std::uint8_t>;

struct BlockHeader {
    std::uint32_t height = 0;
    Bytes hash{}; // 32, as carried in the compact block
    std::uint32_t time = 0;
    bool operator==(const BlockHeader&) const = default;
};

struct Transaction {
    std::uint32_t id = 0; // row identifier; 0 when not known
    Bytes txid{};         // 32
    std::uint32_t height = 0;
    std::uint32_t account = 0;
    std::uint32_t time = 0;
    std::int64_t value = 0; // 0 in what the synchronizer sends; the writer does not store it
    bool operator==(const Transaction&) const = default;
};

struct Note {
    std::uint32_t id = 0; // 0 in records produced by trial decryption
    std::uint32_t account = 0;
    std::uint8_t scope = 0; // 0 external, 1 internal
    std::uint32_t height = 0;
    std::uint32_t position = 0; // 0 until the synchronizer sets it
    std::uint8_t pool = 0;
    std::uint32_t id_tx = 0;
    std::uint32_t vout = 0; // output (Sapling) or action (Orchard, Ironwood) index in its transaction
    Bytes diversifier{};    // 11
    std::uint64_t value = 0;
    Bytes rcm{}; // Sapling: rcm; Orchard and Ironwood: rseed (32)
    Bytes rho{}; // Orchard and Ironwood: the creating action's nullifier; empty for Sapling
    Bytes nf{};  // the note's own nullifier; empty until the synchronizer derives it
    std::uint32_t ivtx = 0;
    Bytes cmx{};        // Sapling cmu, Orchard/Ironwood cmx (32)
    Bytes txid{};       // empty until the synchronizer sets it
    Bytes asset_base{}; // empty for the native currency
    bool operator==(const Note&) const = default;
};

struct UTXO {
    std::uint32_t id = 0;
    std::uint32_t account = 0;
    std::uint8_t pool = 0;
    Bytes nullifier{}; // 32
    std::uint64_t value = 0;
    std::uint32_t position = 0;
    Bytes cmx{}; // 32
    ruze::Witness witness{};
    Bytes txid{}; // in a Spend: the spending transaction
    bool operator==(const UTXO&) const = default;
};

struct Issuance {
    Bytes asset_desc_hash{}; // 32
    Bytes ik{};              // issuer key, encoded
    Bytes asset_base{};      // 32
    std::uint32_t height = 0;
    bool finalized = false;
    bool operator==(const Issuance&) const = default;
};

// The error of a synchronisation run. An ordinary engine error: it can be thrown, wrapped and chained.
// `Other` is transparent: its text and causes are the inner error's.
class SyncError : public zenvik::bridge::ChainedError {
public:
    enum class Kind : std::uint8_t { Reorg = 0, Cancelled = 1, Rpc = 2, Other = 3 };

    static SyncError Reorg(std::uint32_t height);
    static SyncError Cancelled();
    static SyncError Rpc(std::string message);
    static SyncError Other(const std::exception& inner);

    Kind kind() const { return m_kind; }
    // Reorg: the height; 0 otherwise.
    std::uint32_t height() const { return m_height; }
    // Rpc: the client's message; Other: the inner error's message (without its causes); empty otherwise.
    const std::string& detail() const { return m_detail; }

    // Reorg(1000000), Cancelled, Rpc("message"), Other(<the inner error's text>).
    std::string diagnostic() const;

private:
    SyncError(Kind kind, std::string message, std::vector<std::string> causes, std::uint32_t height,
              std::string detail);
    Kind m_kind;
    std::uint32_t m_height = 0;
    std::string m_detail;
};

inline constexpr const char* kRpcErrorPrefix = "gRPC client error";

// The variants of RuzeSyncMessage that carry more than one record.
struct WitnessUpdate {
    std::uint32_t account = 0;
    std::uint32_t height = 0; // the witness is valid at this height
    Bytes cmx{};              // 32
    ruze::Witness witness{};
    bool operator==(const WitnessUpdate&) const = default;
};
struct Checkpoint {
    std::vector<std::uint32_t> accounts{};
    std::uint32_t height = 0; // the pool is complete up to and including this height
    std::uint8_t pool = 0;
    bool operator==(const Checkpoint&) const = default;
};
struct Commit {
    bool operator==(const Commit&) const = default;
};
struct Spend {
    UTXO utxo; // utxo.txid is the spending transaction
    bool operator==(const Spend&) const = default;
};
struct Rewind {
    std::vector<std::uint32_t> accounts{};
    std::uint32_t height = 0;
    bool operator==(const Rewind&) const = default;
};

// One item of the stream; the alternatives' order is their number (Kind).
using RuzeSyncMessage = std::variant<BlockHeader, Transaction, Note, Issuance, WitnessUpdate, Checkpoint,
                                     Commit, Spend, Rewind, SyncError>;

enum class MessageKind : std::uint8_t {
    BlockHeader = 0,
    Transaction = 1,
    Note = 2,
    Issuance = 3,
    Witness = 4,
    Checkpoint = 5,
    Commit = 6,
    Spend = 7,
    Rewind = 8,
    SyncError = 9,
};
inline MessageKind kind_of(const RuzeSyncMessage& m) {
    return MessageKind(m.index());
}

// The lowercase hex of the first 8 bytes (all of them when shorter; nothing when empty).
std::string short_hex(const Bytes& bytes);

// Diagnostic forms: `Name { field: value, ... }`, byte fields as short_hex in double quotes.
std::string diagnostic(const BlockHeader& v);
std::string diagnostic(const Transaction& v);
std::string diagnostic(const Note& v);
std::string diagnostic(const UTXO& v);
std::string diagnostic(const Issuance& v);
std::string diagnostic(const ruze::Witness& v);
std::string diagnostic(const SyncError& v);
// "Header: 5 00aa...", "Tx: Transaction { ... }", "Witness for 1 @7: 00aa... Witness { ... }",
// "Checkpoint for 2 @7", "Commit", "Rewind to @7", "SyncError: Reorg(7)" ...
std::string diagnostic(const RuzeSyncMessage& m);

} // namespace zcash_trees::types
