#pragma once
// What the engine accepts as a seed phrase, a key or an address, the pools a key covers, transparent secret
// keys in Wallet Import Format, and the per-address derivations of an account's keys. Validators never
// throw; the derivations throw bridge::EngineError for arguments outside their domain.

#include "zcash_protocol/address.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/unified.h"
#include "zcash_trees/network.h"

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvik {

using Blob = std::vector<std::uint8_t>;
template <std::size_t N> Blob to_blob(const std::array<std::uint8_t, N>& a) {
    return Blob(a.begin(), a.end());
}

// Pools bit set.
inline constexpr std::uint8_t kPoolTransparent = 1;
inline constexpr std::uint8_t kPoolSapling = 2;
inline constexpr std::uint8_t kPoolOrchard = 4;

namespace key {

bool is_valid_phrase(std::string_view text);
bool is_valid_transparent_key(std::string_view text);
// An extended spending key first, then an extended full viewing key, with the network's prefix.
bool is_valid_sapling_key(const zcash_trees::Network& network, std::string_view text);
bool is_valid_ufvk(const zcash_trees::Network& network, std::string_view text);
bool is_valid_transparent_address(const zcash_trees::Network& network, std::string_view text);
// Any Zcash address encoding of any network.
bool is_valid_address(std::string_view text);
bool is_tex_address(const zcash_trees::Network& network, std::string_view text);
bool is_valid_key(const zcash_trees::Network& network, std::string_view text);
// The pools of the first kind that accepts the text: phrase 7, transparent key 1, Sapling key 2, a unified
// viewing key its components; 0 for anything else.
std::uint8_t get_key_pools(const zcash_trees::Network& network, std::string_view text);

// The 64-byte seed of a valid phrase and a passphrase. The phrase counts by its words: spaces, tabs and line
// breaks around and between them do not change the seed (the typed text is what is stored).
qvcommon::SecureBytes phrase_seed(std::string_view phrase, std::string_view passphrase);

// A new 24-word English phrase from 32 bytes of the system's random source.
std::string generate_seed();

// The four transparent key forms, in the order they are tried.
struct TransparentXprv {
    Blob serialized; // the 78 bytes, version first
};
struct TransparentXpub {
    Blob serialized; // the 78 bytes, version first
};
struct TransparentPublicKey {
    Blob pk; // SEC1, 33 or 65 bytes
};
std::optional<TransparentXprv> parse_xprv(std::string_view text);
std::optional<TransparentXpub> parse_xpub(std::string_view text);
std::optional<TransparentPublicKey> parse_zpk(std::string_view text);

} // namespace key

namespace bip38 {
struct Tsk {
    bool uncompressed = true;
    std::array<std::uint8_t, 32> sk{};
};
// Plain WIF: version 0x80, the key, and 0x01 when its public key is used compressed.
Tsk import_tsk(std::string_view text);
std::string export_tsk(const Tsk& key);
} // namespace bip38

namespace keys {
// Scope 0 is the key itself; every other scope its internal key.
zcash_protocol::SaplingExtendedSpendingKey
sapling_ssk_for_scope(std::uint32_t scope, const zcash_protocol::SaplingExtendedSpendingKey& key);
zcash_protocol::SaplingFullViewingKey
sapling_dfvk_to_fvk(std::uint32_t scope, const zcash_protocol::SaplingDiversifiableFullViewingKey& key);
// (ivk, nk) of the scope's full viewing key.
std::pair<zcash_protocol::Bytes32, zcash_protocol::JubjubPoint>
sapling_ivk_nk_for_scope(std::uint32_t scope, const zcash_protocol::SaplingDiversifiableFullViewingKey& key);
// 0 external, 1 internal; any other number is an error.
zcash_protocol::Scope transparent_scope(std::uint32_t scope);
} // namespace keys

namespace account {

struct TransparentDerived {
    Blob pk; // 33-byte compressed
    zcash_protocol::TransparentAddress address;
};

// The 78-byte BIP-32 serialisation of an account key m/44'/coin'/account' (the form the key rows hand back).
Blob transparent_account_xprv(std::span<const std::uint8_t> seed, std::uint32_t coin_type,
                              std::uint32_t aindex);
// The 65-byte chain code and compressed public key of a 78-byte serialisation (private or public).
Blob transparent_account_xvk(const Blob& serialized);
// The 74 bytes the key row stores: the serialisation without its version.
Blob transparent_xsk_row(const Blob& serialized);

// account/scope/index of an account private key; scope 0 or 1, index below 2^31.
std::array<std::uint8_t, 32> derive_transparent_sk(const Blob& account_xprv, std::uint32_t scope,
                                                   std::uint32_t index);
// account/scope/index of a 65-byte account public key, both below 2^31.
TransparentDerived derive_transparent_address(const Blob& account_xvk, std::uint32_t scope,
                                              std::uint32_t index);
// The P2PKH address of a SEC1 public key of any form.
zcash_protocol::TransparentAddress p2pkh_of(std::span<const std::uint8_t> pk);
// The Sapling address at an index known to have a valid diversifier; an error otherwise.
std::string derive_sapling_address(const zcash_trees::Network& network,
                                   const zcash_protocol::SaplingDiversifiableFullViewingKey& key,
                                   std::uint32_t index);

// The first index from `from` on at which every component of the key has a receiver, with that address;
// an error past 2^32 - 1.
std::pair<std::uint32_t, zcash_protocol::UnifiedAddress>
default_unified_address(const zcash_protocol::UnifiedFullViewingKey& key, std::uint32_t from = 0);

} // namespace account

} // namespace zenvik
