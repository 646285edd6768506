#pragma once
// FROST(secp256k1, SHA-256) of RFC 9591 on OpenSSL's curve and big-number arithmetic: a second ciphersuite
// that checks the generic core against the published vectors. Slow and not constant-time; tests only.

#include "frost/frost.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace frost::test {

// A scalar modulo the group order, as its canonical 32 big-endian bytes.
class SecpScalar {
public:
    SecpScalar() = default;
    static SecpScalar zero() { return {}; }
    static SecpScalar one() { return from_u64(1); }
    static SecpScalar from_u64(std::uint64_t v);
    // Any big-endian bytes, reduced modulo the order.
    static SecpScalar reduce(std::span<const std::uint8_t> be);
    SecpScalar operator+(const SecpScalar& o) const;
    SecpScalar operator-(const SecpScalar& o) const;
    SecpScalar operator*(const SecpScalar& o) const;
    SecpScalar operator-() const { return zero() - *this; }
    bool operator==(const SecpScalar& o) const = default;
    std::array<std::uint8_t, 32> be{};
};

// A point; the identity has no encoding.
class SecpPoint {
public:
    SecpPoint() = default;
    SecpPoint operator+(const SecpPoint& o) const;
    bool operator==(const SecpPoint& o) const = default;
    bool infinity = true;
    std::array<std::uint8_t, 33> compressed{};
};

struct Secp256k1Sha256 {
    using Scalar = SecpScalar;
    using Element = SecpPoint;
    static constexpr std::string_view context = "FROST-secp256k1-SHA256-v1";
    static constexpr std::uint32_t suite_id = 0;
    static constexpr std::size_t scalar_size = 32;
    static constexpr std::size_t element_size = 33;

    static Element generator();
    static Element identity() { return {}; }
    static Element mul(const Element& p, const Scalar& k);
    static bool is_identity(const Element& p) { return p.infinity; }
    static Scalar invert(const Scalar& s);
    static Scalar random_scalar();
    static std::array<std::uint8_t, 32> random_bytes32();

    static Bytes serialize_element(const Element& p);
    static std::optional<Element> deserialize_element(std::span<const std::uint8_t> bytes);
    static Bytes serialize_scalar(const Scalar& s) { return Bytes(s.be.begin(), s.be.end()); }
    static std::optional<Scalar> deserialize_scalar(std::span<const std::uint8_t> bytes);
    static std::optional<std::uint64_t> small_value(const Scalar& s);

    static Scalar H1(std::span<const std::uint8_t> m);
    static Scalar H2(std::span<const std::uint8_t> m);
    static Scalar H3(std::span<const std::uint8_t> m);
    static Bytes H4(std::span<const std::uint8_t> m);
    static Bytes H5(std::span<const std::uint8_t> m);
    static Scalar HDKG(std::span<const std::uint8_t> m);
};

// expand_message_xmd with SHA-256 (RFC 9380), exposed for its own check.
Bytes expand_message_xmd_sha256(std::span<const std::uint8_t> msg, std::string_view dst, std::size_t len);

} // namespace frost::test
