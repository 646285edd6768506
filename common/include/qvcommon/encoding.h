#pragma once
// Text encodings of bytes: hex, Base58 (Bitcoin alphabet), Base58Check, Bech32 and Bech32m.

#include "qvcommon/bytes.h"

#include <string>

namespace qvcommon {

std::string toHex(ByteView data);
// Accepts upper and lower case and an optional "0x" prefix; an odd length or a non-hex character
// is a CryptoError.
Bytes fromHex(std::string_view hex);

std::string base58Encode(ByteView data);
Bytes base58Decode(std::string_view text);
// Appends / checks the first four bytes of the double SHA-256 of the payload.
std::string base58CheckEncode(ByteView payload);
Bytes base58CheckDecode(std::string_view text); // CryptoError on a wrong checksum

enum class Bech32Variant { bech32, bech32m };

struct Bech32Decoded {
    std::string hrp;       // lower case
    Bytes data;            // 5-bit groups, checksum removed
    Bech32Variant variant;
};

// maxLength 90 is the BIP-173 limit; LNURL and invoices pass a larger one.
std::string bech32Encode(std::string_view hrp, ByteView fiveBitData, Bech32Variant variant,
                         std::size_t maxLength = 90);
Bech32Decoded bech32Decode(std::string_view text, std::size_t maxLength = 90);

// Regroups bits, e.g. 8 -> 5 for encoding and 5 -> 8 (pad = false) for decoding.
Bytes convertBits(ByteView data, int fromBits, int toBits, bool pad);

// SegWit addresses (BIP-173 / BIP-350): witness version 0 uses Bech32, 1..16 Bech32m.
std::string segwitAddressEncode(std::string_view hrp, int witnessVersion, ByteView program);
struct SegwitAddress {
    int witnessVersion;
    Bytes program;
};
SegwitAddress segwitAddressDecode(std::string_view hrp, std::string_view address);

} // namespace qvcommon
