#include "sapling.h"

#include "layer.h"

#include "zcash_protocol/pedersen.h"

namespace zcash_trees::ruze::sapling {

namespace {

using zcash_protocol::JubjubBase;
using zcash_protocol::JubjubNiels;
using zcash_protocol::JubjubPoint;
using zcash_protocol::JubjubScalar;
using zcash_protocol::Limbs;

constexpr std::size_t kMessageBits = 6 + 255 + 255;
constexpr std::size_t kChunks = kMessageBits / 3; // 172
constexpr std::size_t kChunksPerSegment = 63;

std::vector<JubjubNiels> build_generators_exp() {
    std::vector<JubjubPoint> points;
    points.reserve(kGeneratorsExpSize);
    for (std::size_t j = 0; j < 3; ++j) {
        JubjubPoint window = zcash_protocol::pedersen_generator_ph(j + 1);
        for (std::size_t i = 0; i < 32; ++i) {
            JubjubPoint multiple; // b·window for b = 0, 1, ...
            for (std::size_t b = 0; b < 256; ++b) {
                points.push_back(multiple);
                multiple = multiple + window;
            }
            window = multiple; // 256·window
        }
    }
    const auto affine = zcash_protocol::batch_normalize(points);
    std::vector<JubjubNiels> table;
    table.reserve(kGeneratorsExpSize);
    for (const auto& a : affine)
        table.push_back(JubjubPoint(a).to_niels());
    return table;
}

// Bit t of level₆ ‖ left₂₅₅ ‖ right₂₅₅.
inline std::uint64_t message_bit(std::uint8_t level, const Hash& left, const Hash& right, std::size_t t) {
    if (t < 6)
        return (level >> t) & 1;
    const Hash& h = t < 261 ? left : right;
    const std::size_t b = t < 261 ? t - 6 : t - 261;
    return (h[b / 8] >> (b % 8)) & 1;
}

// The segment's scalar Σ enc(chunk)·2^(4k): each chunk's magnitude 1..4 fills one nibble of either the
// positive or the negative sum, so both are exact integers below the subgroup order and the result is their
// difference.
zcash_protocol::Bytes32 segment_scalar(std::uint8_t level, const Hash& left, const Hash& right,
                                       std::size_t first, std::size_t count) {
    Limbs pos{}, neg{};
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t t = 3 * (first + k);
        const std::uint64_t s0 = message_bit(level, left, right, t);
        const std::uint64_t s1 = message_bit(level, left, right, t + 1);
        const std::uint64_t s2 = message_bit(level, left, right, t + 2);
        const std::uint64_t magnitude = (1 + s0 + 2 * s1) << ((4 * k) % 64);
        const std::size_t limb = 4 * k / 64;
        pos[limb] |= magnitude & (s2 - 1);
        neg[limb] |= magnitude & (0 - s2);
    }
    Limbs d{};
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i)
        d[i] = zcash_protocol::detail::sbb(pos[i], neg[i], borrow);
    const std::uint64_t mask = 0 - borrow;
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i)
        d[i] = zcash_protocol::detail::adc(d[i], JubjubScalar::kModulus[i] & mask, carry);
    zcash_protocol::Bytes32 out{};
    for (int i = 0; i < 32; ++i)
        out[i] = std::uint8_t(d[i / 8] >> (8 * (i % 8)));
    return out;
}

Hash encode_u(const JubjubBase& u) {
    return u.to_bytes();
}

std::vector<Hash> encode_layer(std::span<const JubjubPoint> points) {
    std::vector<Hash> out;
    out.reserve(points.size());
    for (const auto& a : zcash_protocol::batch_normalize(points))
        out.push_back(encode_u(a.u));
    return out;
}

} // namespace

const std::vector<JubjubNiels>& GENERATORS_EXP() {
    static const std::vector<JubjubNiels> table = build_generators_exp();
    return table;
}

JubjubPoint hash_point(std::uint8_t level, const Hash& left, const Hash& right) {
    check_level(level);
    const auto& table = GENERATORS_EXP();
    JubjubPoint result;
    for (std::size_t j = 0; j * kChunksPerSegment < kChunks; ++j) {
        const std::size_t first = j * kChunksPerSegment;
        const std::size_t count = std::min(kChunksPerSegment, kChunks - first);
        const auto c = segment_scalar(level, left, right, first, count);
        for (std::size_t i = 0; i < 32; ++i)
            result = result + table[j * 8192 + i * 256 + c[i]];
    }
    return result;
}

Hash hash_combine(std::uint8_t level, const Hash& left, const Hash& right) {
    return encode_u(hash_point(level, left, right).to_affine().u);
}

std::vector<std::optional<Hash>>
parallel_hash_opt(std::uint8_t level, std::span<const std::optional<Hash>> layer, std::size_t pairs) {
    check_layer_arguments(level, layer.size(), pairs);
    GENERATORS_EXP(); // built before the workers start
    return detail::hash_layer<JubjubPoint>(
        pairs,
        [&](std::size_t k) -> std::optional<JubjubPoint> {
            if (!layer[2 * k] || !layer[2 * k + 1])
                return std::nullopt;
            return hash_point(level, *layer[2 * k], *layer[2 * k + 1]);
        },
        encode_layer);
}

std::vector<Hash> parallel_hash(std::uint8_t level, std::span<const Hash> layer, std::size_t pairs) {
    check_layer_arguments(level, layer.size(), pairs);
    GENERATORS_EXP();
    return detail::unwrap(detail::hash_layer<JubjubPoint>(
        pairs,
        [&](std::size_t k) { return std::optional(hash_point(level, layer[2 * k], layer[2 * k + 1])); },
        encode_layer));
}

} // namespace zcash_trees::ruze::sapling

namespace zcash_trees::ruze {

Hash SaplingHasher::empty() const {
    Hash h{};
    h[0] = 1;
    return h;
}

Hash SaplingHasher::combine(std::uint8_t level, const Hash& left, const Hash& right) const {
    return sapling::hash_combine(level, left, right);
}

std::vector<Hash> SaplingHasher::parallel_combine(std::uint8_t level, std::span<const Hash> layer,
                                                  std::size_t pairs) const {
    return sapling::parallel_hash(level, layer, pairs);
}

std::vector<std::optional<Hash>>
SaplingHasher::parallel_combine_opt(std::uint8_t level, std::span<const std::optional<Hash>> layer,
                                    std::size_t pairs) const {
    return sapling::parallel_hash_opt(level, layer, pairs);
}

} // namespace zcash_trees::ruze
