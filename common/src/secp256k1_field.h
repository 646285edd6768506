#pragma once
// Arithmetic modulo secp256k1's field prime p = 2^256 - 2^32 - 977, for the encodings that the
// installed libsecp256k1 does not offer. Variable time: it only ever handles public values.

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>
#include <optional>

namespace qvcommon::detail {

class FieldElement {
public:
    FieldElement() = default;
    explicit FieldElement(std::uint64_t small) : m_limbs{small, 0, 0, 0} {}

    // 32 big-endian bytes, reduced modulo p.
    static FieldElement fromBytes(ByteView bytes32);
    Bytes toBytes() const;

    bool isZero() const { return m_limbs == Limbs{}; }
    bool isOdd() const { return (m_limbs[0] & 1) != 0; }
    bool operator==(const FieldElement& other) const = default;

    FieldElement operator+(const FieldElement& other) const;
    FieldElement operator-(const FieldElement& other) const;
    FieldElement operator*(const FieldElement& other) const;
    FieldElement operator-() const { return FieldElement{} - *this; }

    FieldElement pow(const std::array<std::uint64_t, 4>& exponent) const;
    // The multiplicative inverse; zero stays zero.
    FieldElement inverse() const;
    // The square root that is itself a square, or nothing when the value is not a square.
    std::optional<FieldElement> sqrt() const;
    bool isSquare() const { return sqrt().has_value(); }

    // True when x^3 + 7 is a square, that is when x is the x coordinate of a curve point.
    static bool isValidX(const FieldElement& x);

private:
    using Limbs = std::array<std::uint64_t, 4>; // little-endian 64-bit words, always below p
    Limbs m_limbs{};
    static FieldElement reduceWide(const std::array<std::uint64_t, 8>& wide);
};

} // namespace qvcommon::detail
