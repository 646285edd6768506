#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// Personalised BLAKE2: BLAKE2s through libb2 (neither libsodium nor OpenSSL 3.0 takes a BLAKE2s
// personalisation), BLAKE2b through libsodium.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace zcash_protocol {

// BLAKE2s-256 of the parts, concatenated, with an 8-byte personalisation.
std::array<std::uint8_t, 32> blake2s_256(std::span<const std::uint8_t, 8> personal,
                                         std::initializer_list<std::span<const std::uint8_t>> parts);

// BLAKE2b with `out_len` (1..64) output bytes and a 16-byte personalisation (zeros for none).
std::vector<std::uint8_t> blake2b(std::size_t out_len, std::span<const std::uint8_t, 16> personal,
                                  std::initializer_list<std::span<const std::uint8_t>> parts);

// Personalised BLAKE2b-256 fed a part at a time, for digests whose fields need not be gathered first.
class Blake2b256 {
public:
    explicit Blake2b256(std::span<const std::uint8_t, 16> personal);
    void update(std::span<const std::uint8_t> data);
    std::array<std::uint8_t, 32> finish();

private:
    // libsodium's state, kept opaque here (its size is checked where it is used).
    alignas(64) std::array<unsigned char, 384> m_state;
};

} // namespace zcash_protocol
