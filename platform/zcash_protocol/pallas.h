#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// The Pallas and Vesta curves y^2 = x^3 + 5 in projective coordinates (X:Y:Z), identity (0:1:0), with the
// complete addition formulas of Renes, Costello and Batina (a = 0): no sum is exceptional. Hashing to the
// curves is the simplified SWU map on the isogenous curve followed by the 3-isogeny.

#include "field.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zcash_protocol {

struct PallasCurve {
    using Base = PallasBase;
    using Scalar = PallasScalar;
    static constexpr std::string_view name = "pallas";
    static constexpr std::string_view iso_a =
        "18354a2eb0ea8c9c49be2d7258370742b74134581a27a59f92bb4b0b657a014b";
    static const std::array<std::string_view, 13> iso_map;
};

struct VestaCurve {
    using Base = VestaBase;
    using Scalar = VestaScalar;
    static constexpr std::string_view name = "vesta";
    static constexpr std::string_view iso_a =
        "267f9b2ee592271a81639c4d96f787739673928c7d01b212c515ad7242eaa6b1";
    static const std::array<std::string_view, 13> iso_map;
};

template <class Curve> struct SwAffine {
    using Base = typename Curve::Base;
    Base x;
    Base y;
    bool infinity = true;

    bool operator==(const SwAffine& o) const {
        return infinity == o.infinity && (infinity || (x == o.x && y == o.y));
    }
    // x in 255 little-endian bits with the low bit of y on top; the identity is 32 zero bytes.
    Bytes32 to_bytes() const;
    // nullopt for x not below the prime, or no point with that x.
    static std::optional<SwAffine> from_bytes(std::span<const std::uint8_t, 32> bytes);
    // mask is all ones to take b, all zeros to take a.
    static SwAffine select(const SwAffine& a, const SwAffine& b, std::uint64_t mask);
};

template <class Curve> class SwPoint {
public:
    using Base = typename Curve::Base;
    using Scalar = typename Curve::Scalar;
    using Affine = SwAffine<Curve>;

    SwPoint() = default; // the identity
    SwPoint(const Affine& a);
    SwPoint(const Base& x, const Base& y, const Base& z) : m_x(x), m_y(y), m_z(z) {}

    SwPoint operator+(const SwPoint& o) const;
    // Mixed addition with a point in affine form.
    SwPoint operator+(const Affine& o) const;
    SwPoint operator-() const { return SwPoint(m_x, -m_y, m_z); }
    SwPoint operator-(const SwPoint& o) const { return *this + -o; }
    SwPoint dbl() const;
    // [k]P for a little-endian scalar of any 256 bits, the same work for every k.
    SwPoint mul(const Bytes32& scalar_le) const;
    SwPoint mul(const Scalar& k) const { return mul(k.to_bytes()); }

    bool is_identity() const { return m_z.is_zero(); }
    bool operator==(const SwPoint& o) const;
    Affine to_affine() const;
    Bytes32 to_bytes() const { return to_affine().to_bytes(); }
    static std::optional<SwPoint> from_bytes(std::span<const std::uint8_t, 32> bytes);
    static SwPoint select(const SwPoint& a, const SwPoint& b, std::uint64_t mask);

    const Base& x() const { return m_x; }
    const Base& y() const { return m_y; }
    const Base& z() const { return m_z; }

private:
    Base m_x;
    Base m_y = Base::one();
    Base m_z;
};

// [k]B for a base used again and again, from a table of its multiples built once: 64 mixed sums and no
// doubling. The same work and memory reads for every k, as for `SwPoint::mul`, and the same point.
template <class Curve> class SwFixedBase {
public:
    using Scalar = typename Curve::Scalar;
    explicit SwFixedBase(const SwPoint<Curve>& base);
    SwPoint<Curve> mul(const Bytes32& scalar_le) const;
    SwPoint<Curve> mul(const Scalar& k) const { return mul(k.to_bytes()); }
    const SwPoint<Curve>& point() const { return m_base; }

private:
    static constexpr std::size_t kWindows = 64;
    SwPoint<Curve> m_base;
    std::vector<SwAffine<Curve>> m_table;
};

using PallasAffine = SwAffine<PallasCurve>;
using PallasPoint = SwPoint<PallasCurve>;
using VestaAffine = SwAffine<VestaCurve>;
using VestaPoint = SwPoint<VestaCurve>;
using PallasFixedBase = SwFixedBase<PallasCurve>;

// Converts many points to affine form with one field inversion; identities stay identities.
template <class Curve> std::vector<SwAffine<Curve>> batch_normalize(std::span<const SwPoint<Curve>> points);

// hash_to_field with expand_message_xmd over BLAKE2b-512: two field elements from a message and a
// domain separation tag of at most 255 bytes.
template <class Curve>
std::array<typename Curve::Base, 2> hash_to_field(std::span<const std::uint8_t> message,
                                                  std::string_view dst);

// The simplified SWU map onto the isogenous curve y^2 = x^3 + a'x + b' (its point in the same affine form).
template <class Curve> SwAffine<Curve> map_to_iso_curve(const typename Curve::Base& u);
// The simplified SWU map on the isogenous curve, then the 3-isogeny onto the curve.
template <class Curve> SwPoint<Curve> map_to_curve(const typename Curve::Base& u);

// GroupHash: hash_to_curve with the tag "<domain>-<curve>_XMD:BLAKE2b_SSWU_RO_".
template <class Curve>
SwPoint<Curve> group_hash(std::string_view domain, std::span<const std::uint8_t> message);

inline PallasPoint group_hash_pallas(std::string_view domain, std::span<const std::uint8_t> message) {
    return group_hash<PallasCurve>(domain, message);
}
inline PallasPoint map_to_curve_pallas(const PallasBase& u) {
    return map_to_curve<PallasCurve>(u);
}

} // namespace zcash_protocol
