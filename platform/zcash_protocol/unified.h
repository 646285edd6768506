#pragma once
// Stands in for the Zcash protocol libraries (keys and addresses); creates no proofs.
//
// Unified addresses, full viewing keys and incoming viewing keys (the first revision, prefixes "u", "uview"
// and "uivk" with the network's suffix): items of (typecode, length, value) in ascending typecode order, the
// prefix padded to 16 bytes appended, F4Jumble, then Bech32m without a length limit. Items of typecodes this
// code does not know are kept as they are, so a decoded text encodes back to itself. Decoders refuse, with
// AddressError and the reason, everything the format forbids: duplicate or unordered typecodes, both
// transparent kinds, no shielded item, an invalid item, bytes left over.

#include "address.h"
#include "keys.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zcash_protocol {

enum class Typecode : std::uint32_t { P2pkh = 0, P2sh = 1, Sapling = 2, Orchard = 3 };

struct UnknownItem {
    std::uint32_t typecode = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const UnknownItem& o) const { return typecode == o.typecode && data == o.data; }
};

struct UnifiedAddress {
    std::optional<TransparentAddress> transparent;
    std::optional<SaplingPaymentAddress> sapling;
    std::optional<OrchardPaymentAddress> orchard;
    std::vector<UnknownItem> unknown;

    std::string encode(NetworkType network) const;
    static UnifiedAddress decode(std::string_view text, NetworkType network);
};

struct UnifiedIncomingViewingKey {
    std::optional<TransparentKey> transparent; // the external key m/44'/coin'/account'/0
    std::optional<SaplingIncomingViewingKey> sapling;
    std::optional<OrchardIncomingViewingKey> orchard;
    std::vector<UnknownItem> unknown;

    std::string encode(NetworkType network) const;
    static UnifiedIncomingViewingKey decode(std::string_view text, NetworkType network);
    // The address of every known item at the index (unknown items are dropped); nullopt when the index is
    // not valid for one of them (an invalid Sapling diversifier, a transparent index of 2^31 or more).
    std::optional<UnifiedAddress> address(const DiversifierIndex& j) const;
};

struct UnifiedFullViewingKey {
    std::optional<TransparentKey> transparent; // the account key m/44'/coin'/account'
    std::optional<SaplingDiversifiableFullViewingKey> sapling;
    std::optional<OrchardFullViewingKey> orchard;
    std::vector<UnknownItem> unknown;

    std::string encode(NetworkType network) const;
    static UnifiedFullViewingKey decode(std::string_view text, NetworkType network);
    // Unknown items are dropped.
    UnifiedIncomingViewingKey to_uivk() const;
};

// The raw item list inside a unified text, for callers that need the bytes as they are.
struct UnifiedItems {
    std::vector<UnknownItem> items; // in the text's order
};
// Bech32m, F4Jumble^-1 and the padding check; the items parsed but not interpreted.
UnifiedItems decode_unified_items(std::string_view text, std::string_view hrp);
std::string encode_unified_items(const UnifiedItems& items, std::string_view hrp);

} // namespace zcash_protocol
