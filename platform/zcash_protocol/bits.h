#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// Bit strings of the hash inputs: one element per bit, 0 or 1, in message order.

#include <cstdint>
#include <span>
#include <vector>

namespace zcash_protocol {

using Bits = std::vector<std::uint8_t>;

// The first `count` bits of `bytes`, least significant bit of each byte first.
inline Bits bits_le(std::span<const std::uint8_t> bytes, std::size_t count) {
    Bits out;
    out.reserve(count);
    for (std::size_t i = 0; i < count && i / 8 < bytes.size(); ++i)
        out.push_back((bytes[i / 8] >> (i % 8)) & 1);
    return out;
}
inline Bits bits_le(std::span<const std::uint8_t> bytes) {
    return bits_le(bytes, bytes.size() * 8);
}

// The low `count` bits of `value`, least significant first.
inline Bits bits_le(std::uint64_t value, std::size_t count) {
    Bits out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(i < 64 ? (value >> i) & 1 : 0);
    return out;
}

inline void append(Bits& to, const Bits& more) {
    to.insert(to.end(), more.begin(), more.end());
}

} // namespace zcash_protocol
