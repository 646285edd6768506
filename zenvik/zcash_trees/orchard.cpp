#include "orchard.h"

#include "layer.h"

#include "zcash_protocol/sinsemilla.h"

namespace zcash_trees::ruze {

namespace {

using zcash_protocol::PallasPoint;

constexpr std::size_t kChunks = 1 + 51; // the level, then 510 bits of the children

// Bit b of left₂₅₅ ‖ right₂₅₅.
inline std::size_t child_bit(const Hash& left, const Hash& right, std::size_t b) {
    const Hash& h = b < 255 ? left : right;
    const std::size_t at = b < 255 ? b : b - 255;
    return (h[at / 8] >> (at % 8)) & 1;
}

std::vector<Hash> encode_layer(std::span<const PallasPoint> points) {
    std::vector<Hash> out;
    out.reserve(points.size());
    for (const auto& a : zcash_protocol::batch_normalize<zcash_protocol::PallasCurve>(points))
        out.push_back(a.infinity ? Hash{} : a.x.to_bytes());
    return out;
}

} // namespace

OrchardHasher::OrchardHasher() {
    static const PallasPoint q = zcash_protocol::sinsemilla_q("z.cash:Orchard-MerkleCRH");
    m_q = q;
}

Hash OrchardHasher::empty() const {
    Hash h{};
    h[0] = 2;
    return h;
}

PallasPoint OrchardHasher::hash_point(std::uint8_t level, const Hash& left, const Hash& right) const {
    check_level(level);
    const auto& s = zcash_protocol::sinsemilla_generators();
    PallasPoint acc = m_q;
    for (std::size_t c = 0; c < kChunks; ++c) {
        std::size_t m = 0;
        if (c == 0) {
            m = level;
        } else {
            for (std::size_t b = 0; b < 10; ++b)
                m |= child_bit(left, right, 10 * (c - 1) + b) << b;
        }
        acc = (acc + s[m]) + acc;
    }
    return acc;
}

Hash OrchardHasher::combine(std::uint8_t level, const Hash& left, const Hash& right) const {
    const auto a = hash_point(level, left, right).to_affine();
    return a.infinity ? Hash{} : a.x.to_bytes();
}

std::vector<std::optional<Hash>>
OrchardHasher::parallel_combine_opt(std::uint8_t level, std::span<const std::optional<Hash>> layer,
                                    std::size_t pairs) const {
    check_layer_arguments(level, layer.size(), pairs);
    zcash_protocol::sinsemilla_generators(); // built before the workers start
    return detail::hash_layer<PallasPoint>(
        pairs,
        [&](std::size_t k) -> std::optional<PallasPoint> {
            if (!layer[2 * k] || !layer[2 * k + 1])
                return std::nullopt;
            return hash_point(level, *layer[2 * k], *layer[2 * k + 1]);
        },
        encode_layer);
}

std::vector<Hash> OrchardHasher::parallel_combine(std::uint8_t level, std::span<const Hash> layer,
                                                  std::size_t pairs) const {
    check_layer_arguments(level, layer.size(), pairs);
    zcash_protocol::sinsemilla_generators();
    return detail::unwrap(detail::hash_layer<PallasPoint>(
        pairs,
        [&](std::size_t k) { return std::optional(hash_point(level, layer[2 * k], layer[2 * k + 1])); },
        encode_layer));
}

} // namespace zcash_trees::ruze
