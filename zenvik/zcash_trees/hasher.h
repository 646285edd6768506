#pragma once
// The hash of a note commitment tree's nodes: two implementations, Sapling and Orchard (which the Ironwood
// pool uses unchanged), behind one static interface.

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zcash_trees::ruze {

// 32 bytes, the canonical little-endian encoding of a field element.
using Hash = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kTreeDepth = 32;

template <class H>
concept Hasher = requires(const H& h, std::uint8_t level, const Hash& a, std::span<const Hash> layer,
                          std::span<const std::optional<Hash>> layer_opt, std::size_t n) {
    { h.empty() } -> std::same_as<Hash>;
    { h.combine(level, a, a) } -> std::same_as<Hash>;
    { h.parallel_combine(level, layer, n) } -> std::same_as<std::vector<Hash>>;
    { h.parallel_combine_opt(level, layer_opt, n) } -> std::same_as<std::vector<std::optional<Hash>>>;
};

// roots[i] is the root of an empty subtree of height i: roots[0] is the empty leaf.
template <Hasher H> std::array<Hash, kTreeDepth> empty_roots(const H& hasher) {
    std::array<Hash, kTreeDepth> roots{};
    roots[0] = hasher.empty();
    for (std::size_t i = 0; i + 1 < kTreeDepth; ++i)
        roots[i + 1] = hasher.combine(std::uint8_t(i), roots[i], roots[i]);
    return roots;
}

// Checks what every hasher requires of a layer call; throws std::invalid_argument otherwise.
void check_layer_arguments(std::uint8_t level, std::size_t layer_size, std::size_t pairs);
void check_level(std::uint8_t level);

} // namespace zcash_trees::ruze
