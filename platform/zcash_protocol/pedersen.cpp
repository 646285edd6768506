#include "pedersen.h"

#include <algorithm>
#include <stdexcept>

namespace zcash_protocol {

namespace {

constexpr std::size_t kChunksPerSegment = 63;
// Generators of "Zcash_PH" kept: enough for every fixed-length input of the protocol (a note commitment
// needs 4, a Merkle node 3).
constexpr std::size_t kKeptGenerators = 8;

std::array<std::uint8_t, 4> index_bytes(std::size_t i) {
    const auto v = std::uint32_t(i - 1);
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

} // namespace

JubjubPoint pedersen_generator(std::string_view domain, std::size_t i) {
    if (i == 0)
        throw std::invalid_argument("Pedersen generators are numbered from 1");
    const auto m = index_bytes(i);
    const auto p = find_group_hash_jubjub(domain, m);
    if (!p)
        throw std::runtime_error("no Pedersen generator for this index");
    return *p;
}

const JubjubPoint& pedersen_generator_ph(std::size_t i) {
    static const std::vector<JubjubPoint> kept = [] {
        std::vector<JubjubPoint> g;
        for (std::size_t k = 1; k <= kKeptGenerators; ++k)
            g.push_back(pedersen_generator("Zcash_PH", k));
        return g;
    }();
    if (i == 0 || i > kept.size())
        throw std::out_of_range("Pedersen generator index beyond the kept table");
    return kept[i - 1];
}

JubjubScalar pedersen_segment_scalar(const Bits& message, std::size_t first, std::size_t count) {
    auto bit = [&](std::size_t k) -> std::uint64_t { return k < message.size() ? message[k] & 1 : 0; };
    JubjubScalar acc = JubjubScalar::zero();
    JubjubScalar factor = JubjubScalar::one();
    const JubjubScalar sixteen = JubjubScalar::from_u64(16);
    for (std::size_t c = 0; c * 3 < count; ++c) {
        const std::size_t at = first + 3 * c;
        const std::uint64_t s0 = bit(at), s1 = bit(at + 1), s2 = bit(at + 2);
        const JubjubScalar magnitude = JubjubScalar::from_u64(1 + s0 + 2 * s1);
        const JubjubScalar term = factor * magnitude;
        acc = acc + JubjubScalar::select(term, -term, 0 - s2);
        factor = factor * sixteen;
    }
    return acc;
}

JubjubPoint pedersen_hash_to_point(std::string_view domain, const Bits& message) {
    if (message.empty())
        throw std::invalid_argument("a Pedersen hash takes at least one bit");
    const std::size_t padded = (message.size() + 2) / 3 * 3;
    const std::size_t segment_bits = 3 * kChunksPerSegment;
    JubjubPoint result;
    const bool ph = domain == "Zcash_PH";
    for (std::size_t j = 0; j * segment_bits < padded; ++j) {
        const std::size_t first = j * segment_bits;
        const std::size_t count = std::min(segment_bits, padded - first);
        const JubjubScalar s = pedersen_segment_scalar(message, first, count);
        const JubjubPoint g =
            ph && j < kKeptGenerators ? pedersen_generator_ph(j + 1) : pedersen_generator(domain, j + 1);
        result = result + g.mul(s);
    }
    return result;
}

Bytes32 pedersen_hash(std::string_view domain, const Bits& message) {
    return pedersen_hash_to_point(domain, message).to_affine().u.to_bytes();
}

JubjubPoint windowed_pedersen_commit(const JubjubScalar& r, const Bits& s) {
    static const JubjubPoint base = *find_group_hash_jubjub("Zcash_PH", std::array<std::uint8_t, 1>{'r'});
    // Six one bits keep commitments apart from Merkle nodes, whose 6-bit layer prefix is at most 31.
    Bits m(6 + s.size(), 1);
    std::copy(s.begin(), s.end(), m.begin() + 6);
    return pedersen_hash_to_point("Zcash_PH", m) + base.mul(r);
}

JubjubPoint homomorphic_pedersen_commit(const JubjubScalar& v, const JubjubScalar& r) {
    static const JubjubPoint value_base =
        *find_group_hash_jubjub("Zcash_cv", std::array<std::uint8_t, 1>{'v'});
    static const JubjubPoint rand_base =
        *find_group_hash_jubjub("Zcash_cv", std::array<std::uint8_t, 1>{'r'});
    return value_base.mul(v) + rand_base.mul(r);
}

} // namespace zcash_protocol
