#include "secp256k1_field.h"

namespace qvcommon::detail {
namespace {

using u128 = unsigned __int128;
using Limbs = std::array<std::uint64_t, 4>;

constexpr Limbs kP = {0xFFFFFFFEFFFFFC2FULL, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL,
                      0xFFFFFFFFFFFFFFFFULL};
// 2^256 mod p
constexpr std::uint64_t kFold = 0x1000003D1ULL;
// p - 2 and (p + 1) / 4
constexpr Limbs kPMinus2 = {0xFFFFFFFEFFFFFC2DULL, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL,
                            0xFFFFFFFFFFFFFFFFULL};
constexpr Limbs kSqrtExp = {0xFFFFFFFFBFFFFF0CULL, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFFULL,
                            0x3FFFFFFFFFFFFFFFULL};

bool geqP(const Limbs& a) {
    for (int i = 3; i >= 0; --i) {
        if (a[i] != kP[i])
            return a[i] > kP[i];
    }
    return true;
}

// a - p, for a in [p, 2^256).
void subP(Limbs& a) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const u128 d = static_cast<u128>(a[i]) - kP[i] - borrow;
        a[i] = static_cast<std::uint64_t>(d);
        borrow = static_cast<std::uint64_t>(d >> 64) != 0 ? 1 : 0;
    }
}

// Adds 2^256 (that is kFold modulo p) when a sum overflowed, then brings the value below p.
void settle(Limbs& a, bool overflowed) {
    if (overflowed) {
        u128 s = static_cast<u128>(a[0]) + kFold;
        a[0] = static_cast<std::uint64_t>(s);
        for (std::size_t i = 1; i < 4 && (s >> 64) != 0; ++i) {
            s = static_cast<u128>(a[i]) + 1;
            a[i] = static_cast<std::uint64_t>(s);
        }
    }
    if (geqP(a))
        subP(a);
}

} // namespace

FieldElement FieldElement::fromBytes(ByteView bytes32) {
    if (bytes32.size() != 32)
        throw CryptoError("Field element must be 32 bytes");
    FieldElement out;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t w = 0;
        for (int j = 0; j < 8; ++j)
            w = (w << 8) | bytes32[static_cast<std::size_t>((3 - i) * 8 + j)];
        out.m_limbs[static_cast<std::size_t>(i)] = w;
    }
    if (geqP(out.m_limbs))
        subP(out.m_limbs);
    return out;
}

Bytes FieldElement::toBytes() const {
    Bytes out(32);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 8; ++j)
            out[static_cast<std::size_t>((3 - i) * 8 + j)] =
                static_cast<std::uint8_t>(m_limbs[static_cast<std::size_t>(i)] >> (56 - 8 * j));
    }
    return out;
}

FieldElement FieldElement::operator+(const FieldElement& other) const {
    FieldElement out;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 s = static_cast<u128>(m_limbs[i]) + other.m_limbs[i] + carry;
        out.m_limbs[i] = static_cast<std::uint64_t>(s);
        carry = static_cast<std::uint64_t>(s >> 64);
    }
    settle(out.m_limbs, carry != 0);
    return out;
}

FieldElement FieldElement::operator-(const FieldElement& other) const {
    FieldElement out;
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 d = static_cast<u128>(m_limbs[i]) - other.m_limbs[i] - borrow;
        out.m_limbs[i] = static_cast<std::uint64_t>(d);
        borrow = static_cast<std::uint64_t>(d >> 64) != 0 ? 1 : 0;
    }
    if (borrow != 0) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const u128 s = static_cast<u128>(out.m_limbs[i]) + kP[i] + carry;
            out.m_limbs[i] = static_cast<std::uint64_t>(s);
            carry = static_cast<std::uint64_t>(s >> 64);
        }
    }
    return out;
}

FieldElement FieldElement::reduceWide(const std::array<std::uint64_t, 8>& wide) {
    // hi * 2^256 + lo = hi * kFold + lo (mod p), twice, then one conditional subtraction.
    std::array<std::uint64_t, 5> acc{};
    u128 carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const u128 t = static_cast<u128>(wide[i + 4]) * kFold + wide[i] + carry;
        acc[i] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    acc[4] = static_cast<std::uint64_t>(carry);
    FieldElement out;
    u128 t = static_cast<u128>(acc[4]) * kFold + acc[0];
    out.m_limbs[0] = static_cast<std::uint64_t>(t);
    carry = t >> 64;
    for (std::size_t i = 1; i < 4; ++i) {
        t = static_cast<u128>(acc[i]) + carry;
        out.m_limbs[i] = static_cast<std::uint64_t>(t);
        carry = t >> 64;
    }
    settle(out.m_limbs, carry != 0);
    return out;
}

FieldElement FieldElement::operator*(const FieldElement& other) const {
    std::array<std::uint64_t, 8> wide{};
    for (std::size_t i = 0; i < 4; ++i) {
        u128 carry = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const u128 t = static_cast<u128>(m_limbs[i]) * other.m_limbs[j] + wide[i + j] + carry;
            wide[i + j] = static_cast<std::uint64_t>(t);
            carry = t >> 64;
        }
        wide[i + 4] = static_cast<std::uint64_t>(carry);
    }
    return reduceWide(wide);
}

FieldElement FieldElement::pow(const std::array<std::uint64_t, 4>& exponent) const {
    FieldElement result(1);
    for (int i = 3; i >= 0; --i) {
        for (int bit = 63; bit >= 0; --bit) {
            result = result * result;
            if ((exponent[static_cast<std::size_t>(i)] >> bit) & 1)
                result = result * *this;
        }
    }
    return result;
}

FieldElement FieldElement::inverse() const {
    return pow(kPMinus2);
}

std::optional<FieldElement> FieldElement::sqrt() const {
    const FieldElement root = pow(kSqrtExp);
    if (root * root == *this)
        return root;
    return std::nullopt;
}

bool FieldElement::isValidX(const FieldElement& x) {
    return (x * x * x + FieldElement(7)).isSquare();
}

} // namespace qvcommon::detail
