#pragma once
// The account layouts the wallet reads from a node: SPL token accounts, mints and Token Metadata
// accounts. Node answers are outside input: every length and tag is checked. Qt-free.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::solanachain {

using qvcommon::Bytes;
using qvcommon::ByteView;

inline constexpr std::size_t kMintSize = 82;

struct TokenAccount {
    Bytes mint;
    Bytes owner;
    std::uint64_t amount = 0;
    std::optional<Bytes> delegate;
    std::uint8_t state = 0; // 0 uninitialised, 1 initialised, 2 frozen
    std::optional<std::uint64_t> nativeReserve;
    std::uint64_t delegatedAmount = 0;
    std::optional<Bytes> closeAuthority;
};

struct Mint {
    std::optional<Bytes> mintAuthority;
    std::uint64_t supply = 0;
    std::uint8_t decimals = 0;
    bool isInitialized = false;
    std::optional<Bytes> freezeAuthority;
};

// Only the leading part of a Token Metadata account; what follows the uri is not read.
struct TokenMetadata {
    Bytes updateAuthority;
    Bytes mint;
    std::string name;   // as stored, NUL padding included
    std::string symbol; // as stored
    std::string uri;    // as stored
};

// Token-2022 accounts and mints carry extensions after the base layout; those bytes are not read.
// Data shorter than the layout, or an option tag other than 0 or 1, is a CryptoError.
TokenAccount decodeTokenAccount(ByteView data);
Mint decodeMint(ByteView data);
// A text length past the end of the data is a CryptoError.
TokenMetadata decodeTokenMetadata(ByteView data);

// Stored metadata texts are NUL-padded: every NUL removed, then surrounding white space.
std::string metadataText(std::string_view stored);
// A token symbol for display: one leading "$" removed and every NUL.
std::string cleanSymbol(std::string_view symbol);

} // namespace qv::solanachain
