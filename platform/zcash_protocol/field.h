#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// Prime fields below 2^255 as four 64-bit limbs in Montgomery form. Arithmetic, comparison and selection run
// in time independent of the values; only `sqrt` and `pow_vartime` branch on their input, so they are for
// public values (point decoding, hashing to the curve).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zcash_protocol {

using Limbs = std::array<std::uint64_t, 4>;
using Bytes32 = std::array<std::uint8_t, 32>;

namespace detail {

using u128 = unsigned __int128;

constexpr std::uint64_t adc(std::uint64_t a, std::uint64_t b, std::uint64_t& carry) {
    const u128 s = u128(a) + b + carry;
    carry = std::uint64_t(s >> 64);
    return std::uint64_t(s);
}

constexpr std::uint64_t sbb(std::uint64_t a, std::uint64_t b, std::uint64_t& borrow) {
    const u128 d = u128(a) - b - borrow;
    borrow = std::uint64_t(d >> 127); // 1 when the difference wrapped
    return std::uint64_t(d);
}

// a - m when a >= m, else a; `extra` is a fifth (top) limb of a.
constexpr Limbs reduce_once(const Limbs& a, std::uint64_t extra, const Limbs& m) {
    Limbs d{};
    std::uint64_t borrow = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        d[i] = sbb(a[i], m[i], borrow);
    sbb(extra, 0, borrow);
    // borrow = 1: a < m, keep a.
    const std::uint64_t keep = 0 - borrow;
    Limbs r{};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        r[i] = (a[i] & keep) | (d[i] & ~keep);
    return r;
}

constexpr Limbs add_mod(const Limbs& a, const Limbs& b, const Limbs& m) {
    Limbs s{};
    std::uint64_t carry = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        s[i] = adc(a[i], b[i], carry);
    return reduce_once(s, carry, m);
}

constexpr Limbs sub_mod(const Limbs& a, const Limbs& b, const Limbs& m) {
    Limbs d{};
    std::uint64_t borrow = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        d[i] = sbb(a[i], b[i], borrow);
    const std::uint64_t mask = 0 - borrow;
    std::uint64_t carry = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        d[i] = adc(d[i], m[i] & mask, carry);
    return d;
}

constexpr Limbs mont_mul(const Limbs& a, const Limbs& b, const Limbs& m, std::uint64_t inv) {
    std::uint64_t t[6] = {0, 0, 0, 0, 0, 0};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        std::uint64_t carry = 0;
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const u128 s = u128(a[j]) * b[i] + t[j] + carry;
            t[j] = std::uint64_t(s);
            carry = std::uint64_t(s >> 64);
        }
        u128 s = u128(t[4]) + carry;
        t[4] = std::uint64_t(s);
        t[5] = std::uint64_t(s >> 64);
        const std::uint64_t k = t[0] * inv;
        s = u128(k) * m[0] + t[0];
        carry = std::uint64_t(s >> 64);
#pragma GCC unroll 4
        for (int j = 1; j < 4; ++j) {
            s = u128(k) * m[j] + t[j] + carry;
            t[j - 1] = std::uint64_t(s);
            carry = std::uint64_t(s >> 64);
        }
        s = u128(t[4]) + carry;
        t[3] = std::uint64_t(s);
        t[4] = t[5] + std::uint64_t(s >> 64);
    }
    return reduce_once(Limbs{t[0], t[1], t[2], t[3]}, t[4], m);
}

constexpr std::uint64_t mont_inv(std::uint64_t m0) {
    std::uint64_t x = 1;
    for (int i = 0; i < 7; ++i)
        x *= 2 - m0 * x;
    return 0 - x;
}

// 2^(256·k) mod m by repeated doubling.
constexpr Limbs pow2_mod(int bits, const Limbs& m) {
    Limbs r{1, 0, 0, 0};
    for (int i = 0; i < bits; ++i)
        r = add_mod(r, r, m);
    return r;
}

constexpr Limbs sub_small(Limbs a, std::uint64_t b) {
    std::uint64_t borrow = 0;
    a[0] = sbb(a[0], b, borrow);
    for (int i = 1; i < 4; ++i)
        a[i] = sbb(a[i], 0, borrow);
    return a;
}

constexpr Limbs shr(const Limbs& a, int n) {
    Limbs r{};
    const int w = n / 64, b = n % 64;
    for (int i = 0; i < 4; ++i) {
        const int src = i + w;
        if (src < 4) {
            r[i] = a[src] >> b;
            if (b != 0 && src + 1 < 4)
                r[i] |= a[src + 1] << (64 - b);
        }
    }
    return r;
}

constexpr int two_adicity(const Limbs& m) {
    const Limbs mm1 = sub_small(m, 1);
    int s = 0;
    while (((mm1[s / 64] >> (s % 64)) & 1) == 0)
        ++s;
    return s;
}

constexpr Limbs parse_hex(std::string_view hex) {
    Limbs r{};
    int bit = 0;
    for (std::size_t i = hex.size(); i-- > 0;) {
        const char c = hex[i];
        const std::uint64_t v = c >= '0' && c <= '9'   ? std::uint64_t(c - '0')
                                : c >= 'a' && c <= 'f' ? std::uint64_t(c - 'a' + 10)
                                                       : std::uint64_t(c - 'A' + 10);
        r[bit / 64] |= v << (bit % 64);
        bit += 4;
    }
    return r;
}

constexpr bool less(const Limbs& a, const Limbs& b) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i)
        sbb(a[i], b[i], borrow);
    return borrow != 0;
}

// All ones when a == b, else zero, without a branch.
constexpr std::uint64_t ct_mask_eq(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t diff = a ^ b;
    return ((diff | (0 - diff)) >> 63) - 1;
}

} // namespace detail

// Params: a struct with `static constexpr Limbs modulus` (odd, below 2^255).
template <class Params> class Field {
public:
    static constexpr Limbs kModulus = Params::modulus;
    static constexpr std::uint64_t kInv = detail::mont_inv(kModulus[0]);
    static constexpr Limbs kR = detail::pow2_mod(256, kModulus);
    static constexpr Limbs kR2 = detail::pow2_mod(512, kModulus);
    static constexpr Limbs kR3 = detail::mont_mul(kR2, kR2, kModulus, kInv);
    static constexpr int kTwoAdicity = detail::two_adicity(kModulus);
    static constexpr unsigned kNumBits = 255;

    constexpr Field() = default;

    static constexpr Field zero() { return Field(); }
    static constexpr Field one() { return from_mont(kR); }
    static constexpr Field from_u64(std::uint64_t v) { return from_canonical_limbs(Limbs{v, 0, 0, 0}); }
    // A value given in hexadecimal (most significant digit first), reduced modulo the prime.
    static constexpr Field from_hex(std::string_view hex) {
        return from_wide_limbs(detail::parse_hex(hex), Limbs{});
    }

    // The canonical little-endian encoding; nullopt for a value not below the modulus.
    static std::optional<Field> from_bytes(std::span<const std::uint8_t, 32> bytes) {
        const Limbs l = load(bytes.data());
        if (!detail::less(l, kModulus))
            return std::nullopt;
        return from_canonical_limbs(l);
    }
    // 64 little-endian bytes reduced modulo the prime (uniform hashing to the field).
    static Field from_bytes_wide(std::span<const std::uint8_t, 64> bytes) {
        return from_wide_limbs(load(bytes.data()), load(bytes.data() + 32));
    }
    // 32 little-endian bytes reduced modulo the prime.
    static Field from_bytes_reduced(std::span<const std::uint8_t, 32> bytes) {
        return from_wide_limbs(load(bytes.data()), Limbs{});
    }

    Bytes32 to_bytes() const {
        const Limbs l = to_canonical_limbs();
        Bytes32 out{};
        for (int i = 0; i < 32; ++i)
            out[i] = std::uint8_t(l[i / 8] >> (8 * (i % 8)));
        return out;
    }

    // The Montgomery form itself, for tables read by masked scans; no reduction either way.
    constexpr const Limbs& montgomery_limbs() const { return m_l; }
    static constexpr Field from_montgomery_limbs(const Limbs& l) { return from_mont(l); }

    constexpr Limbs to_canonical_limbs() const {
        return detail::mont_mul(m_l, Limbs{1, 0, 0, 0}, kModulus, kInv);
    }

    constexpr Field operator+(const Field& o) const {
        return from_mont(detail::add_mod(m_l, o.m_l, kModulus));
    }
    constexpr Field operator-(const Field& o) const {
        return from_mont(detail::sub_mod(m_l, o.m_l, kModulus));
    }
    constexpr Field operator-() const { return zero() - *this; }
    constexpr Field operator*(const Field& o) const {
        return from_mont(detail::mont_mul(m_l, o.m_l, kModulus, kInv));
    }
    Field& operator+=(const Field& o) { return *this = *this + o; }
    Field& operator-=(const Field& o) { return *this = *this - o; }
    Field& operator*=(const Field& o) { return *this = *this * o; }
    constexpr Field square() const { return *this * *this; }
    constexpr Field dbl() const { return *this + *this; }

    // Equality without a data-dependent branch.
    bool operator==(const Field& o) const { return ct_eq(o) != 0; }
    std::uint64_t ct_eq(const Field& o) const {
        std::uint64_t diff = 0;
        for (int i = 0; i < 4; ++i)
            diff |= m_l[i] ^ o.m_l[i];
        return 1 ^ ((diff | (0 - diff)) >> 63);
    }
    bool is_zero() const { return ct_eq(zero()) != 0; }
    // The low bit of the canonical value (the "sign" of point encodings).
    bool is_odd() const { return (to_canonical_limbs()[0] & 1) != 0; }

    // mask is all ones to take b, all zeros to take a.
    static Field select(const Field& a, const Field& b, std::uint64_t mask) {
        Field r;
        for (int i = 0; i < 4; ++i)
            r.m_l[i] = (a.m_l[i] & ~mask) | (b.m_l[i] & mask);
        return r;
    }

    // Exponent public, fixed sequence of operations for a given exponent.
    constexpr Field pow_vartime(const Limbs& e) const {
        Field r = one();
        for (int i = 255; i >= 0; --i) {
            r = r.square();
            if ((e[i / 64] >> (i % 64)) & 1)
                r = r * *this;
        }
        return r;
    }
    // Zero has no inverse: the result is then zero.
    Field invert() const { return pow_vartime(detail::sub_small(kModulus, 2)); }

    // Legendre symbol: 1 square, -1 non-square, 0 zero.
    int legendre() const {
        const Field l = pow_vartime(detail::shr(detail::sub_small(kModulus, 1), 1));
        if (l.is_zero())
            return 0;
        return l == one() ? 1 : -1;
    }

    // A square root (Tonelli-Shanks), or nullopt for a non-square. Variable time: public values only.
    // One exponentiation: w = a^((t-1)/2) gives both x = a^((t+1)/2) and b = a^t; a non-square shows as a b
    // of full order 2^S, so no separate Legendre symbol is needed. The root of unity c keeps the order of b,
    // so each step's c and g are powers w^(2^k) of one primitive root, read from a table. Point decoding
    // (every trial decryption's ephemeral key) pays for this.
    std::optional<Field> sqrt() const {
        if (is_zero())
            return zero();
        const Field w = pow_vartime(sqrt_exponent());
        Field x = *this * w;
        Field b = x * w;
        const auto& roots = roots_of_unity();
        int m = kTwoAdicity;
        while (!(b == one())) {
            int i = 0;
            Field b2 = b;
            while (!(b2 == one()) && i < m) {
                b2 = b2.square();
                ++i;
            }
            if (i == m)
                return std::nullopt; // b has order 2^m: not a square
            x = x * roots[kTwoAdicity - i - 1];
            b = b * roots[kTwoAdicity - i];
            m = i;
        }
        return x;
    }

private:
    static constexpr Field from_mont(const Limbs& l) {
        Field f;
        f.m_l = l;
        return f;
    }
    static constexpr Field from_canonical_limbs(const Limbs& l) {
        return from_mont(detail::mont_mul(l, kR2, kModulus, kInv));
    }
    // lo + hi·2^256; any 256-bit halves.
    static constexpr Field from_wide_limbs(const Limbs& lo, const Limbs& hi) {
        return from_mont(detail::add_mod(detail::mont_mul(lo, kR2, kModulus, kInv),
                                         detail::mont_mul(hi, kR3, kModulus, kInv), kModulus));
    }
    static Limbs load(const std::uint8_t* p) {
        Limbs l{};
        for (int i = 0; i < 32; ++i)
            l[i / 8] |= std::uint64_t(p[i]) << (8 * (i % 8));
        return l;
    }
    // (t - 1) / 2 with t = (p - 1) / 2^S, odd.
    static const Limbs& sqrt_exponent() {
        static const Limbs e = detail::shr(detail::shr(detail::sub_small(kModulus, 1), kTwoAdicity), 1);
        return e;
    }
    // roots[k] = c^(2^k) for c = z^t, z the least non-residue: c is a primitive 2^S-th root of unity.
    static const std::array<Field, kTwoAdicity + 1>& roots_of_unity() {
        static const std::array<Field, kTwoAdicity + 1> roots = [] {
            std::array<Field, kTwoAdicity + 1> r{};
            r[0] = non_residue().pow_vartime(detail::shr(detail::sub_small(kModulus, 1), kTwoAdicity));
            for (int k = 1; k <= kTwoAdicity; ++k)
                r[k] = r[k - 1].square();
            return r;
        }();
        return roots;
    }
    static Field non_residue() {
        static const Field z = [] {
            Field c = from_u64(2);
            while (c.legendre() != -1)
                c = c + one();
            return c;
        }();
        return z;
    }

    Limbs m_l{};
};

// Inverts every element with one field inversion (Montgomery's trick); zeros stay zero.
template <class F> void batch_invert(std::span<F> values) {
    std::vector<F> prefix(values.size());
    F acc = F::one();
    for (std::size_t i = 0; i < values.size(); ++i) {
        prefix[i] = acc;
        const std::uint64_t z = values[i].ct_eq(F::zero());
        acc = F::select(acc * values[i], acc, 0 - z);
    }
    F inv = acc.invert();
    for (std::size_t i = values.size(); i-- > 0;) {
        const std::uint64_t z = values[i].ct_eq(F::zero());
        const F next = inv * values[i];
        values[i] = F::select(inv * prefix[i], F::zero(), 0 - z);
        inv = F::select(next, inv, 0 - z);
    }
}

struct BlsScalarParams {
    static constexpr Limbs modulus =
        detail::parse_hex("73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001");
};
struct JubjubScalarParams {
    static constexpr Limbs modulus =
        detail::parse_hex("0e7db4ea6533afa906673b0101343b00a6682093ccc81082d0970e5ed6f72cb7");
};
struct PallasBaseParams {
    static constexpr Limbs modulus =
        detail::parse_hex("40000000000000000000000000000000224698fc094cf91b992d30ed00000001");
};
struct PallasScalarParams {
    static constexpr Limbs modulus =
        detail::parse_hex("40000000000000000000000000000000224698fc0994a8dd8c46eb2100000001");
};

// The scalar field of BLS12-381, which is the base field of Jubjub.
using BlsScalar = Field<BlsScalarParams>;
using JubjubBase = BlsScalar;
// The order of Jubjub's prime-order subgroup.
using JubjubScalar = Field<JubjubScalarParams>;
// Pallas and Vesta form a cycle: each one's base field is the other's scalar field.
using PallasBase = Field<PallasBaseParams>;
using PallasScalar = Field<PallasScalarParams>;
using VestaBase = PallasScalar;
using VestaScalar = PallasBase;

} // namespace zcash_protocol
