#include "wallets/evm/utils/rlp.h"

#include <iterator>

namespace qv::rlp {

namespace {

// Far deeper than any transaction; it keeps a hostile run of list prefixes from exhausting the stack.
constexpr int kMaxDepth = 64;

Bytes lengthPrefix(std::size_t length, std::uint8_t offset) {
    if (length < 56)
        return {static_cast<std::uint8_t>(offset + length)};
    Bytes digits;
    for (std::size_t n = length; n > 0; n >>= 8)
        digits.insert(digits.begin(), static_cast<std::uint8_t>(n & 0xff));
    Bytes out{static_cast<std::uint8_t>(offset + 55 + digits.size())};
    out.insert(out.end(), digits.begin(), digits.end());
    return out;
}

std::size_t readLength(ByteView input, std::size_t count) {
    if (input[1] == 0)
        throw RlpDecodeException("invalid RLP: extra zeros");
    if (count > sizeof(std::size_t))
        throw std::out_of_range("invalid RLP: length field wider than the input can be");
    std::size_t n = 0;
    for (std::size_t i = 0; i < count; ++i)
        n = (n << 8) | input[1 + i];
    return n;
}

ByteView slice(ByteView input, std::size_t start, std::size_t length) {
    if (start > input.size() || input.size() - start < length)
        throw std::out_of_range("invalid RLP: input shorter than the item claims");
    return input.subspan(start, length);
}

Item decodeOne(ByteView input, std::size_t& consumed, int depth);

Item decodeList(ByteView payload, int depth) {
    if (depth > kMaxDepth)
        throw RlpDecodeException("invalid RLP: lists nested too deeply");
    Item list;
    list.isList = true;
    while (!payload.empty()) {
        std::size_t used = 0;
        list.items.push_back(decodeOne(payload, used, depth + 1));
        payload = payload.subspan(used);
    }
    return list;
}

Item decodeOne(ByteView input, std::size_t& consumed, int depth) {
    if (input.empty())
        throw std::out_of_range("invalid RLP: input shorter than the item claims");
    const std::uint8_t b = input[0];
    Item item;
    if (b < 0x80) {
        item.bytes = {b};
        consumed = 1;
    } else if (b <= 0xb7) {
        std::size_t length = b - 0x80u;
        ByteView content = slice(input, 1, length);
        if (b == 0x81 && content[0] < 0x80)
            throw RlpDecodeException(
                "invalid RLP encoding: invalid prefix, single byte < 0x80 are not prefixed");
        item.bytes.assign(content.begin(), content.end());
        consumed = 1 + length;
    } else if (b <= 0xbf) {
        std::size_t lengthBytes = b - 0xb6u;
        if (input.size() - 1 < lengthBytes)
            throw RlpDecodeException("invalid RLP: not enough bytes for string length");
        std::size_t length = readLength(input, lengthBytes - 1);
        if (length < 56)
            throw RlpDecodeException("invalid RLP: expected string length to be greater than 55");
        ByteView content = slice(input, lengthBytes, length);
        item.bytes.assign(content.begin(), content.end());
        consumed = lengthBytes + length;
    } else if (b <= 0xf7) {
        std::size_t length = b - 0xc0u;
        item = decodeList(slice(input, 1, length), depth);
        consumed = 1 + length;
    } else {
        std::size_t lengthBytes = b - 0xf6u;
        std::size_t length = readLength(slice(input, 0, lengthBytes), lengthBytes - 1);
        if (length < 56)
            throw RlpDecodeException("invalid RLP: encoded list too short");
        if (length > input.size() || input.size() - length < lengthBytes)
            throw RlpDecodeException("invalid RLP: total length is larger than the data");
        item = decodeList(input.subspan(lengthBytes, length), depth);
        consumed = lengthBytes + length;
    }
    return item;
}

} // namespace

Bytes encodeString(ByteView bytes) {
    if (bytes.size() == 1 && bytes[0] < 0x80)
        return {bytes[0]};
    Bytes out = lengthPrefix(bytes.size(), 0x80);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

Bytes encodeInteger(const boost::multiprecision::cpp_int& value) {
    if (value < 0)
        throw std::invalid_argument("RLP integers are not negative");
    if (value == 0)
        return encodeString({});
    Bytes digits;
    boost::multiprecision::export_bits(value, std::back_inserter(digits), 8);
    return encodeString(digits);
}

Bytes encodeList(const std::vector<Bytes>& encodedItems) {
    std::size_t total = 0;
    for (const auto& item : encodedItems)
        total += item.size();
    Bytes out = lengthPrefix(total, 0xc0);
    out.reserve(out.size() + total);
    for (const auto& item : encodedItems)
        out.insert(out.end(), item.begin(), item.end());
    return out;
}

Item decode(ByteView input) {
    std::size_t consumed = 0;
    Item item = decodeOne(input, consumed, 0);
    if (consumed != input.size())
        throw RlpDecodeException("invalid RLP: remainder must be zero");
    return item;
}

} // namespace qv::rlp
