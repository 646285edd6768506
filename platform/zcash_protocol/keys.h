#pragma once
// Stands in for the Zcash protocol libraries (keys and addresses); creates no proofs.
//
// Shielded and transparent keys: the Sapling and Orchard key components, hierarchical derivation from a seed
// (Sapling with hardened and normal children, Orchard and the registered and ad-hoc trees hardened only),
// internal (change) keys, diversified addresses, transparent BIP-44 account keys with their outgoing viewing
// keys, and the seed fingerprint. Byte forms are the raw encodings; a decoder refuses what the protocol calls
// an invalid key with KeyError and never reads past its input.

#include "ff1.h"
#include "jubjub.h"
#include "pallas.h"
#include "prf.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zcash_protocol {

class KeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// External keys receive payments; internal keys receive change and shielded transparent funds.
enum class Scope : std::uint8_t { External = 0, Internal = 1 };

using Bytes4 = std::array<std::uint8_t, 4>;
inline constexpr std::uint32_t kHardenedIndex = 0x80000000u;

// ---------------------------------------------------------------------------------------------------------
// Sapling

// G (spend authorisation) and H (nullifier deriving key) of the Sapling key components.
const JubjubPoint& sapling_spend_auth_base();
const JubjubPoint& sapling_proof_generation_base();
// The diversified base of a diversifier, nullopt for an invalid diversifier.
std::optional<JubjubPoint> sapling_diversify_hash(const Diversifier& d);
// CRH^ivk: BLAKE2s-256 "Zcash_ivk" of ak || nk, its top five bits cleared. Zero is not a usable key.
Bytes32 sapling_crh_ivk(const Bytes32& ak, const Bytes32& nk);

struct SaplingPaymentAddress {
    Diversifier d{};
    JubjubPoint pk_d;

    std::array<std::uint8_t, 43> to_bytes() const;
    // Refuses an invalid diversifier, a non-canonical pk_d or one outside the prime-order subgroup, and
    // the identity.
    static SaplingPaymentAddress from_bytes(std::span<const std::uint8_t> bytes);
    bool operator==(const SaplingPaymentAddress& o) const;
};

struct SaplingFullViewingKey {
    JubjubPoint ak;
    JubjubPoint nk;
    Bytes32 ovk{};

    // ak || nk || ovk.
    std::array<std::uint8_t, 96> to_bytes() const;
    static SaplingFullViewingKey from_bytes(std::span<const std::uint8_t> bytes);
    Bytes32 ivk() const;
    // BLAKE2b-256 "ZcashSaplingFVFP" of the 96 bytes; its first four bytes are the key's tag.
    Bytes32 fingerprint() const;
    bool operator==(const SaplingFullViewingKey& o) const;
};

struct SaplingExpandedSpendingKey {
    JubjubScalar ask;
    JubjubScalar nsk;
    Bytes32 ovk{};

    // ask, nsk and ovk of a 32-byte spending key.
    static SaplingExpandedSpendingKey from_spending_key(std::span<const std::uint8_t, 32> sk);
    SaplingFullViewingKey to_full_viewing_key() const;
};

// The default diversifier of a plain spending key: the first valid of PRF^expand(sk, [3, i]), i = 0 .. 255.
std::optional<Diversifier> sapling_default_diversifier(std::span<const std::uint8_t, 32> sk);

struct SaplingIncomingViewingKey {
    Bytes32 dk{};
    Bytes32 ivk{}; // below 2^251, not zero

    // dk || ivk.
    std::array<std::uint8_t, 64> to_bytes() const;
    static SaplingIncomingViewingKey from_bytes(std::span<const std::uint8_t> bytes);
    // Nullopt when d_j is not a valid diversifier.
    std::optional<SaplingPaymentAddress> address(const DiversifierIndex& j) const;
    // The address at the first index from j on whose diversifier is valid; nullopt past the last index.
    std::optional<std::pair<DiversifierIndex, SaplingPaymentAddress>>
    find_address(const DiversifierIndex& j) const;
    SaplingPaymentAddress address_for_diversifier(const Diversifier& d) const;
    // The index of an address of this key, nullopt for an address of another key.
    std::optional<DiversifierIndex> decrypt_diversifier(const SaplingPaymentAddress& addr) const;
};

// The 128-byte form stored per account: ak || nk || ovk || dk.
struct SaplingDiversifiableFullViewingKey {
    SaplingFullViewingKey fvk;
    Bytes32 dk{};

    std::array<std::uint8_t, 128> to_bytes() const;
    static SaplingDiversifiableFullViewingKey from_bytes(std::span<const std::uint8_t> bytes);
    // The change key of this (external) key.
    SaplingDiversifiableFullViewingKey derive_internal() const;
    SaplingIncomingViewingKey to_ivk() const { return {dk, fvk.ivk()}; }
    // The address at the first valid diversifier index.
    std::pair<DiversifierIndex, SaplingPaymentAddress> default_address() const;
    bool operator==(const SaplingDiversifiableFullViewingKey& o) const { return fvk == o.fvk && dk == o.dk; }
};

struct SaplingExtendedFullViewingKey {
    std::uint8_t depth = 0;
    Bytes4 parent_fvk_tag{};
    std::uint32_t child_index = 0;
    Bytes32 chain_code{};
    SaplingFullViewingKey fvk;
    Bytes32 dk{};

    // Normal (non-hardened) children only: a hardened index is a KeyError.
    SaplingExtendedFullViewingKey derive_child(std::uint32_t i) const;
    SaplingExtendedFullViewingKey derive_internal() const;
    SaplingDiversifiableFullViewingKey to_dfvk() const { return {fvk, dk}; }
    // depth || parent tag || index || chain code || ak || nk || ovk || dk: 169 bytes.
    std::array<std::uint8_t, 169> to_bytes() const;
    static SaplingExtendedFullViewingKey from_bytes(std::span<const std::uint8_t> bytes);
};

struct SaplingExtendedSpendingKey {
    std::uint8_t depth = 0;
    Bytes4 parent_fvk_tag{};
    std::uint32_t child_index = 0;
    Bytes32 chain_code{};
    SaplingExpandedSpendingKey expsk;
    Bytes32 dk{};

    // The seed is 32 to 252 bytes.
    static SaplingExtendedSpendingKey master(std::span<const std::uint8_t> seed);
    SaplingExtendedSpendingKey derive_child(std::uint32_t i) const;
    SaplingExtendedSpendingKey derive_path(std::span<const std::uint32_t> path) const;
    // m / 32' / coin_type' / account'.
    static SaplingExtendedSpendingKey account(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                                              std::uint32_t account);
    SaplingExtendedSpendingKey derive_internal() const;
    SaplingExtendedFullViewingKey to_extended_full_viewing_key() const;
    SaplingDiversifiableFullViewingKey to_dfvk() const { return {expsk.to_full_viewing_key(), dk}; }
    // depth || parent tag || index || chain code || ask || nsk || ovk || dk: 169 bytes.
    std::array<std::uint8_t, 169> to_bytes() const;
    static SaplingExtendedSpendingKey from_bytes(std::span<const std::uint8_t> bytes);
};

// ---------------------------------------------------------------------------------------------------------
// Orchard

// The spend authorisation base, GroupHash("z.cash:Orchard", "G").
const PallasPoint& orchard_spend_auth_base();
// Its table of multiples, for the spend authorising key and every RedPallas spend signature.
const PallasFixedBase& orchard_spend_auth_base_table();
// GroupHash("z.cash:Orchard-gd", d), or of the empty message when that is the identity.
PallasPoint orchard_diversify_hash(const Diversifier& d);

struct OrchardPaymentAddress {
    Diversifier d{};
    PallasPoint pk_d;

    std::array<std::uint8_t, 43> to_bytes() const;
    // Refuses a pk_d that is not a point encoding, and the identity.
    static OrchardPaymentAddress from_bytes(std::span<const std::uint8_t> bytes);
    bool operator==(const OrchardPaymentAddress& o) const { return d == o.d && pk_d == o.pk_d; }
};

struct OrchardIncomingViewingKey {
    Bytes32 dk{};
    PallasBase ivk; // not zero

    // dk || ivk.
    std::array<std::uint8_t, 64> to_bytes() const;
    static OrchardIncomingViewingKey from_bytes(std::span<const std::uint8_t> bytes);
    OrchardPaymentAddress address(const DiversifierIndex& j) const;
    OrchardPaymentAddress address_for_diversifier(const Diversifier& d) const;
    std::optional<DiversifierIndex> decrypt_diversifier(const OrchardPaymentAddress& addr) const;
};

struct OrchardFullViewingKey {
    PallasBase ak; // the x coordinate of a point whose y is even
    PallasBase nk;
    PallasScalar rivk;

    // Nullopt for the rare spending key whose keys are unusable (ask = 0, or a zero ivk).
    static std::optional<OrchardFullViewingKey> from_spending_key(std::span<const std::uint8_t, 32> sk);
    // ak || nk || rivk.
    std::array<std::uint8_t, 96> to_bytes() const;
    // Also refuses a key whose external or internal ivk is zero.
    static OrchardFullViewingKey from_bytes(std::span<const std::uint8_t> bytes);
    // The internal key changes rivk only.
    OrchardFullViewingKey derive_internal() const;
    // Of this key or of its internal key.
    PallasBase ivk(Scope scope = Scope::External) const;
    // DeriveDkAndOvk: (dk, ovk).
    std::pair<Bytes32, Bytes32> dk_ovk(Scope scope = Scope::External) const;
    OrchardIncomingViewingKey to_ivk(Scope scope = Scope::External) const;
    OrchardPaymentAddress address(const DiversifierIndex& j, Scope scope = Scope::External) const {
        return to_ivk(scope).address(j);
    }
    // BLAKE2b-256 "ZcashOrchardFVFP" of the 96 bytes.
    Bytes32 fingerprint() const;
    bool operator==(const OrchardFullViewingKey& o) const {
        return ak == o.ak && nk == o.nk && rivk == o.rivk;
    }
};

// ask, the sign fixed so that ak's y is even; nullopt when it is zero.
std::optional<PallasScalar> orchard_spend_authorizing_key(std::span<const std::uint8_t, 32> sk);

struct OrchardExtendedSpendingKey {
    std::uint8_t depth = 0;
    Bytes4 parent_fvk_tag{};
    std::uint32_t child_index = 0;
    Bytes32 chain_code{};
    Bytes32 sk{};

    static OrchardExtendedSpendingKey master(std::span<const std::uint8_t> seed);
    // Hardened only: a normal index is a KeyError. So is a child whose keys are unusable.
    OrchardExtendedSpendingKey derive_child(std::uint32_t i) const;
    OrchardExtendedSpendingKey derive_path(std::span<const std::uint32_t> path) const;
    static OrchardExtendedSpendingKey account(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                                              std::uint32_t account);
    OrchardFullViewingKey to_full_viewing_key() const;
    // depth || parent tag || index || chain code || sk: 73 bytes.
    std::array<std::uint8_t, 73> to_bytes() const;
    static OrchardExtendedSpendingKey from_bytes(std::span<const std::uint8_t> bytes);
};

// ---------------------------------------------------------------------------------------------------------
// Hardened-only trees: registered (per ZIP number) and the older ad-hoc ones

struct HardenedKey {
    Bytes32 sk{};
    Bytes32 chain_code{};
};

// MKGh: BLAKE2b-512 with the 16-byte domain over the input key material.
HardenedKey hardened_master(std::span<const std::uint8_t, 16> domain, std::span<const std::uint8_t> ikm);
// CKDh: index hardened, lead byte and tag as domain separation.
HardenedKey hardened_child(const HardenedKey& parent, std::uint8_t ckd_domain, std::uint32_t i,
                           std::uint8_t lead, std::span<const std::uint8_t> tag);

// The root of a ZIP's subtree; the context is 1 to 252 bytes.
HardenedKey registered_subtree_root(std::span<const std::uint8_t> context, std::span<const std::uint8_t> seed,
                                    std::uint32_t zip_number);
HardenedKey registered_child(const HardenedKey& parent, std::uint32_t i, std::span<const std::uint8_t> tag);
// A 64-byte value at a child index; never a key to derive from.
Bytes64 registered_child_cryptovalue(const HardenedKey& parent, std::uint32_t i,
                                     std::span<const std::uint8_t> tag);
HardenedKey adhoc_master(std::span<const std::uint8_t> context, std::span<const std::uint8_t> seed);
HardenedKey adhoc_child(const HardenedKey& parent, std::uint32_t i);

// ---------------------------------------------------------------------------------------------------------
// Transparent

// The chain code and compressed public key of a BIP-32 public key: an account key (m/44'/coin'/account') in a
// full viewing key, its external child 0 in an incoming viewing key.
struct TransparentKey {
    Bytes32 chain_code{};
    std::array<std::uint8_t, 33> pubkey{};

    std::array<std::uint8_t, 65> to_bytes() const;
    // Refuses a public key that is not a point of secp256k1.
    static TransparentKey from_bytes(std::span<const std::uint8_t> bytes);
    // Normal child derivation.
    TransparentKey derive_child(std::uint32_t i) const;
    // HASH160 of the public key.
    std::array<std::uint8_t, 20> pubkey_hash() const;
    bool operator==(const TransparentKey& o) const {
        return chain_code == o.chain_code && pubkey == o.pubkey;
    }
};

// m/44'/coin_type'/account' of the seed.
TransparentKey transparent_account_key(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                                       std::uint32_t account);
// The 32-byte private key at m/44'/coin_type'/account'/scope/index.
Bytes32 transparent_private_key(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                                std::uint32_t account, Scope scope, std::uint32_t index);
// The external and internal outgoing viewing keys of an account key.
std::pair<Bytes32, Bytes32> transparent_ovks(const TransparentKey& account_key);
// The pubkey hash of the receiver at a diversifier index, from an external (incoming viewing) key; the index
// is below 2^31.
std::array<std::uint8_t, 20> transparent_receiver(const TransparentKey& external_key, std::uint32_t index);

// ---------------------------------------------------------------------------------------------------------
// Seeds

// BLAKE2b-256 "Zcash_HD_Seed_FP" of [len(seed)] || seed, the seed 32 to 252 bytes.
Bytes32 seed_fingerprint(std::span<const std::uint8_t> seed);
// Bech32m with the prefix "zip32seedfp".
std::string encode_seed_fingerprint(const Bytes32& fingerprint);
Bytes32 decode_seed_fingerprint(std::string_view text);

} // namespace zcash_protocol
