#include "pallas.h"

#include "blake2.h"

#include <algorithm>
#include <stdexcept>

namespace zcash_protocol {

const std::array<std::string_view, 13> PallasCurve::iso_map = {
    "0e38e38e38e38e38e38e38e38e38e38e4081775473d8375b775f6034aaaaaaab",
    "3509afd51872d88e267c7ffa51cf412a0f93b82ee4b994958cf863b02814fb76",
    "17329b9ec525375398c7d7ac3d98fd13380af066cfeb6d690eb64faef37ea4f7",
    "1c71c71c71c71c71c71c71c71c71c71c8102eea8e7b06eb6eebec06955555580",
    "1d572e7ddc099cff5a607fcce0494a799c434ac1c96b6980c47f2ab668bcd71f",
    "325669becaecd5d11d13bf2a7f22b105b4abf9fb9a1fc81c2aa3af1eae5b6604",
    "1a12f684bda12f684bda12f684bda12f7642b01ad461bad25ad985b5e38e38e4",
    "1a84d7ea8c396c47133e3ffd28e7a09507c9dc17725cca4ac67c31d8140a7dbb",
    "3fb98ff0d2ddcadd303216cce1db9ff11765e924f745937802e2be87d225b234",
    "025ed097b425ed097b425ed097b425ed0ac03e8e134eb3e493e53ab371c71c4f",
    "0c02c5bcca0e6b7f0790bfb3506defb65941a3a4a97aa1b35a28279b1d1b42ae",
    "17033d3c60c68173573b3d7f7d681310d976bbfabbc5661d4d90ab820b12320a",
    "40000000000000000000000000000000224698fc094cf91b992d30ecfffffde5",
};

const std::array<std::string_view, 13> VestaCurve::iso_map = {
    "38e38e38e38e38e38e38e38e38e38e390205dd51cfa0961a43cd42c800000001",
    "1d935247b4473d17acecf10f5f7c09a2216b8861ec72bd5d8b95c6aaf703bcc5",
    "18760c7f7a9ad20ded7ee4a9cdf78f8fd59d03d23b39cb11aeac67bbeb586a3d",
    "31c71c71c71c71c71c71c71c71c71c71e1c521a795ac8356fb539a6f0000002b",
    "0a2de485568125d51454798a5b5c56b2a3ad678129b604d3b7284f7eaf21a2e9",
    "14735171ee5427780c621de8b91c242a30cd6d53df49d235f169c187d2533465",
    "12f684bda12f684bda12f684bda12f685601f4709a8adcb36bef1642aaaaaaab",
    "2ec9a923da239e8bd6767887afbe04d121d910aefb03b31d8bee58e5fb81de63",
    "19b0d87e16e2578866d1466e9de10e6497a3ca5c24e9ea634986913ab4443034",
    "1ed097b425ed097b425ed097b425ed098bc32d36fb21a6a38f64842c55555533",
    "2f44d6c801c1b8bf9e7eb64f890a820c06a767bfc35b5bac58dfecce86b2745e",
    "3d59f455cafc7668252659ba2b546c7e926847fb9ddd76a1d43d449776f99d2f",
    "40000000000000000000000000000000224698fc0994a8dd8c46eb20fffffde5",
};

namespace {

template <class Base> const Base& curve_b() {
    static const Base b = Base::from_u64(5);
    return b;
}

template <class Base> const Base& curve_b3() {
    static const Base b = Base::from_u64(15);
    return b;
}

template <class Curve> struct IsoConstants {
    using Base = typename Curve::Base;
    Base a = Base::from_hex(Curve::iso_a);
    Base b = Base::from_u64(1265);
    Base z = -Base::from_u64(13);
    std::array<Base, 13> k;

    IsoConstants() {
        for (std::size_t i = 0; i < 13; ++i)
            k[i] = Base::from_hex(Curve::iso_map[i]);
    }
    static const IsoConstants& get() {
        static const IsoConstants c;
        return c;
    }
};

} // namespace

template <class Curve> Bytes32 SwAffine<Curve>::to_bytes() const {
    if (infinity)
        return Bytes32{};
    Bytes32 out = x.to_bytes();
    if (y.is_odd())
        out[31] |= 0x80;
    return out;
}

template <class Curve>
std::optional<SwAffine<Curve>> SwAffine<Curve>::from_bytes(std::span<const std::uint8_t, 32> bytes) {
    Bytes32 xb;
    std::copy(bytes.begin(), bytes.end(), xb.begin());
    const bool sign = (xb[31] & 0x80) != 0;
    xb[31] &= 0x7f;
    const auto x = Base::from_bytes(xb);
    if (!x)
        return std::nullopt;
    if (x->is_zero() && !sign)
        return SwAffine{};
    auto y = (x->square() * *x + curve_b<Base>()).sqrt();
    if (!y)
        return std::nullopt;
    if (y->is_odd() != sign)
        y = -*y;
    return SwAffine{*x, *y, false};
}

template <class Curve>
SwPoint<Curve>::SwPoint(const Affine& a)
    : m_x(a.x), m_y(Base::select(a.y, Base::one(), 0 - std::uint64_t(a.infinity))),
      m_z(Base::select(Base::one(), Base::zero(), 0 - std::uint64_t(a.infinity))) {}

template <class Curve> SwPoint<Curve> SwPoint<Curve>::operator+(const SwPoint& o) const {
    const Base& b3 = curve_b3<Base>();
    const Base &x1 = m_x, &y1 = m_y, &z1 = m_z, &x2 = o.m_x, &y2 = o.m_y, &z2 = o.m_z;
    Base t0 = x1 * x2;
    Base t1 = y1 * y2;
    Base t2 = z1 * z2;
    Base t3 = x1 + y1;
    Base t4 = x2 + y2;
    t3 = t3 * t4;
    t4 = t0 + t1;
    t3 = t3 - t4;
    t4 = y1 + z1;
    Base x3 = y2 + z2;
    t4 = t4 * x3;
    x3 = t1 + t2;
    t4 = t4 - x3;
    x3 = x1 + z1;
    Base y3 = x2 + z2;
    x3 = x3 * y3;
    y3 = t0 + t2;
    y3 = x3 - y3;
    x3 = t0 + t0;
    t0 = x3 + t0;
    t2 = b3 * t2;
    Base z3 = t1 + t2;
    t1 = t1 - t2;
    y3 = b3 * y3;
    x3 = t4 * y3;
    t2 = t3 * t1;
    x3 = t2 - x3;
    y3 = y3 * t0;
    t1 = t1 * z3;
    y3 = t1 + y3;
    t0 = t0 * t3;
    z3 = z3 * t4;
    z3 = z3 + t0;
    return SwPoint(x3, y3, z3);
}

template <class Curve> SwPoint<Curve> SwPoint<Curve>::operator+(const Affine& o) const {
    const Base& b3 = curve_b3<Base>();
    const Base &x1 = m_x, &y1 = m_y, &z1 = m_z, &x2 = o.x, &y2 = o.y;
    Base t0 = x1 * x2;
    Base t1 = y1 * y2;
    Base t3 = x2 + y2;
    Base t4 = x1 + y1;
    t3 = t3 * t4;
    t4 = t0 + t1;
    t3 = t3 - t4;
    t4 = y2 * z1;
    t4 = t4 + y1;
    Base y3 = x2 * z1;
    y3 = y3 + x1;
    Base x3 = t0 + t0;
    t0 = x3 + t0;
    Base t2 = b3 * z1;
    Base z3 = t1 + t2;
    t1 = t1 - t2;
    y3 = b3 * y3;
    x3 = t4 * y3;
    t2 = t3 * t1;
    x3 = t2 - x3;
    y3 = y3 * t0;
    t1 = t1 * z3;
    y3 = t1 + y3;
    t0 = t0 * t3;
    z3 = z3 * t4;
    z3 = z3 + t0;
    // The formula has no affine identity; adding one leaves the point as it is.
    return select(SwPoint(x3, y3, z3), *this, 0 - std::uint64_t(o.infinity));
}

template <class Curve>
SwPoint<Curve> SwPoint<Curve>::select(const SwPoint& a, const SwPoint& b, std::uint64_t mask) {
    return SwPoint(Base::select(a.m_x, b.m_x, mask), Base::select(a.m_y, b.m_y, mask),
                   Base::select(a.m_z, b.m_z, mask));
}

// Renes, Costello and Batina's exception-free doubling for a = 0: 6 multiplications and 2 squarings
// against the 12 multiplications of the general sum.
template <class Curve> SwPoint<Curve> SwPoint<Curve>::dbl() const {
    const Base& b3 = curve_b3<Base>();
    Base t0 = m_y.square();
    Base z3 = t0 + t0;
    z3 = z3 + z3;
    z3 = z3 + z3;
    Base t1 = m_y * m_z;
    Base t2 = m_z.square();
    t2 = b3 * t2;
    Base x3 = t2 * z3;
    Base y3 = t0 + t2;
    z3 = t1 * z3;
    t1 = t2 + t2;
    t2 = t1 + t2;
    t0 = t0 - t2;
    y3 = t0 * y3;
    y3 = x3 + y3;
    t1 = m_x * m_y;
    x3 = t0 * t1;
    x3 = x3 + x3;
    return SwPoint(x3, y3, z3);
}

// Fixed 4-bit windows: 15 sums for the multiples 0..15 of the point, then per window four doublings and one
// sum with the multiple read by a masked scan of all sixteen, so neither the time nor the memory touched
// depends on k.
template <class Curve> SwPoint<Curve> SwPoint<Curve>::mul(const Bytes32& k) const {
    std::array<SwPoint, 16> multiples;
    multiples[1] = *this;
    for (std::size_t j = 2; j < 16; ++j)
        multiples[j] = j % 2 == 0 ? multiples[j / 2].dbl() : multiples[j - 1] + *this;
    SwPoint acc;
    for (int w = 63; w >= 0; --w) {
        if (w != 63)
            acc = acc.dbl().dbl().dbl().dbl();
        const std::uint64_t digit = (k[w / 2] >> (4 * (w % 2))) & 0x0f;
        SwPoint m = multiples[0];
        for (std::uint64_t j = 1; j < 16; ++j)
            m = select(m, multiples[j], detail::ct_mask_eq(j, digit));
        acc = acc + m;
    }
    return acc;
}

template <class Curve>
SwAffine<Curve> SwAffine<Curve>::select(const SwAffine& a, const SwAffine& b, std::uint64_t mask) {
    SwAffine r;
    r.x = Base::select(a.x, b.x, mask);
    r.y = Base::select(a.y, b.y, mask);
    r.infinity = ((std::uint64_t(a.infinity) & ~mask) | (std::uint64_t(b.infinity) & mask)) != 0;
    return r;
}

template <class Curve> SwFixedBase<Curve>::SwFixedBase(const SwPoint<Curve>& base) : m_base(base) {
    // Window w holds [j·16^w]B for j in 0..15; entry 0 is the identity.
    std::vector<SwPoint<Curve>> points;
    points.reserve(kWindows * 16);
    SwPoint<Curve> p = base;
    for (std::size_t w = 0; w < kWindows; ++w) {
        SwPoint<Curve> m;
        for (std::size_t j = 0; j < 16; ++j) {
            points.push_back(m);
            m = m + p;
        }
        p = m; // [16·16^w]B
    }
    m_table = batch_normalize<Curve>(points);
}

template <class Curve> SwPoint<Curve> SwFixedBase<Curve>::mul(const Bytes32& k) const {
    SwPoint<Curve> acc;
    for (std::size_t w = 0; w < kWindows; ++w) {
        const std::uint64_t digit = (k[w / 2] >> (4 * (w % 2))) & 0x0f;
        const SwAffine<Curve>* row = m_table.data() + 16 * w;
        SwAffine<Curve> m = row[0];
        for (std::uint64_t j = 1; j < 16; ++j)
            m = SwAffine<Curve>::select(m, row[j], detail::ct_mask_eq(j, digit));
        acc = acc + m;
    }
    return acc;
}

template <class Curve> bool SwPoint<Curve>::operator==(const SwPoint& o) const {
    if (is_identity() || o.is_identity())
        return is_identity() && o.is_identity();
    return m_x * o.m_z == o.m_x * m_z && m_y * o.m_z == o.m_y * m_z;
}

template <class Curve> SwAffine<Curve> SwPoint<Curve>::to_affine() const {
    if (is_identity())
        return Affine{};
    const Base zi = m_z.invert();
    return Affine{m_x * zi, m_y * zi, false};
}

template <class Curve>
std::optional<SwPoint<Curve>> SwPoint<Curve>::from_bytes(std::span<const std::uint8_t, 32> bytes) {
    const auto a = Affine::from_bytes(bytes);
    if (!a)
        return std::nullopt;
    return SwPoint(*a);
}

template <class Curve> std::vector<SwAffine<Curve>> batch_normalize(std::span<const SwPoint<Curve>> points) {
    using Base = typename Curve::Base;
    std::vector<Base> zs;
    zs.reserve(points.size());
    for (const auto& p : points)
        zs.push_back(p.z());
    batch_invert<Base>(zs);
    std::vector<SwAffine<Curve>> out;
    out.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (points[i].is_identity())
            out.push_back(SwAffine<Curve>{});
        else
            out.push_back(SwAffine<Curve>{points[i].x() * zs[i], points[i].y() * zs[i], false});
    }
    return out;
}

template <class Curve>
std::array<typename Curve::Base, 2> hash_to_field(std::span<const std::uint8_t> message,
                                                  std::string_view dst) {
    using Base = typename Curve::Base;
    if (dst.size() > 255)
        throw std::invalid_argument("a hash-to-curve tag is at most 255 bytes");
    const auto tag = std::span(reinterpret_cast<const std::uint8_t*>(dst.data()), dst.size());
    const std::uint8_t tag_len[1] = {std::uint8_t(dst.size())};
    static constexpr std::array<std::uint8_t, 16> no_personal{};
    static constexpr std::array<std::uint8_t, 128> zeros{};
    const std::uint8_t len_and_zero[3] = {0, 128, 0};
    const auto b0 = blake2b(64, no_personal, {zeros, message, len_and_zero, tag, tag_len});
    const std::uint8_t one[1] = {1}, two[1] = {2};
    const auto b1 = blake2b(64, no_personal, {b0, one, tag, tag_len});
    std::array<std::uint8_t, 64> mix{};
    for (int i = 0; i < 64; ++i)
        mix[i] = b0[i] ^ b1[i];
    const auto b2 = blake2b(64, no_personal, {mix, two, tag, tag_len});
    // Big-endian 512-bit integers reduced modulo the prime.
    auto to_field = [](const std::vector<std::uint8_t>& be) {
        std::array<std::uint8_t, 64> le{};
        std::reverse_copy(be.begin(), be.end(), le.begin());
        return Base::from_bytes_wide(le);
    };
    return {to_field(b1), to_field(b2)};
}

template <class Curve> SwAffine<Curve> map_to_iso_curve(const typename Curve::Base& u) {
    using Base = typename Curve::Base;
    const auto& c = IsoConstants<Curve>::get();
    // Simplified SWU on y^2 = x^3 + a'x + b'.
    const Base zuu = c.z * u.square();
    const Base ta = zuu.square() + zuu;
    const Base x_den = ta.is_zero() ? c.a * c.z : c.a * -ta;
    const Base x1 = c.b * (ta + Base::one()) * x_den.invert();
    const Base gx1 = (x1.square() + c.a) * x1 + c.b;
    Base x, y;
    if (auto y1 = gx1.sqrt()) {
        x = x1;
        y = *y1;
    } else {
        x = zuu * x1;
        const Base gx2 = (x.square() + c.a) * x + c.b;
        y = *gx2.sqrt(); // gx2 = Z^3·u^6·gx1 is a square when gx1 is not
    }
    if (y.is_odd() != u.is_odd())
        y = -y;
    return SwAffine<Curve>{x, y, false};
}

template <class Curve> SwPoint<Curve> map_to_curve(const typename Curve::Base& u) {
    using Base = typename Curve::Base;
    const auto iso = map_to_iso_curve<Curve>(u);
    const Base &x = iso.x, &y = iso.y;
    const auto& k = IsoConstants<Curve>::get().k;
    const Base x2 = x.square(), x3 = x2 * x;
    const Base xn = k[0] * x3 + k[1] * x2 + k[2] * x + k[3];
    const Base xd = x2 + k[4] * x + k[5];
    const Base yn = (k[6] * x3 + k[7] * x2 + k[8] * x + k[9]) * y;
    const Base yd = x3 + k[10] * x2 + k[11] * x + k[12];
    if (xd.is_zero() || yd.is_zero())
        return SwPoint<Curve>();
    // Projective (xn·yd : yn·xd : xd·yd).
    return SwPoint<Curve>(xn * yd, yn * xd, xd * yd);
}

template <class Curve>
SwPoint<Curve> group_hash(std::string_view domain, std::span<const std::uint8_t> message) {
    std::string dst(domain);
    dst += '-';
    dst += Curve::name;
    dst += "_XMD:BLAKE2b_SSWU_RO_";
    const auto u = hash_to_field<Curve>(message, dst);
    return map_to_curve<Curve>(u[0]) + map_to_curve<Curve>(u[1]);
}

#define ZCASH_PROTOCOL_SW_CURVE(C)                                                                           \
    template struct SwAffine<C>;                                                                             \
    template class SwPoint<C>;                                                                               \
    template class SwFixedBase<C>;                                                                           \
    template std::vector<SwAffine<C>> batch_normalize<C>(std::span<const SwPoint<C>>);                       \
    template std::array<C::Base, 2> hash_to_field<C>(std::span<const std::uint8_t>, std::string_view);       \
    template SwAffine<C> map_to_iso_curve<C>(const C::Base&);                                                \
    template SwPoint<C> map_to_curve<C>(const C::Base&);                                                     \
    template SwPoint<C> group_hash<C>(std::string_view, std::span<const std::uint8_t>);

ZCASH_PROTOCOL_SW_CURVE(PallasCurve)
ZCASH_PROTOCOL_SW_CURVE(VestaCurve)

} // namespace zcash_protocol
