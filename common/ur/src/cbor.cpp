#include "qvur/cbor.h"

#include <string>

namespace qvcommon::ur {

void CBOREncoder::encodeTagAndAdditional(std::uint8_t tag, std::uint8_t additional) {
    m_buffer.push_back(static_cast<std::uint8_t>(tag + additional));
}

void CBOREncoder::encodeTagAndValue(std::uint8_t tag, std::uint64_t value) {
    auto putBigEndian = [this, value](int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            m_buffer.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    if (value < 24) {
        encodeTagAndAdditional(tag, static_cast<std::uint8_t>(value));
    } else if (value <= 0xFF) {
        encodeTagAndAdditional(tag, 24);
        putBigEndian(1);
    } else if (value <= 0xFFFF) {
        encodeTagAndAdditional(tag, 25);
        putBigEndian(2);
    } else if (value <= 0xFFFFFFFFull) {
        encodeTagAndAdditional(tag, 26);
        putBigEndian(4);
    } else {
        encodeTagAndAdditional(tag, 27);
        putBigEndian(8);
    }
}

void CBOREncoder::encodeUnsigned(std::uint64_t value) {
    encodeTagAndValue(cbor::majorUnsignedInteger, value);
}

void CBOREncoder::encodeNegative(std::uint64_t value) {
    encodeTagAndValue(cbor::majorNegativeInteger, value);
}

void CBOREncoder::encodeInteger(std::int64_t value) {
    if (value < 0)
        encodeNegative(static_cast<std::uint64_t>(-1 - value));
    else
        encodeUnsigned(static_cast<std::uint64_t>(value));
}

void CBOREncoder::encodeArraySize(std::uint64_t count) {
    encodeTagAndValue(cbor::majorArray, count);
}

void CBOREncoder::encodeBytes(ByteView bytes) {
    encodeTagAndValue(cbor::majorByteString, bytes.size());
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

std::pair<std::uint8_t, std::uint8_t> CBORDecoder::decodeTagAndAdditional() {
    if (remaining() == 0)
        throw CborError("Not enough input");
    const std::uint8_t b = m_input[m_pos++];
    return {static_cast<std::uint8_t>(b & 0xE0), static_cast<std::uint8_t>(b & 0x1F)};
}

std::pair<std::uint8_t, std::uint64_t> CBORDecoder::decodeTagAndValue() {
    const auto [tag, additional] = decodeTagAndAdditional();
    if (additional < 24)
        return {tag, additional};
    if (additional > 27)
        throw CborError("Bad additional value");
    const std::size_t length = std::size_t{1} << (additional - 24);
    if (remaining() < length)
        throw CborError("Not enough input");
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value = (value << 8) | m_input[m_pos++];
    return {tag, value};
}

std::uint64_t CBORDecoder::decodeUnsigned() {
    const auto [tag, value] = decodeTagAndValue();
    if (tag != cbor::majorUnsignedInteger)
        throw CborError("Expected majorUnsignedInteger, but found " + std::to_string(tag));
    return value;
}

std::uint64_t CBORDecoder::decodeArraySize() {
    const auto [tag, value] = decodeTagAndValue();
    if (tag != cbor::majorArray)
        throw CborError("Expected majorArray, but found " + std::to_string(tag));
    return value;
}

ByteView CBORDecoder::decodeBytes() {
    const auto [tag, length] = decodeTagAndValue();
    if (tag != cbor::majorByteString)
        throw CborError("Not a byteString");
    // Compared with what is left rather than added to the position: a 64-bit length near 2^64 must
    // not wrap around.
    if (length > remaining())
        throw CborError("Not enough input");
    const ByteView out = m_input.subspan(m_pos, static_cast<std::size_t>(length));
    m_pos += static_cast<std::size_t>(length);
    return out;
}

} // namespace qvcommon::ur
