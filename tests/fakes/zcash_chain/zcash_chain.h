#pragma once
// A regression-test Zcash chain built in memory for the engine's tests: blocks with real headers, v5 and v6
// transactions (v6 from the Ironwood activation), note commitment trees with their tree states, and a
// faucet that pays any pool with real note encryption, value commitments and signatures. It mines no proof
// of work and makes no zero-knowledge proof (proof fields are zero bytes of the published sizes); the
// header's commitments field holds the Sapling root, not the block commitments hash.

#include "lwd/messages.h"
#include "zcash_protocol/address.h"
#include "zcash_protocol/block_header.h"
#include "zcash_protocol/note_encryption.h"
#include "zcash_protocol/transaction.h"
#include "zcash_trees/hasher.h"
#include "zcash_trees/network.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace zenvik::test {

namespace zp = zcash_protocol;
using ChainBytes = std::vector<std::uint8_t>;

enum class ShieldedPool : std::uint8_t { Sapling = 1, Orchard = 2, Ironwood = 3 };

// A note commitment tree in the frontier form that tree states carry: the last pair of leaves and the
// complete subtrees to their left.
struct TreeFrontier {
    std::optional<zp::Hash32> left;
    std::optional<zp::Hash32> right;
    std::vector<std::optional<zp::Hash32>> parents;
    std::uint64_t size = 0;

    // Adds a leaf with the pool's Merkle hash (Orchard's for Ironwood).
    void append(ShieldedPool pool, const zp::Hash32& leaf);
    // Option(left) Option(right) CompactSize(parents) Option(parent)...: what a tree state's text holds.
    ChainBytes serialize() const;
    // Computed once per tree and kept until the next leaf: empty blocks cost no hashing.
    zp::Hash32 root(ShieldedPool pool) const;

private:
    mutable std::optional<zp::Hash32> m_root;
};

struct ChainTx {
    zp::Transaction tx;
    ChainBytes raw;
    zp::Hash32 txid{};
    // Position in its block, counted over all transactions of the block.
    std::uint32_t index = 0;
    // What it pays beyond its outputs; 0 for a coinbase.
    std::int64_t fee = 0;
};

struct ChainBlock {
    std::uint32_t height = 0;
    zp::BlockHeader header;
    ChainBytes header_bytes;
    zp::Hash32 hash{};
    std::vector<ChainTx> txs; // the coinbase first
    cash::z::wallet::sdk::rpc::CompactBlock compact;
    // The trees after this block.
    TreeFrontier sapling, orchard, ironwood;

    // The whole block: header, CompactSize count, transactions.
    ChainBytes raw() const;
};

// Where a faucet payment goes. Ironwood payments need a v6 height (the Ironwood upgrade active).
struct TransparentRecipient {
    zp::TransparentAddress address;
    std::uint64_t value = 0;
};
// A shielded recipient's output is recoverable by the sender when `ovk` is given (the out-ciphertext is
// encrypted under it); without one it is not.
struct SaplingRecipient {
    zp::SaplingPaymentAddress address;
    std::uint64_t value = 0;
    zp::Memo memo{};
    std::optional<zp::Bytes32> ovk = std::nullopt;
};
struct OrchardRecipient {
    zp::OrchardPaymentAddress address;
    std::uint64_t value = 0;
    zp::Memo memo{};
    ShieldedPool pool = ShieldedPool::Orchard; // Orchard or Ironwood
    std::optional<zp::Bytes32> ovk = std::nullopt;
    // An Orchard note of the chain issuer's asset of this description hash instead of ZEC, in the 612-byte
    // issued-asset form: the transaction is then of that form and pays no ZEC Orchard note (its other
    // actions carry value 0 of the same asset). Needs a v6 height.
    std::optional<zp::Hash32> asset = std::nullopt;
};
// A note that an issuance creates in the clear (not encrypted), of the chain issuer's asset of the
// description hash; the issue notes of one hash make one issue action. Needs a v6 height.
struct IssueRecipient {
    zp::OrchardPaymentAddress address;
    std::uint64_t value = 0;
    zp::Hash32 asset{};
    bool finalize = false;
};
using Recipient = std::variant<TransparentRecipient, SaplingRecipient, OrchardRecipient, IssueRecipient>;

// What the faucet created for one shielded recipient, so a test knows the note it should find.
struct PaidNote {
    ShieldedPool pool = ShieldedPool::Sapling;
    // Sapling output or action index within its bundle; an issue note counts after the Orchard actions, in
    // issuance order.
    std::size_t output_index = 0;
    bool issued = false;
    std::optional<zp::SaplingNote> sapling;
    std::optional<zp::OrchardNote> orchard;
    zp::Hash32 commitment{}; // cmu or cmx
};

// What a test changes in a faucet transaction to make a case: nullifiers of the dummy spends (Sapling spends
// of value 0 are added for these; the first Orchard or Ironwood actions take them), anchors other than the
// tip's, and whether it goes into the next block or only back to the caller (to be broadcast).
struct PayOptions {
    std::vector<zp::Hash32> sapling_nullifiers;
    std::vector<zp::Hash32> orchard_nullifiers;
    std::vector<zp::Hash32> ironwood_nullifiers;
    std::optional<zp::Hash32> sapling_anchor;
    std::optional<zp::Hash32> orchard_anchor;
    std::optional<zp::Hash32> ironwood_anchor;
    std::uint64_t fee = 10000;
    std::uint32_t expiry_delta = 40; // expiry height = next height + this; 0: no expiry
    bool submit = true;
};

struct FaucetPayment {
    zp::Transaction tx;
    zp::Hash32 txid{};
    std::vector<PaidNote> notes;
};

// A transparent output the chain knows, mined or waiting in the next block.
struct ChainCoin {
    zp::TxOut out;
    std::uint32_t height = 0; // 0 while unmined
    bool coinbase = false;
};

class ZcashChain {
public:
    // Mines the genesis block (height 0) and block 1, whose coinbase funds the faucet. `seed` fixes every
    // random choice of the chain, so two chains of one seed are equal.
    explicit ZcashChain(zcash_trees::Network network = zcash_trees::Network::regtest(false),
                        std::uint64_t seed = 1);

    const zcash_trees::Network& network() const { return m_network; }
    std::uint32_t tip_height() const { return static_cast<std::uint32_t>(m_blocks.size() - 1); }
    const ChainBlock& tip() const { return m_blocks.back(); }
    // Throws std::out_of_range above the tip.
    const ChainBlock& block(std::uint32_t height) const;
    std::uint32_t branch_id(std::uint32_t height) const { return m_network.consensus_branch_id(height); }
    // The transaction version the chain writes at a height: 6 once Ironwood is active, else 5.
    std::uint32_t tx_version(std::uint32_t height) const;

    // Mines the next block: a coinbase paying the faucet, then the pending transactions in the order they
    // were added. Returns the new tip.
    const ChainBlock& mine();
    void mine_to(std::uint32_t height);
    // Drops the last `depth` blocks and mines as many others in their place (other times, so other hashes);
    // the transactions of the dropped blocks are lost, not re-mined. Below height 2 it throws.
    void reorganize(std::uint32_t depth);

    // Adds a transaction to the next block as it is; the caller has checked it. Throws on a transaction
    // that does not encode.
    zp::Hash32 add_pending(const zp::Transaction& tx);
    const std::vector<ChainTx>& pending() const { return m_pending; }

    // One transaction from the faucet's transparent coins to the recipients (any mix of pools), with change
    // back to the faucet, put into the next block unless the options say otherwise.
    FaucetPayment pay(const std::vector<Recipient>& recipients, const PayOptions& options = {});

    // The tree state after the block at `height`; the Ironwood text is empty before Ironwood is active.
    cash::z::wallet::sdk::rpc::TreeState tree_state(std::uint32_t height) const;

    // A mined transaction by id: its block height and the transaction.
    struct Found {
        std::uint32_t height = 0;
        const ChainTx* tx = nullptr;
    };
    std::optional<Found> find_transaction(const zp::Hash32& txid) const;
    // Mined transactions with an input or output of the address's script in [first, last], in chain order.
    std::vector<Found> transparent_transactions(const zp::TransparentAddress& address, std::uint32_t first,
                                                std::uint32_t last) const;

    // What a node checks a new transaction against: the unspent transparent coins (mined and pending), the
    // nullifiers already revealed (mined and pending), and every tree root the chain has had.
    std::optional<ChainCoin> unspent(const zp::OutPoint& outpoint) const;
    bool nullifier_spent(ShieldedPool pool, const zp::Hash32& nullifier) const;
    bool anchor_known(ShieldedPool pool, const zp::Hash32& root) const;

    // The chain's issuer of assets: its issuance key as issuance bundles carry it (0x00, then a BIP-340
    // x-only key), and the asset base of its asset of a description hash.
    const ChainBytes& issuer_key() const { return m_issuer_key; }
    zp::Bytes32 asset_base(const zp::Hash32& asset_desc_hash) const;

    // The faucet's transparent address and its coins' total.
    const zp::TransparentAddress& faucet_address() const { return m_faucet_address; }
    std::uint64_t faucet_balance() const;

    static ChainBytes p2pkh_script(const zp::Hash160& hash);
    static ChainBytes script_of(const zp::TransparentAddress& address);
    // The display form of a hash: bytes reversed, lowercase hexadecimal.
    static std::string display_hex(const zp::Hash32& hash);
    // The compact form of a transaction of the chain, or nothing when it has no shielded part.
    static std::optional<cash::z::wallet::sdk::rpc::CompactTx> compact_tx(const ChainTx& tx);

    // The transparent value a transaction gives up (inputs less outputs plus every bundle's balance), from
    // the coins the chain knows; nothing when an input is unknown.
    std::optional<std::int64_t> fee_of(const zp::Transaction& tx) const;

private:
    void mine_block(std::uint32_t time_offset);
    void index_block(const ChainBlock& block);
    void rebuild_indexes();
    void apply_tx(const ChainTx& tx, std::uint32_t height);
    zp::Transaction coinbase(std::uint32_t height);
    std::array<std::uint8_t, 32> random32();
    ChainBytes sign_p2pkh(const zp::Hash32& digest) const;

    zcash_trees::Network m_network;
    std::mt19937_64 m_random;
    std::vector<ChainBlock> m_blocks;
    std::vector<ChainTx> m_pending;
    std::array<std::uint8_t, 32> m_faucet_secret{};
    std::array<std::uint8_t, 33> m_faucet_pubkey{};
    zp::TransparentAddress m_faucet_address;
    ChainBytes m_faucet_script;
    std::array<std::uint8_t, 32> m_issuer_secret{};
    ChainBytes m_issuer_key;

    // Indexes over mined blocks and pending transactions, rebuilt after a reorganisation.
    struct OutPointLess {
        bool operator()(const zp::OutPoint& a, const zp::OutPoint& b) const {
            return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
        }
    };
    std::map<zp::OutPoint, ChainCoin, OutPointLess> m_coins;
    std::set<std::pair<std::uint8_t, zp::Hash32>> m_nullifiers;
    std::set<std::pair<std::uint8_t, zp::Hash32>> m_anchors;
    std::map<zp::Hash32, std::pair<std::uint32_t, std::uint32_t>> m_tx_index; // txid -> (height, index)
};

} // namespace zenvik::test
