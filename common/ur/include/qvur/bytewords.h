#pragma once
// Bytewords (minimal style): each byte as the first and last letter of its word, with a CRC-32
// appended before encoding and checked when decoding.

#include "qvcommon/bytes.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace qvcommon::ur::bytewords {

// Every decoding failure: "Invalid Bytewords.".
class BytewordsError : public std::invalid_argument {
public:
    BytewordsError() : std::invalid_argument("Invalid Bytewords.") {}
};

// The word of a byte in the standard list ("able" for 0, "zoom" for 255).
std::string_view word(std::uint8_t byte);
std::string getMinimalWord(std::uint8_t byte);
// The bytes with their CRC-32 appended, most significant byte first.
Bytes addCrc(ByteView bytes);
std::string encodeMinimal(ByteView bytes);

std::uint8_t decodeWord(std::string_view minimalWord);
// Minimal bytewords back to the bytes before the checksum; upper-case letters are accepted.
Bytes decode(std::string_view text);
inline Bytes decodeStyle(std::string_view text) {
    return decode(text);
}

} // namespace qvcommon::ur::bytewords
