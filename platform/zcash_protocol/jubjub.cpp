#include "jubjub.h"

#include "blake2.h"

#include <stdexcept>
#include <string_view>

namespace zcash_protocol {

namespace {

using F = JubjubBase;

// The randomness beacon that every Sapling group hash starts from, as its 64 ASCII characters.
constexpr std::string_view kUrs = "096b36a5804bfacef1691e173c366a47ff5ba84a44f26ddd7e8d9f79d5b42df0";

const F& two_d() {
    static const F v = JubjubPoint::d().dbl();
    return v;
}

} // namespace

const F& JubjubPoint::d() {
    static const F v = -(F::from_u64(10240) * F::from_u64(10241).invert());
    return v;
}

Bytes32 JubjubAffine::to_bytes() const {
    Bytes32 out = v.to_bytes();
    if (u.is_odd())
        out[31] |= 0x80;
    return out;
}

std::optional<JubjubAffine> JubjubAffine::from_bytes(std::span<const std::uint8_t, 32> bytes) {
    Bytes32 vb;
    std::copy(bytes.begin(), bytes.end(), vb.begin());
    const bool sign = (vb[31] & 0x80) != 0;
    vb[31] &= 0x7f;
    const auto v = F::from_bytes(vb);
    if (!v)
        return std::nullopt;
    const F v2 = v->square();
    // The denominator -1 - d·v^2 is never zero because -1/d is not a square.
    const F u2 = (F::one() - v2) * (-F::one() - JubjubPoint::d() * v2).invert();
    auto u = u2.sqrt();
    if (!u)
        return std::nullopt;
    if (u->is_odd() != sign)
        u = -*u;
    return JubjubAffine{*u, *v};
}

JubjubPoint::JubjubPoint(const JubjubAffine& a) : m_u(a.u), m_v(a.v), m_z(F::one()), m_t(a.u * a.v) {}

JubjubPoint JubjubPoint::operator+(const JubjubPoint& o) const {
    const F a = (m_v - m_u) * (o.m_v - o.m_u);
    const F b = (m_v + m_u) * (o.m_v + o.m_u);
    const F c = m_t * two_d() * o.m_t;
    const F dd = (m_z * o.m_z).dbl();
    return from_parts(a, b, c, dd);
}

JubjubPoint JubjubPoint::operator+(const JubjubNiels& o) const {
    const F a = (m_v - m_u) * o.v_minus_u;
    const F b = (m_v + m_u) * o.v_plus_u;
    const F c = m_t * o.t2d;
    const F dd = (m_z * o.z).dbl();
    return from_parts(a, b, c, dd);
}

JubjubPoint JubjubPoint::from_parts(const F& a, const F& b, const F& c, const F& dd) {
    const F e = b - a, f = dd - c, g = dd + c, h = b + a;
    JubjubPoint r;
    r.m_u = e * f;
    r.m_v = g * h;
    r.m_t = e * h;
    r.m_z = f * g;
    return r;
}

JubjubPoint JubjubPoint::operator-() const {
    JubjubPoint r = *this;
    r.m_u = -m_u;
    r.m_t = -m_t;
    return r;
}

JubjubPoint JubjubPoint::dbl() const {
    const F a = m_u.square();
    const F b = m_v.square();
    const F c = m_z.square().dbl();
    const F dd = -a; // a·U^2 with a = -1
    const F e = (m_u + m_v).square() - a - b;
    const F g = dd + b;
    const F f = g - c;
    const F h = dd - b;
    JubjubPoint r;
    r.m_u = e * f;
    r.m_v = g * h;
    r.m_t = e * h;
    r.m_z = f * g;
    return r;
}

JubjubPoint JubjubPoint::select(const JubjubPoint& a, const JubjubPoint& b, std::uint64_t mask) {
    JubjubPoint r;
    r.m_u = F::select(a.m_u, b.m_u, mask);
    r.m_v = F::select(a.m_v, b.m_v, mask);
    r.m_z = F::select(a.m_z, b.m_z, mask);
    r.m_t = F::select(a.m_t, b.m_t, mask);
    return r;
}

JubjubPoint JubjubPoint::mul(const Bytes32& k) const {
    JubjubPoint acc;
    for (int i = 255; i >= 0; --i) {
        acc = acc.dbl();
        const std::uint64_t bit = (k[i / 8] >> (i % 8)) & 1;
        acc = select(acc, acc + *this, 0 - bit);
    }
    return acc;
}

bool JubjubPoint::is_identity() const {
    return m_u.is_zero() && m_v == m_z;
}

bool JubjubPoint::is_torsion_free() const {
    // [r]P with r the subgroup order, written as a plain integer.
    Bytes32 r{};
    const Limbs l = JubjubScalar::kModulus;
    for (int i = 0; i < 32; ++i)
        r[i] = std::uint8_t(l[i / 8] >> (8 * (i % 8)));
    return mul(r).is_identity();
}

bool JubjubPoint::operator==(const JubjubPoint& o) const {
    return m_u * o.m_z == o.m_u * m_z && m_v * o.m_z == o.m_v * m_z;
}

JubjubAffine JubjubPoint::to_affine() const {
    const F zi = m_z.invert();
    return JubjubAffine{m_u * zi, m_v * zi};
}

JubjubNiels JubjubPoint::to_niels() const {
    return JubjubNiels{m_v + m_u, m_v - m_u, m_z, m_t * two_d()};
}

std::optional<JubjubPoint> JubjubPoint::from_bytes(std::span<const std::uint8_t, 32> bytes) {
    const auto a = JubjubAffine::from_bytes(bytes);
    if (!a)
        return std::nullopt;
    return JubjubPoint(*a);
}

std::vector<JubjubAffine> batch_normalize(std::span<const JubjubPoint> points) {
    std::vector<F> zs;
    zs.reserve(points.size());
    for (const auto& p : points)
        zs.push_back(p.z());
    batch_invert<F>(zs);
    std::vector<JubjubAffine> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Z is never zero on this curve's complete formulas.
        const JubjubAffine a = points[i].to_affine_with(zs[i]);
        out.push_back(a);
    }
    return out;
}

JubjubAffine JubjubPoint::to_affine_with(const F& z_inverse) const {
    return JubjubAffine{m_u * z_inverse, m_v * z_inverse};
}

std::optional<JubjubPoint> group_hash_jubjub(std::span<const std::uint8_t, 8> domain,
                                             std::span<const std::uint8_t> message) {
    const auto urs = std::span(reinterpret_cast<const std::uint8_t*>(kUrs.data()), kUrs.size());
    const auto h = blake2s_256(domain, {urs, message});
    const auto p = JubjubPoint::from_bytes(h);
    if (!p)
        return std::nullopt;
    const JubjubPoint q = p->mul_by_cofactor();
    if (q.is_identity())
        return std::nullopt;
    return q;
}

std::optional<JubjubPoint> find_group_hash_jubjub(std::span<const std::uint8_t, 8> domain,
                                                  std::span<const std::uint8_t> message) {
    std::vector<std::uint8_t> m(message.begin(), message.end());
    m.push_back(0);
    for (int i = 0; i < 256; ++i) {
        m.back() = std::uint8_t(i);
        if (auto p = group_hash_jubjub(domain, m))
            return p;
    }
    return std::nullopt;
}

std::optional<JubjubPoint> find_group_hash_jubjub(std::string_view domain,
                                                  std::span<const std::uint8_t> message) {
    if (domain.size() != 8)
        throw std::invalid_argument("a Jubjub group-hash domain is 8 bytes");
    const auto d = std::span<const std::uint8_t, 8>(reinterpret_cast<const std::uint8_t*>(domain.data()), 8);
    return find_group_hash_jubjub(d, message);
}

} // namespace zcash_protocol
