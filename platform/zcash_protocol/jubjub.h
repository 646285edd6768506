#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// The Jubjub twisted Edwards curve -u^2 + v^2 = 1 + d·u^2·v^2 over the BLS12-381 scalar field, in extended
// coordinates (U:V:Z:T) with u = U/Z, v = V/Z, T = U·V/Z. The formulas are complete, so every sum is
// defined; scalar multiplication does the same work for every scalar.

#include "field.h"

#include <optional>
#include <span>
#include <vector>

namespace zcash_protocol {

struct JubjubAffine {
    JubjubBase u;
    JubjubBase v = JubjubBase::one();

    bool operator==(const JubjubAffine& o) const { return u == o.u && v == o.v; }
    // The compressed encoding: v in 255 little-endian bits, the low bit of u on top.
    Bytes32 to_bytes() const;
    // Decodes any point of the curve (no subgroup check); nullopt for v not below the prime or off the curve.
    static std::optional<JubjubAffine> from_bytes(std::span<const std::uint8_t, 32> bytes);
};

// A point prepared for mixed addition: (V+U, V-U, Z, 2d·T).
struct JubjubNiels {
    JubjubBase v_plus_u = JubjubBase::one();
    JubjubBase v_minus_u = JubjubBase::one();
    JubjubBase z = JubjubBase::one();
    JubjubBase t2d;
};

class JubjubPoint {
public:
    JubjubPoint() = default; // the identity (0, 1)
    JubjubPoint(const JubjubAffine& a);

    static const JubjubBase& d();

    JubjubPoint operator+(const JubjubPoint& o) const;
    JubjubPoint operator+(const JubjubNiels& o) const;
    JubjubPoint operator-() const;
    JubjubPoint operator-(const JubjubPoint& o) const { return *this + -o; }
    JubjubPoint dbl() const;
    // [k]P for a little-endian scalar of any 256 bits, the same work for every k.
    JubjubPoint mul(const Bytes32& scalar_le) const;
    JubjubPoint mul(const JubjubScalar& k) const { return mul(k.to_bytes()); }
    JubjubPoint mul_by_cofactor() const { return dbl().dbl().dbl(); }

    bool is_identity() const;
    bool is_small_order() const { return mul_by_cofactor().is_identity(); }
    // In the prime-order subgroup: [r]P is the identity.
    bool is_torsion_free() const;
    bool operator==(const JubjubPoint& o) const;

    JubjubAffine to_affine() const;
    JubjubNiels to_niels() const;
    Bytes32 to_bytes() const { return to_affine().to_bytes(); }
    static std::optional<JubjubPoint> from_bytes(std::span<const std::uint8_t, 32> bytes);

    static JubjubPoint select(const JubjubPoint& a, const JubjubPoint& b, std::uint64_t mask);

    const JubjubBase& z() const { return m_z; }
    JubjubAffine to_affine_with(const JubjubBase& z_inverse) const;

private:
    static JubjubPoint from_parts(const JubjubBase& a, const JubjubBase& b, const JubjubBase& c,
                                  const JubjubBase& dd);

    JubjubBase m_u;
    JubjubBase m_v = JubjubBase::one();
    JubjubBase m_z = JubjubBase::one();
    JubjubBase m_t;
};

// Converts many points to affine form with one field inversion.
std::vector<JubjubAffine> batch_normalize(std::span<const JubjubPoint> points);

// GroupHash into Jubjub's prime-order subgroup: BLAKE2s-256 personalised with the 8-byte domain over the
// randomness beacon and the message, decoded and multiplied by the cofactor; nullopt when that fails.
std::optional<JubjubPoint> group_hash_jubjub(std::span<const std::uint8_t, 8> domain,
                                             std::span<const std::uint8_t> message);
// The first GroupHash of message || [i] for i = 0, 1, ... that succeeds.
std::optional<JubjubPoint> find_group_hash_jubjub(std::span<const std::uint8_t, 8> domain,
                                                  std::span<const std::uint8_t> message);
// Domain strings are exactly 8 ASCII bytes ("Zcash_PH", "Zcash_cv", ...).
std::optional<JubjubPoint> find_group_hash_jubjub(std::string_view domain,
                                                  std::span<const std::uint8_t> message);

} // namespace zcash_protocol
