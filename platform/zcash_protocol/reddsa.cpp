#include "reddsa.h"

#include "blake2.h"
#include "keys.h"
#include "notes.h"

#include <sodium.h>

#include <vector>

namespace zcash_protocol {

namespace {

constexpr std::array<std::uint8_t, 16> kJubjubH = {'Z', 'c', 'a', 's', 'h', '_', 'R', 'e',
                                                   'd', 'J', 'u', 'b', 'j', 'u', 'b', 'H'};
constexpr std::array<std::uint8_t, 16> kPallasH = {'Z', 'c', 'a', 's', 'h', '_', 'R', 'e',
                                                   'd', 'P', 'a', 'l', 'l', 'a', 's', 'H'};

struct JubjubSuite {
    using Point = JubjubPoint;
    using Scalar = JubjubScalar;
    static constexpr const std::array<std::uint8_t, 16>& personal = kJubjubH;
    static std::optional<Point> decode(std::span<const std::uint8_t, 32> b) { return Point::from_bytes(b); }
    static Point clear_cofactor(const Point& p) { return p.mul_by_cofactor(); }
};

struct PallasSuite {
    using Point = PallasPoint;
    using Scalar = PallasScalar;
    static constexpr const std::array<std::uint8_t, 16>& personal = kPallasH;
    static std::optional<Point> decode(std::span<const std::uint8_t, 32> b) { return Point::from_bytes(b); }
    static Point clear_cofactor(const Point& p) { return p; }
};

template <class S> typename S::Scalar hash_to_scalar(std::initializer_list<std::span<const std::uint8_t>> parts) {
    const auto h = blake2b(64, S::personal, parts);
    std::array<std::uint8_t, 64> wide{};
    std::copy(h.begin(), h.end(), wide.begin());
    return S::Scalar::from_bytes_wide(wide);
}

// Only the canonical encoding of a point is accepted, so a signature has one form.
template <class S> std::optional<typename S::Point> decode_canonical(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 32)
        return std::nullopt;
    Bytes32 b{};
    std::copy(bytes.begin(), bytes.end(), b.begin());
    auto p = S::decode(b);
    if (!p || p->to_bytes() != b)
        return std::nullopt;
    return p;
}

template <class S, class Base>
Signature sign_with(const Base& base, const typename S::Scalar& sk, std::span<const std::uint8_t> m) {
    const Bytes32 vk = base.mul(sk).to_bytes();
    std::array<std::uint8_t, 80> t{};
    randombytes_buf(t.data(), t.size());
    const typename S::Scalar r = hash_to_scalar<S>({t, vk, m});
    sodium_memzero(t.data(), t.size());
    const Bytes32 big_r = base.mul(r).to_bytes();
    const typename S::Scalar s = r + hash_to_scalar<S>({big_r, vk, m}) * sk;
    Signature sig{};
    std::copy(big_r.begin(), big_r.end(), sig.begin());
    const Bytes32 s_bytes = s.to_bytes();
    std::copy(s_bytes.begin(), s_bytes.end(), sig.begin() + 32);
    return sig;
}

template <class S, class Base>
bool verify_with(const Base& base, std::span<const std::uint8_t> vk_bytes, std::span<const std::uint8_t> m,
                 std::span<const std::uint8_t> sig) {
    if (sig.size() != 64)
        return false;
    const auto vk = decode_canonical<S>(vk_bytes);
    const auto big_r = decode_canonical<S>(sig.first(32));
    Bytes32 s_bytes{};
    std::copy(sig.begin() + 32, sig.end(), s_bytes.begin());
    const auto s = S::Scalar::from_bytes(s_bytes);
    if (!vk || !big_r || !s)
        return false;
    const typename S::Scalar c = hash_to_scalar<S>({sig.first(32), vk_bytes, m});
    return S::clear_cofactor(-base.mul(*s) + *big_r + vk->mul(c)).is_identity();
}

template <class S, class Base>
std::optional<Bytes32> randomize_with(const Base& base, std::span<const std::uint8_t, 32> vk,
                                      const typename S::Scalar& alpha) {
    const auto p = decode_canonical<S>(vk);
    if (!p)
        return std::nullopt;
    return (*p + base.mul(alpha)).to_bytes();
}

} // namespace

namespace redjubjub {

const JubjubPoint& base(SigKind kind) {
    return kind == SigKind::SpendAuth ? sapling_spend_auth_base() : sapling_value_commitment_randomness_base();
}

Bytes32 verification_key(SigKind kind, const JubjubScalar& sk) {
    return base(kind).mul(sk).to_bytes();
}

JubjubScalar randomize_signing_key(const JubjubScalar& sk, const JubjubScalar& alpha) {
    return sk + alpha;
}

std::optional<Bytes32> randomize_verification_key(SigKind kind, std::span<const std::uint8_t, 32> vk,
                                                  const JubjubScalar& alpha) {
    return randomize_with<JubjubSuite>(base(kind), vk, alpha);
}

Signature sign(SigKind kind, const JubjubScalar& sk, std::span<const std::uint8_t> message) {
    return sign_with<JubjubSuite>(base(kind), sk, message);
}

bool verify(SigKind kind, std::span<const std::uint8_t> vk, std::span<const std::uint8_t> message,
            std::span<const std::uint8_t> signature) {
    return verify_with<JubjubSuite>(base(kind), vk, message, signature);
}

} // namespace redjubjub

namespace redpallas {

const PallasPoint& base(SigKind kind) {
    return kind == SigKind::SpendAuth ? orchard_spend_auth_base() : orchard_value_commitment_randomness_base();
}

namespace {

const PallasFixedBase& table(SigKind kind) {
    return kind == SigKind::SpendAuth ? orchard_spend_auth_base_table()
                                      : orchard_value_commitment_randomness_base_table();
}

} // namespace

Bytes32 verification_key(SigKind kind, const PallasScalar& sk) {
    return table(kind).mul(sk).to_bytes();
}

PallasScalar randomize_signing_key(const PallasScalar& sk, const PallasScalar& alpha) {
    return sk + alpha;
}

std::optional<Bytes32> randomize_verification_key(SigKind kind, std::span<const std::uint8_t, 32> vk,
                                                  const PallasScalar& alpha) {
    return randomize_with<PallasSuite>(table(kind), vk, alpha);
}

Signature sign(SigKind kind, const PallasScalar& sk, std::span<const std::uint8_t> message) {
    return sign_with<PallasSuite>(table(kind), sk, message);
}

bool verify(SigKind kind, std::span<const std::uint8_t> vk, std::span<const std::uint8_t> message,
            std::span<const std::uint8_t> signature) {
    return verify_with<PallasSuite>(table(kind), vk, message, signature);
}

} // namespace redpallas

namespace {

template <class S, class Base>
std::optional<Bytes32> sum_commitments(std::span<const Bytes32> plus, std::span<const Bytes32> minus,
                                       const Base& value_base, std::uint64_t magnitude, bool negative) {
    typename S::Point acc;
    for (const auto& cv : plus) {
        const auto p = decode_canonical<S>(cv);
        if (!p)
            return std::nullopt;
        acc = acc + *p;
    }
    for (const auto& cv : minus) {
        const auto p = decode_canonical<S>(cv);
        if (!p)
            return std::nullopt;
        acc = acc - *p;
    }
    acc = acc - value_base.mul(signed_value<typename S::Scalar>(magnitude, negative));
    return acc.to_bytes();
}

} // namespace

std::optional<Bytes32> sapling_binding_verification_key(std::span<const Bytes32> spend_cvs,
                                                        std::span<const Bytes32> output_cvs,
                                                        std::uint64_t balance_magnitude, bool balance_negative) {
    const JubjubPoint v = sapling_value_commitment(JubjubScalar::one(), JubjubScalar::zero());
    return sum_commitments<JubjubSuite>(spend_cvs, output_cvs, v, balance_magnitude, balance_negative);
}

std::optional<Bytes32> orchard_binding_verification_key(std::span<const Bytes32> action_cvs,
                                                        std::uint64_t balance_magnitude, bool balance_negative) {
    return sum_commitments<PallasSuite>(action_cvs, {}, orchard_native_asset_base_table(), balance_magnitude,
                                        balance_negative);
}

} // namespace zcash_protocol
