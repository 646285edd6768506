#pragma once
// One shielded pool's part of a synchronisation pass: the accounts' incoming viewing keys for the pool, the
// pool's note commitment tree as its edge and leaf count, and the wallet's unspent notes with their
// witnesses. Each batch of compact blocks is trial-decrypted on the data-parallel pool, its commitments are
// appended to the tree level by level (completing old and new witnesses on the way), and what it finds
// leaves as sync records on the run's queue. Nothing is written to the database here; keys and unspent
// notes are read once, when the synchronizer is made.
//
// The pools differ only in their protocol (SaplingProtocol, OrchardProtocol, IronwoodProtocol); Ironwood
// is Orchard's design on its own actions and tree, without issued-asset notes.

#include "lwd/messages.h"
#include "ruze/channel.h"
#include "ruze/decrypter.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/notes.h"
#include "zcash_trees/legacy.h"
#include "zcash_trees/network.h"
#include "zcash_trees/orchard.h"
#include "zcash_trees/sapling.h"
#include "zcash_trees/types.h"
#include "zcash_trees/witnesses.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zenvik::db {
class Connection;
}

namespace zenvik::ruze {

using zcash_trees::Network;
using zcash_trees::ruze::Edge;
using zcash_trees::ruze::Hash;
using zcash_trees::ruze::legacy::CommitmentTreeFrontier;
using zcash_trees::types::Bytes;
using zcash_trees::types::UTXO;
using CompactBlock = lwd::rpc::CompactBlock;

inline constexpr std::uint8_t kPoolSapling = 1;
inline constexpr std::uint8_t kPoolOrchard = 2;
inline constexpr std::uint8_t kPoolIronwood = 3;

// The log target of the engine; debug output for it also turns on the witnesses' anchor check.
inline constexpr const char* kLogTarget = "ruze";

// An account of a pass; `use_internal`: its internal (change) scope is scanned too.
struct SyncAccount {
    std::uint32_t id = 0;
    bool use_internal = false;
};

// A compact block whose nullifiers and note commitments (of every pool) are not all 32 bytes long fails
// with "Malformed compact block at height <h>"; checked before any record of its batch is sent.
void check_compact_block(const CompactBlock& block);

// The issuer key of an issuance must be an issuance validating key's encoding (the scheme byte 0x00, then a
// BIP-340 x-only secp256k1 key); throws otherwise with a short reason.
void check_issuer_key(std::span<const std::uint8_t> ik);

struct SaplingKeys {
    zcash_protocol::SaplingIncomingViewingKey ivk;
    zcash_protocol::Bytes32 nk{}; // the encoded nullifier deriving key of the scope
};
struct OrchardKeys {
    std::array<std::uint8_t, 64> ivk{}; // dk || ivk of the scope
    zcash_protocol::OrchardFullViewingKey fvk;
};

// What each pool supplies to the synchronizer.
struct SaplingProtocol {
    static constexpr std::uint8_t kPool = kPoolSapling;
    static constexpr const char* kKeyTable = "sapling_accounts";
    static constexpr std::size_t kKeyLength = 128;
    using Keys = SaplingKeys;
    using Output = lwd::rpc::CompactSaplingOutput;
    using ProtocolNote = zcash_protocol::SaplingNote;
    using Hasher = zcash_trees::ruze::SaplingHasher;
    static const auto& outputs(const lwd::rpc::CompactTx& tx) { return tx.outputs(); }
    static std::vector<Bytes> spends(const lwd::rpc::CompactTx& tx);
    static Keys keys_of(std::span<const std::uint8_t> xvk, std::uint8_t scope);
};
struct OrchardProtocol {
    static constexpr std::uint8_t kPool = kPoolOrchard;
    static constexpr const char* kKeyTable = "orchard_accounts";
    static constexpr std::size_t kKeyLength = 96;
    static constexpr bool kIssuedNotes = true;
    using Keys = OrchardKeys;
    using Output = lwd::rpc::CompactOrchardAction;
    using ProtocolNote = zcash_protocol::OrchardNote;
    using Hasher = zcash_trees::ruze::OrchardHasher;
    static const auto& outputs(const lwd::rpc::CompactTx& tx) { return tx.actions(); }
    static std::vector<Bytes> spends(const lwd::rpc::CompactTx& tx);
    static Keys keys_of(std::span<const std::uint8_t> xvk, std::uint8_t scope);
};
struct IronwoodProtocol {
    static constexpr std::uint8_t kPool = kPoolIronwood;
    static constexpr const char* kKeyTable = "orchard_accounts";
    static constexpr std::size_t kKeyLength = 96;
    static constexpr bool kIssuedNotes = false;
    using Keys = OrchardKeys;
    using Output = lwd::rpc::CompactOrchardAction;
    using ProtocolNote = zcash_protocol::OrchardNote;
    using Hasher = zcash_trees::ruze::OrchardHasher;
    static const auto& outputs(const lwd::rpc::CompactTx& tx) { return tx.ironwood_actions(); }
    static std::vector<Bytes> spends(const lwd::rpc::CompactTx& tx);
    static Keys keys_of(std::span<const std::uint8_t> xvk, std::uint8_t scope);
};

// The pool's key of one account and scope, read from the pool's key table. None when the account has no
// row; a stored key that is empty, of the wrong length or that does not parse counts as none too (logged:
// a key row can exist before its key is stored). A database error is thrown.
template <class P>
std::optional<typename P::Keys> extract_ivk(db::Connection& connection, std::uint32_t account,
                                            std::uint8_t scope);

template <class P> class Synchronizer {
public:
    struct KeyEntry {
        std::uint32_t account = 0;
        std::uint8_t scope = 0;
        typename P::Keys keys;
    };

    // Reads the keys of `accounts` (scope 0, then scope 1 for those with use_internal) and the unspent notes
    // of the pool with their witnesses at start_height - 1; the tree starts from `frontier`. Database errors
    // and undecodable stored witnesses are thrown.
    static Synchronizer create(const Network& network, db::Connection& connection,
                               const std::vector<SyncAccount>& accounts, std::uint32_t start_height,
                               const CommitmentTreeFrontier& frontier, MessageSender sender);

    // The next batch, contiguous with the previous one. Sends the pool's Transaction, Note, Witness, Spend
    // and Checkpoint records; throws on the first failure (nothing further is sent; the synchronizer must
    // not be used again).
    boost::asio::awaitable<void> add(const std::vector<CompactBlock>& blocks);

    const std::vector<KeyEntry>& keys() const { return m_keys; }
    const Edge& edge() const { return m_edge; }
    std::uint32_t position() const { return m_position; }
    // Keyed by the account (4 bytes big-endian) and the nullifier.
    const std::unordered_map<std::string, UTXO>& utxos() const { return m_utxos; }

private:
    Synchronizer(const Network& network, MessageSender sender)
        : m_network(network), m_sender(std::move(sender)) {}

    std::vector<KeyEntry> m_keys;
    Network m_network;
    Edge m_edge;
    std::unordered_map<std::string, UTXO> m_utxos;
    MessageSender m_sender;
    typename P::Hasher m_hasher;
    std::uint32_t m_position = 0;
};

using SaplingSynchronizer = Synchronizer<SaplingProtocol>;
using OrchardSynchronizer = Synchronizer<OrchardProtocol>;
using IronwoodSynchronizer = Synchronizer<IronwoodProtocol>;

// The key of `utxos`: the account as 4 bytes big-endian, then the nullifier.
std::string utxo_key(std::uint32_t account, std::span<const std::uint8_t> nullifier);

} // namespace zenvik::ruze
