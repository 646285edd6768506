#include "sinsemilla.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zcash_protocol {

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The generators' coordinates in Montgomery form, eight limbs per entry and contiguous, so that the masked
// scan below is a plain run of ANDs and ORs over 64 KiB.
const std::vector<std::uint64_t>& flat_generators() {
    static const std::vector<std::uint64_t> flat = [] {
        const auto& s = sinsemilla_generators();
        std::vector<std::uint64_t> out;
        out.reserve(s.size() * 8);
        for (const auto& p : s) {
            for (const auto l : p.x.montgomery_limbs())
                out.push_back(l);
            for (const auto l : p.y.montgomery_limbs())
                out.push_back(l);
        }
        return out;
    }();
    return flat;
}

// Messages may hold secrets (viewing keys, note contents): every entry is read, and the one wanted is kept by
// a mask, so the memory touched does not depend on the chunk. Two-lane vectors make the scan SSE2 code on any
// x86-64 and plain pairs of words elsewhere.
PallasAffine lookup(const std::vector<std::uint64_t>& flat, std::uint64_t m) {
    using Lanes = std::uint64_t __attribute__((vector_size(16)));
    Lanes acc[4] = {};
    const std::size_t entries = flat.size() / 8;
    const std::uint64_t* e = flat.data();
    for (std::size_t j = 0; j < entries; ++j, e += 8) {
        const std::uint64_t take = detail::ct_mask_eq(j, m);
        const Lanes mask = {take, take};
#pragma GCC unroll 4
        for (int l = 0; l < 4; ++l) {
            Lanes v;
            std::memcpy(&v, e + 2 * l, sizeof v);
            acc[l] |= v & mask;
        }
    }
    PallasAffine out;
    out.x = PallasBase::from_montgomery_limbs(Limbs{acc[0][0], acc[0][1], acc[1][0], acc[1][1]});
    out.y = PallasBase::from_montgomery_limbs(Limbs{acc[2][0], acc[2][1], acc[3][0], acc[3][1]});
    out.infinity = false;
    return out;
}

// Points derived from a domain name, computed once per name. Callers pass the protocol's few fixed names, so
// the cache stays small; entries are never removed, so references stay valid.
template <class T, class Make> const T& per_domain(std::string_view domain, Make make) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<const T>, std::less<>> cache;
    const std::lock_guard lock(mutex);
    auto it = cache.find(domain);
    if (it == cache.end())
        it = cache.emplace(std::string(domain), std::make_unique<const T>(make())).first;
    return *it->second;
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
    return per_domain<PallasPoint>(domain,
                                   [&] { return group_hash_pallas("z.cash:SinsemillaQ", as_bytes(domain)); });
}

const PallasFixedBase& sinsemilla_commit_base(std::string_view domain) {
    return per_domain<PallasFixedBase>(
        domain, [&] { return PallasFixedBase(group_hash_pallas(std::string(domain) + "-r", {})); });
}

PallasPoint sinsemilla_hash_to_point_from(const PallasPoint& q, const Bits& message) {
    const std::size_t chunks = (message.size() + kSinsemillaChunkBits - 1) / kSinsemillaChunkBits;
    if (chunks > kSinsemillaMaxChunks)
        throw std::invalid_argument("a Sinsemilla message is at most 2530 bits");
    const auto& s = flat_generators();
    PallasPoint acc = q;
    for (std::size_t c = 0; c < chunks; ++c) {
        std::size_t m = 0;
        for (std::size_t b = 0; b < kSinsemillaChunkBits; ++b) {
            const std::size_t at = c * kSinsemillaChunkBits + b;
            if (at < message.size())
                m |= std::size_t(message[at] & 1) << b;
        }
        // (acc + S) + acc as 2·acc + S: a doubling is cheaper than a second sum, and the point the same.
        acc = acc.dbl() + lookup(s, m);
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
    const PallasPoint h = sinsemilla_hash_to_point(std::string(domain) + "-M", message);
    return h + sinsemilla_commit_base(domain).mul(r);
}

PallasBase sinsemilla_short_commit(std::string_view domain, const PallasScalar& r, const Bits& message) {
    return extract_p(sinsemilla_commit(domain, r, message));
}

} // namespace zcash_protocol
