#pragma once
// Stands in for a FROST library's RedPallas ciphersuite: FROST(Pallas, BLAKE2b-512) with the
// re-randomisation of ZIP-312, whose signatures are Orchard spend authorisation signatures (RedPallas).

#include "codec.h"
#include "frost.h"
#include "zcash_protocol/pallas.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace frost {

// CRC-32 (IEEE) of a text: the ciphersuite identifier of the byte form is the one of its name.
constexpr std::uint32_t crc32(std::string_view text) {
    std::uint32_t crc = 0xffffffffu;
    for (const char ch : text) {
        crc ^= std::uint8_t(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0 - (crc & 1)));
    }
    return ~crc;
}

struct PallasBlake2b {
    using Scalar = zcash_protocol::PallasScalar;
    using Element = zcash_protocol::PallasPoint;

    static constexpr std::string_view name = "FROST(Pallas, BLAKE2b-512)";
    static constexpr std::uint32_t suite_id = crc32(name);
    static constexpr std::size_t scalar_size = 32;
    static constexpr std::size_t element_size = 32;

    // The Orchard spend authorisation base.
    static const Element& generator();
    static Element identity() { return Element(); }
    static Element mul(const Element& p, const Scalar& k) { return p.mul(k); }
    static bool is_identity(const Element& p) { return p.is_identity(); }
    static Scalar invert(const Scalar& s) { return s.invert(); }
    static Scalar random_scalar();
    static std::array<std::uint8_t, 32> random_bytes32();

    static Bytes serialize_element(const Element& p);
    static std::optional<Element> deserialize_element(std::span<const std::uint8_t> bytes);
    static Bytes serialize_scalar(const Scalar& s);
    static std::optional<Scalar> deserialize_scalar(std::span<const std::uint8_t> bytes);
    static std::optional<std::uint64_t> small_value(const Scalar& s);

    static Scalar H1(std::span<const std::uint8_t> m); // "FROST_RedPallasR"
    static Scalar H2(std::span<const std::uint8_t> m); // "Zcash_RedPallasH", RedPallas' own challenge
    static Scalar H3(std::span<const std::uint8_t> m); // "FROST_RedPallasN"
    static Bytes H4(std::span<const std::uint8_t> m);  // "FROST_RedPallasM"
    static Bytes H5(std::span<const std::uint8_t> m);  // "FROST_RedPallasC"
    static Scalar HR(std::span<const std::uint8_t> m); // "FROST_RedPallasA", the randomizer
    // The key generation's proof-of-knowledge challenge: "FROST_RedPallasD".
    static Scalar HDKG(std::span<const std::uint8_t> m);

    static Bytes encode_signing_package(const SigningPackage<PallasBlake2b>& package) {
        return codec::to_bytes(package);
    }
};

namespace pallas {

using Suite = PallasBlake2b;

// Orchard needs a spend validating key whose encoding has a clear sign bit (an even y). A group key with an
// odd y is negated, and with it every share: the negated shares are those of the negated polynomial.
bool has_even_y(const Suite::Element& key);
PublicKeyPackage<Suite> into_even_y(PublicKeyPackage<Suite> package);
KeyPackage<Suite> into_even_y(KeyPackage<Suite> package);

// A FROST signature as the 64 bytes of a RedPallas signature (R, then S little-endian).
std::array<std::uint8_t, 64> to_redpallas(const Signature<Suite>& sig);

} // namespace pallas

} // namespace frost
