#pragma once
// Stands in for the Zcash protocol libraries (keys and addresses); creates no proofs.
//
// F4Jumble, the unkeyed four-round Feistel permutation over BLAKE2b that unified addresses and viewing keys
// pass their bytes through, so that no part of the text can be changed without changing all of it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zcash_protocol {

inline constexpr std::size_t kF4JumbleMinLength = 38;
inline constexpr std::size_t kF4JumbleMaxLength = 4194368; // (2^16 + 1) * 64

// Nullopt for a length outside 38 .. 4194368.
std::optional<std::vector<std::uint8_t>> f4jumble(std::span<const std::uint8_t> message);
std::optional<std::vector<std::uint8_t>> f4jumble_inv(std::span<const std::uint8_t> message);

} // namespace zcash_protocol
