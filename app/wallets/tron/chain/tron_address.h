#pragma once
// Tron addresses: 0x41 followed by the last 20 bytes of the Keccak-256 of the uncompressed public key,
// written as Base58Check text ("T…") or as 42 hex digits starting with "41". Qt-free.

#include "qvcommon/bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::tronchain {

using qvcommon::Bytes;
using qvcommon::ByteView;

inline constexpr std::uint8_t kAddressPrefix = 0x41;
inline constexpr std::size_t kAddressSize = 21;

// The 21 bytes of the address of a secp256k1 public key in either form.
Bytes addressOfPublicKey(ByteView publicKey);
std::string toBase58(ByteView address21);
// Lower-case hex with the leading "41".
std::string toHexText(ByteView address21);
// Base58Check or hex ("41…", with or without "0x"); nothing for any other text.
std::optional<Bytes> parseAddress(std::string_view text);
// The same, failing with a CryptoError that names what is wrong.
Bytes requireAddress(std::string_view text);
bool isValidAddress(std::string_view text);
// The Base58Check form of an address given in either form; a CryptoError for anything else.
std::string base58FromAny(std::string_view text);

} // namespace qv::tronchain
