#include "sinsemilla.h"

#include <stdexcept>
#include <string>

namespace zcash_protocol {

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Messages may hold secrets (viewing keys, note contents): every entry is read, and the one wanted is kept by
// a mask, so the memory touched does not depend on the chunk.
PallasAffine lookup(const std::vector<PallasAffine>& table, std::size_t m) {
    PallasAffine out = table[0];
    for (std::size_t j = 1; j < table.size(); ++j) {
        const std::uint64_t diff = std::uint64_t(j ^ m);
        const std::uint64_t take = ((diff | (0 - diff)) >> 63) - 1; // all ones when j == m
        out.x = PallasBase::select(out.x, table[j].x, take);
        out.y = PallasBase::select(out.y, table[j].y, take);
    }
    return out;
}

} // namespace

const std::vector<PallasAffine>& sinsemilla_generators() {
    static const std::vector<PallasAffine> table = [] {
        std::vector<PallasPoint> points;
        points.reserve(1024);
        for (std::uint32_t j = 0; j < 1024; ++j) {
            const std::uint8_t m[4] = {std::uint8_t(j), std::uint8_t(j >> 8), 0, 0};
            points.push_back(group_hash_pallas("z.cash:SinsemillaS", m));
        }
        return batch_normalize<PallasCurve>(points);
    }();
    return table;
}

PallasPoint sinsemilla_q(std::string_view domain) {
    return group_hash_pallas("z.cash:SinsemillaQ", as_bytes(domain));
}

PallasPoint sinsemilla_hash_to_point_from(const PallasPoint& q, const Bits& message) {
    const std::size_t chunks = (message.size() + kSinsemillaChunkBits - 1) / kSinsemillaChunkBits;
    if (chunks > kSinsemillaMaxChunks)
        throw std::invalid_argument("a Sinsemilla message is at most 2530 bits");
    const auto& s = sinsemilla_generators();
    PallasPoint acc = q;
    for (std::size_t c = 0; c < chunks; ++c) {
        std::size_t m = 0;
        for (std::size_t b = 0; b < kSinsemillaChunkBits; ++b) {
            const std::size_t at = c * kSinsemillaChunkBits + b;
            if (at < message.size())
                m |= std::size_t(message[at] & 1) << b;
        }
        acc = (acc + lookup(s, m)) + acc;
    }
    return acc;
}

PallasPoint sinsemilla_hash_to_point(std::string_view domain, const Bits& message) {
    return sinsemilla_hash_to_point_from(sinsemilla_q(domain), message);
}

PallasBase extract_p(const PallasPoint& p) {
    const auto a = p.to_affine();
    return a.infinity ? PallasBase::zero() : a.x;
}

Bytes32 sinsemilla_hash(std::string_view domain, const Bits& message) {
    return extract_p(sinsemilla_hash_to_point(domain, message)).to_bytes();
}

PallasPoint sinsemilla_commit(std::string_view domain, const PallasScalar& r, const Bits& message) {
    const std::string d(domain);
    const PallasPoint h = sinsemilla_hash_to_point(d + "-M", message);
    const PallasPoint base = group_hash_pallas(d + "-r", {});
    return h + base.mul(r);
}

PallasBase sinsemilla_short_commit(std::string_view domain, const PallasScalar& r, const Bits& message) {
    return extract_p(sinsemilla_commit(domain, r, message));
}

} // namespace zcash_protocol
