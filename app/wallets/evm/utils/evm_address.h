#pragma once
// EVM account addresses: 20 bytes, written with the mixed-case checksum of EIP-55. Qt-free.

#include "qvcommon/bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace qv::evmchain {

using qvcommon::Bytes;
using qvcommon::ByteView;

inline constexpr std::size_t kAddressSize = 20;

// "0x" and the 40 digits in checksum case.
std::string toChecksumAddress(ByteView address20);
// "0x" and the 40 digits in lower case: the form sent to nodes and compared.
std::string toLowerAddress(ByteView address20);
// The last 20 bytes of the Keccak-256 of the key's 64-byte point (a compressed key is expanded).
Bytes addressFromPublicKey(ByteView publicKey);
// "0x" (optional) and 40 hex digits; all lower, all upper, or exactly the checksum case.
std::optional<Bytes> parseAddress(std::string_view text);

} // namespace qv::evmchain
