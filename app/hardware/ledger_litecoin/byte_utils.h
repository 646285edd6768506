#pragma once
// The small byte tools of the Ledger Litecoin client: packed paths, extended keys from the app's
// replies, key compression, digests and hex/ASCII text.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::ledger_litecoin {

using qvcommon::Bytes;
using qvcommon::ByteView;

// One byte with the number of elements, then each element as 4 bytes big-endian.
Bytes packDerivationPath(const std::vector<std::uint32_t>& elements);

// The Base58Check text of the 78-byte extended public key: version, depth, the parent's fingerprint,
// the last element as child number, the first 32 bytes of chainCode and the compressed publicKey.
// A chain code shorter than 32 bytes or a compressed key shorter than 33 fails with std::logic_error
// "Too few elements".
std::string makeXpub(std::uint32_t version, const std::vector<std::uint32_t>& elements, ByteView chainCode,
                     ByteView publicKey, std::uint32_t parentFingerprint);

// The first four bytes of HASH160 of a compressed key, big-endian: what an extended key names its
// parent by.
std::uint32_t fingerprintOf(ByteView compressedPublicKey);

// 0x02 or 0x03 by the parity of Y, then X, from 04 ‖ X ‖ Y; a key shorter than 65 bytes is a
// std::out_of_range.
Bytes compressPublicKeySECP256(ByteView publicKey);

Bytes sha256(ByteView data);
Bytes ripemd160(ByteView data);
// RIPEMD-160 of SHA-256.
Bytes hash160(ByteView data);

// A malformed text fails with the hex decoder's qvcommon::CryptoError.
Bytes fromHexString(std::string_view hex);
// Two lower-case digits per byte, no separator.
std::string toPaddedHexString(ByteView bytes);
std::string toAsciiString(ByteView bytes);

} // namespace qv::ledger_litecoin
