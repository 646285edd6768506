#pragma once
// CashAddr, the address text of Bitcoin Cash: a prefix, ":", then base32 of a version byte, the hash
// and a 40-bit BCH checksum over prefix and payload. Qt-free.

#include <qvcommon/bytes.h>

#include <string>
#include <string_view>

namespace qv::btc::cashaddr {

enum class Kind : std::uint8_t { p2pkh = 0, p2sh = 1 };

struct Decoded {
    std::string prefix; // lower case
    Kind kind;
    qvcommon::Bytes hash;
};

// Lower case "<prefix>:<payload>". The hash must be one of the sizes the version byte can state
// (20, 24, 28, 32, 40, 48, 56 or 64 bytes); any other is a CryptoError.
std::string encode(std::string_view prefix, Kind kind, qvcommon::ByteView hash);

// Reads "<prefix>:<payload>", or a bare payload checked against defaultPrefix. Mixed case, a wrong
// checksum, a foreign prefix, a reserved version bit or a size that does not match the version byte
// is a CryptoError.
Decoded decode(std::string_view text, std::string_view defaultPrefix);

} // namespace qv::btc::cashaddr
