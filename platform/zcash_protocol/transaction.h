#pragma once
// Stands in for the Zcash protocol libraries (transactions); creates no proofs and verifies none.
//
// Transactions read from and written to their consensus encoding. Bundles are held as their fields, proofs
// and signatures as bytes; nothing here checks a proof, a signature or a value balance. The reader refuses
// anything whose lengths do not add up, bytes left over included.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zcash_protocol {

using Hash32 = std::array<std::uint8_t, 32>;
using Bytes = std::vector<std::uint8_t>;

class TransactionFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint32_t kV3VersionGroupId = 0x03c48270;
inline constexpr std::uint32_t kV4VersionGroupId = 0x892f2085;
inline constexpr std::uint32_t kV5VersionGroupId = 0x26a7270a;
// No v6 version group id is published yet: ours, until it is (see V6.md).
inline constexpr std::uint32_t kV6VersionGroupId = 0x7a6c2e06;
// The v6 form whose Orchard actions carry issued-asset notes (612-byte encrypted notes); ours as well.
inline constexpr std::uint32_t kV6AssetVersionGroupId = 0x7a6c2e26;

struct OutPoint {
    Hash32 hash{};
    std::uint32_t index = 0;
};

struct TxIn {
    OutPoint prevout;
    Bytes script_sig;
    std::uint32_t sequence = 0;
};

struct TxOut {
    std::int64_t value = 0;
    Bytes script_pubkey;
};

struct SaplingSpend {
    Hash32 cv{};
    // Each spend's own anchor; in v5 the bundle shares one, so all spends of a v5 bundle carry the same.
    Hash32 anchor{};
    Hash32 nullifier{};
    Hash32 rk{};
    std::array<std::uint8_t, 192> zkproof{};
    std::array<std::uint8_t, 64> spend_auth_sig{};
};

struct SaplingOutput {
    Hash32 cv{};
    Hash32 cmu{};
    Hash32 ephemeral_key{};
    std::array<std::uint8_t, 580> enc_ciphertext{};
    std::array<std::uint8_t, 80> out_ciphertext{};
    std::array<std::uint8_t, 192> zkproof{};
};

struct SaplingBundle {
    std::vector<SaplingSpend> spends;
    std::vector<SaplingOutput> outputs;
    std::int64_t value_balance = 0;
    std::array<std::uint8_t, 64> binding_sig{};
};

struct OrchardAction {
    Hash32 cv{};
    Hash32 nullifier{};
    Hash32 rk{};
    Hash32 cmx{};
    Hash32 ephemeral_key{};
    std::array<std::uint8_t, 580> enc_ciphertext{};
    // The issued-asset form's encrypted note is 612 bytes: its first 580 above, its last 32 here. Present in
    // every Orchard action of a transaction of that form and in no other.
    std::optional<std::array<std::uint8_t, 32>> enc_ciphertext_tail;
    std::array<std::uint8_t, 80> out_ciphertext{};
    std::array<std::uint8_t, 64> spend_auth_sig{};
};

// The action's whole encrypted note: 580 bytes, or 612 in the issued-asset form.
Bytes note_ciphertext(const OrchardAction& action);
// What a compact block carries of it: the first 52 bytes, or 84 in the issued-asset form.
std::span<const std::uint8_t> compact_note_ciphertext(const OrchardAction& action);
// Sets the encrypted note from its 580 or 612 bytes; throws std::invalid_argument for another length.
void set_note_ciphertext(OrchardAction& action, std::span<const std::uint8_t> ciphertext);

struct OrchardBundle {
    std::vector<OrchardAction> actions;
    std::uint8_t flags = 0;
    std::int64_t value_balance = 0;
    Hash32 anchor{};
    Bytes proof;
    std::array<std::uint8_t, 64> binding_sig{};
};

// A Sprout JoinSplit description as its encoding: 1698 bytes in v4 (Groth16 proof), 1802 in v3 (PHGR13).
struct JoinSplit {
    Bytes bytes;
};

// An issued-asset note as an issuance action creates it in the clear.
struct IssueNote {
    std::array<std::uint8_t, 43> recipient{};
    std::uint64_t value = 0;
    Hash32 rho{};
    Hash32 rseed{};
};

struct IssueAction {
    Hash32 asset_desc_hash{};
    std::vector<IssueNote> notes;
    bool finalize = false;
};

struct IssuanceBundle {
    Bytes issuer;
    std::vector<IssueAction> actions;
    // The authorization: the sighash version byte and its data, then the signature with its scheme byte.
    Bytes sighash_info;
    Bytes signature;
};

struct Transaction {
    std::uint32_t version = 0;
    bool overwintered = false;
    std::uint32_t version_group_id = 0;
    std::uint32_t consensus_branch_id = 0;
    std::uint32_t lock_time = 0;
    std::uint32_t expiry_height = 0;
    std::vector<TxIn> vin;
    std::vector<TxOut> vout;
    // Absent when the transaction has no spends and no outputs (no actions for Orchard).
    std::optional<SaplingBundle> sapling;
    std::optional<OrchardBundle> orchard;
    // v6 only: the Ironwood pool's bundle (the Orchard action form) and the issuance bundle, absent
    // when it has no actions.
    std::optional<OrchardBundle> ironwood;
    std::optional<IssuanceBundle> issuance;
    // v3 and v4 only; the key and signature are present when there are JoinSplits.
    std::vector<JoinSplit> joinsplits;
    Hash32 joinsplit_pubkey{};
    std::array<std::uint8_t, 64> joinsplit_sig{};

    // The first 4 bytes of the encoding: the version with the Overwinter flag in the top bit.
    std::uint32_t header() const { return version | (overwintered ? 0x80000000u : 0u); }
    // A v6 transaction of the issued-asset form: its Orchard actions carry 612-byte encrypted notes.
    bool asset_form() const { return version == 6 && version_group_id == kV6AssetVersionGroupId; }
    bool is_coinbase() const;
};

// Reads a whole transaction of version 3 (Overwinter), 4 (Sapling), 5 or 6 (see V6.md). `branch_id` is the
// consensus branch of the height it is read for, kept for the digests of v3 and v4; v5 carries its own.
// Throws TransactionFormatError with the reason.
Transaction read_transaction(std::span<const std::uint8_t> bytes, std::uint32_t branch_id);
// The same for a transaction at the front of `bytes` (a block's list): tells how many bytes it took and
// leaves the rest.
Transaction read_transaction(std::span<const std::uint8_t> bytes, std::uint32_t branch_id, std::size_t& consumed);
// Throws TransactionFormatError when the transaction cannot be encoded (a version it does not know, or v5
// Sapling spends with differing anchors).
Bytes write_transaction(const Transaction& tx);

// The identifier in the byte order it is hashed in (v3/v4: double SHA-256 of the encoding); the display
// form reverses it.
Hash32 txid(const Transaction& tx);
// The commitment to the authorizing data (v5 on; in v6 the anchors are authorizing data); 32 bytes of 0xFF
// for earlier versions.
Hash32 auth_digest(const Transaction& tx);

inline constexpr std::uint8_t kSighashAll = 0x01;
inline constexpr std::uint8_t kSighashNone = 0x02;
inline constexpr std::uint8_t kSighashSingle = 0x03;
inline constexpr std::uint8_t kSighashAnyoneCanPay = 0x80;

// The coins the transparent inputs spend, one per input in input order.
struct SpentOutputs {
    std::vector<std::int64_t> amounts;
    std::vector<Bytes> script_pubkeys;
};

// The digest a signature commits to. `input`: the transparent input being signed, or none for a shielded
// signature (then `hash_type` must be SIGHASH_ALL; with transparent inputs present it still commits to their
// spent outputs). Throws std::invalid_argument for an undefined hash
// type, SIGHASH_SINGLE without a corresponding output, an input out of range or spent outputs that do not
// match the inputs.
Hash32 signature_digest(const Transaction& tx, std::uint8_t hash_type, std::optional<std::size_t> input,
                        const SpentOutputs& spent);

// The input a v3 or v4 signature is for: its script code and the amount of the coin it spends are all the
// digest takes of the coins spent.
struct LegacyInput {
    std::size_t index = 0;
    Bytes script_code;
    std::int64_t amount = 0;
};

// The v3 and v4 signature digest, under the transaction's consensus branch. `hash_type` is the 4-byte value
// committed to; its low 5 bits select the outputs and inputs as for v5, and a value that is neither NONE nor
// SINGLE there commits as ALL does. `input` none: the digest of the shielded and JoinSplit signatures. Throws
// std::invalid_argument for an input out of range or a transaction of another version.
Hash32 legacy_signature_digest(const Transaction& tx, std::uint32_t hash_type,
                               const std::optional<LegacyInput>& input);

} // namespace zcash_protocol
