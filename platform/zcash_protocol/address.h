#pragma once
// Stands in for the Zcash protocol libraries (keys and addresses); creates no proofs.
//
// The text forms of single addresses and Sapling extended keys: Sapling (Bech32), transparent P2PKH and P2SH
// (Base58Check), Sprout (Base58Check, decoded only: nothing can be sent to it any more), and TEX (ZIP-320,
// Bech32m). Prefixes follow the network type. A decoder checks every length and the prefix of the network it
// is asked for, and reports what is wrong with AddressError; it never reads past its input.

#include "consensus.h"
#include "keys.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zcash_protocol {

class AddressError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Hash160 = std::array<std::uint8_t, 20>;

struct TransparentAddress {
    enum class Kind : std::uint8_t { P2pkh, P2sh };
    Kind kind = Kind::P2pkh;
    Hash160 hash{};

    bool operator==(const TransparentAddress& o) const { return kind == o.kind && hash == o.hash; }
};

// The output script that pays a transparent address (P2PKH or P2SH).
std::vector<std::uint8_t> script_pubkey_of(const TransparentAddress& address);

struct SproutAddress {
    Bytes32 a_pk{};
    Bytes32 pk_enc{};
};

std::string encode_sapling_address(const SaplingPaymentAddress& address, NetworkType network);
SaplingPaymentAddress decode_sapling_address(std::string_view text, NetworkType network);

std::string encode_transparent_address(const TransparentAddress& address, NetworkType network);
TransparentAddress decode_transparent_address(std::string_view text, NetworkType network);

SproutAddress decode_sprout_address(std::string_view text, NetworkType network);

// A TEX address is the pubkey hash of a P2PKH address that accepts transparent funds only.
std::string encode_tex_address(const Hash160& pubkey_hash, NetworkType network);
Hash160 decode_tex_address(std::string_view text, NetworkType network);

// Bech32 without the length limit of addresses.
std::string encode_sapling_extended_spending_key(const SaplingExtendedSpendingKey& key, NetworkType network);
SaplingExtendedSpendingKey decode_sapling_extended_spending_key(std::string_view text, NetworkType network);
std::string encode_sapling_extended_full_viewing_key(const SaplingExtendedFullViewingKey& key,
                                                     NetworkType network);
SaplingExtendedFullViewingKey decode_sapling_extended_full_viewing_key(std::string_view text,
                                                                       NetworkType network);

// Bech32 or Bech32m text with its checksum checked, any length up to `max_length` characters: the prefix in
// lower case and the data in bytes. Mixed case, a bad checksum or padding are AddressError.
struct Bech32Text {
    std::string hrp;
    std::vector<std::uint8_t> data;
    bool bech32m = false;
};
Bech32Text decode_bech32_text(std::string_view text, std::size_t max_length);
std::string encode_bech32_text(std::string_view hrp, std::span<const std::uint8_t> data, bool bech32m);

} // namespace zcash_protocol
