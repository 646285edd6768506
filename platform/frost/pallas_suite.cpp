#include "pallas_suite.h"

#include "zcash_protocol/blake2.h"
#include "zcash_protocol/reddsa.h"

#include <sodium.h>

#include <algorithm>

namespace frost {

namespace {

using zcash_protocol::PallasScalar;

Bytes hash(std::string_view personal, std::span<const std::uint8_t> m) {
    std::array<std::uint8_t, 16> p{};
    std::copy(personal.begin(), personal.end(), p.begin());
    return zcash_protocol::blake2b(64, p, {m});
}

PallasScalar hash_to_scalar(std::string_view personal, std::span<const std::uint8_t> m) {
    const Bytes h = hash(personal, m);
    return PallasScalar::from_bytes_wide(std::span<const std::uint8_t, 64>(h.data(), 64));
}

} // namespace

const PallasBlake2b::Element& PallasBlake2b::generator() {
    return zcash_protocol::redpallas::base(zcash_protocol::SigKind::SpendAuth);
}

PallasBlake2b::Scalar PallasBlake2b::random_scalar() {
    std::array<std::uint8_t, 64> wide{};
    randombytes_buf(wide.data(), wide.size());
    const auto s = Scalar::from_bytes_wide(wide);
    sodium_memzero(wide.data(), wide.size());
    return s;
}

std::array<std::uint8_t, 32> PallasBlake2b::random_bytes32() {
    std::array<std::uint8_t, 32> out{};
    randombytes_buf(out.data(), out.size());
    return out;
}

Bytes PallasBlake2b::serialize_element(const Element& p) {
    const auto b = p.to_bytes();
    return Bytes(b.begin(), b.end());
}

std::optional<PallasBlake2b::Element>
PallasBlake2b::deserialize_element(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 32)
        return std::nullopt;
    const auto p = Element::from_bytes(std::span<const std::uint8_t, 32>(bytes.data(), 32));
    if (!p || p->is_identity())
        return std::nullopt;
    return p;
}

Bytes PallasBlake2b::serialize_scalar(const Scalar& s) {
    const auto b = s.to_bytes();
    return Bytes(b.begin(), b.end());
}

std::optional<PallasBlake2b::Scalar> PallasBlake2b::deserialize_scalar(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 32)
        return std::nullopt;
    return Scalar::from_bytes(std::span<const std::uint8_t, 32>(bytes.data(), 32));
}

std::optional<std::uint64_t> PallasBlake2b::small_value(const Scalar& s) {
    const auto b = s.to_bytes();
    if (std::any_of(b.begin() + 8, b.end(), [](std::uint8_t x) { return x != 0; }))
        return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[std::size_t(i)];
    return v;
}

PallasBlake2b::Scalar PallasBlake2b::H1(std::span<const std::uint8_t> m) {
    return hash_to_scalar("FROST_RedPallasR", m);
}
PallasBlake2b::Scalar PallasBlake2b::H2(std::span<const std::uint8_t> m) {
    return hash_to_scalar("Zcash_RedPallasH", m);
}
PallasBlake2b::Scalar PallasBlake2b::H3(std::span<const std::uint8_t> m) {
    return hash_to_scalar("FROST_RedPallasN", m);
}
Bytes PallasBlake2b::H4(std::span<const std::uint8_t> m) {
    return hash("FROST_RedPallasM", m);
}
Bytes PallasBlake2b::H5(std::span<const std::uint8_t> m) {
    return hash("FROST_RedPallasC", m);
}
PallasBlake2b::Scalar PallasBlake2b::HR(std::span<const std::uint8_t> m) {
    return hash_to_scalar("FROST_RedPallasA", m);
}
PallasBlake2b::Scalar PallasBlake2b::HDKG(std::span<const std::uint8_t> m) {
    return hash_to_scalar("FROST_RedPallasD", m);
}

namespace pallas {

bool has_even_y(const Suite::Element& key) {
    return (key.to_bytes()[31] & 0x80) == 0;
}

PublicKeyPackage<Suite> into_even_y(PublicKeyPackage<Suite> package) {
    if (has_even_y(package.group_key))
        return package;
    package.group_key = -package.group_key;
    for (auto& [id, share] : package.verifying_shares)
        share = -share;
    return package;
}

KeyPackage<Suite> into_even_y(KeyPackage<Suite> package) {
    if (has_even_y(package.group_key))
        return package;
    package.group_key = -package.group_key;
    package.verifying_share = -package.verifying_share;
    package.signing_share = -package.signing_share;
    return package;
}

std::array<std::uint8_t, 64> to_redpallas(const Signature<Suite>& sig) {
    std::array<std::uint8_t, 64> out{};
    const auto r = sig.R.to_bytes();
    const auto z = sig.z.to_bytes();
    std::copy(r.begin(), r.end(), out.begin());
    std::copy(z.begin(), z.end(), out.begin() + 32);
    return out;
}

} // namespace pallas

} // namespace frost
