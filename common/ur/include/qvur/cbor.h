#pragma once
// The small CBOR subset that Uniform Resources need: unsigned and negative heads, byte strings and
// array sizes. The reader checks every length against the input left, so no input makes it read or
// allocate past the end.

#include "qvcommon/bytes.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace qvcommon::ur {

class CborError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace cbor {
inline constexpr std::uint8_t majorUnsignedInteger = 0x00;
inline constexpr std::uint8_t majorNegativeInteger = 0x20;
inline constexpr std::uint8_t majorByteString = 0x40;
inline constexpr std::uint8_t majorArray = 0x80;
} // namespace cbor

class CBOREncoder {
public:
    void encodeTagAndAdditional(std::uint8_t tag, std::uint8_t additional);
    // The shortest head for the value (a three-byte value takes the four-byte form).
    void encodeTagAndValue(std::uint8_t tag, std::uint64_t value);
    void encodeUnsigned(std::uint64_t value);
    void encodeNegative(std::uint64_t value);
    void encodeInteger(std::int64_t value);
    void encodeArraySize(std::uint64_t count);
    void encodeBytes(ByteView bytes);
    Bytes getBytes() const { return m_buffer; }

private:
    Bytes m_buffer;
};

// Reads from bytes it does not own; the caller keeps them alive while the decoder and the views it
// returns are used. Every error is a CborError with the message texts below.
class CBORDecoder {
public:
    explicit CBORDecoder(ByteView input) : m_input(input) {}

    std::pair<std::uint8_t, std::uint8_t> decodeTagAndAdditional();
    std::pair<std::uint8_t, std::uint64_t> decodeTagAndValue();
    std::uint64_t decodeUnsigned();
    std::uint64_t decodeArraySize();
    ByteView decodeBytes();

    std::size_t position() const { return m_pos; }

private:
    std::size_t remaining() const { return m_input.size() - m_pos; }
    ByteView m_input;
    std::size_t m_pos = 0;
};

} // namespace qvcommon::ur
