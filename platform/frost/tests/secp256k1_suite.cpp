#include "secp256k1_suite.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace frost::test {

namespace {

struct BnFree {
    void operator()(BIGNUM* b) const { BN_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct PointFree {
    void operator()(EC_POINT* p) const { EC_POINT_free(p); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;
using Point = std::unique_ptr<EC_POINT, PointFree>;

void check(bool ok) {
    if (!ok)
        throw std::runtime_error("OpenSSL failed");
}

const EC_GROUP* group() {
    static EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_secp256k1);
    return g;
}

const BIGNUM* order() {
    return EC_GROUP_get0_order(group());
}

Bn bn(std::span<const std::uint8_t> be) {
    Bn b(BN_bin2bn(be.data(), int(be.size()), nullptr));
    check(b != nullptr);
    return b;
}

SecpScalar from_bn(const BIGNUM* b) {
    SecpScalar s;
    check(BN_bn2binpad(b, s.be.data(), 32) == 32);
    return s;
}

template <class Op> SecpScalar mod_op(const SecpScalar& a, const SecpScalar& b, Op op) {
    Ctx ctx(BN_CTX_new());
    Bn r(BN_new());
    check(op(r.get(), bn(a.be).get(), bn(b.be).get(), order(), ctx.get()) == 1);
    return from_bn(r.get());
}

Point to_point(const SecpPoint& p) {
    Point out(EC_POINT_new(group()));
    check(out != nullptr);
    if (p.infinity)
        check(EC_POINT_set_to_infinity(group(), out.get()) == 1);
    else
        check(EC_POINT_oct2point(group(), out.get(), p.compressed.data(), 33, nullptr) == 1);
    return out;
}

SecpPoint from_point(const EC_POINT* p) {
    SecpPoint out;
    if (EC_POINT_is_at_infinity(group(), p) == 1)
        return out;
    out.infinity = false;
    check(EC_POINT_point2oct(group(), p, POINT_CONVERSION_COMPRESSED, out.compressed.data(), 33, nullptr) ==
          33);
    return out;
}

Bytes sha256(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b = {}) {
    Bytes out(32);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> c(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    check(c != nullptr && EVP_DigestInit_ex(c.get(), EVP_sha256(), nullptr) == 1 &&
          EVP_DigestUpdate(c.get(), a.data(), a.size()) == 1 &&
          EVP_DigestUpdate(c.get(), b.data(), b.size()) == 1 &&
          EVP_DigestFinal_ex(c.get(), out.data(), nullptr) == 1);
    return out;
}

Bytes with_context(std::string_view tag, std::span<const std::uint8_t> m) {
    std::string prefix(Secp256k1Sha256::context);
    prefix += tag;
    Bytes out(prefix.size() + m.size());
    std::copy(prefix.begin(), prefix.end(), out.begin());
    std::copy(m.begin(), m.end(), out.begin() + std::ptrdiff_t(prefix.size()));
    return out;
}

// hash_to_field with one element, L = 48.
SecpScalar hash_to_scalar(std::string_view tag, std::span<const std::uint8_t> m) {
    std::string dst(Secp256k1Sha256::context);
    dst += tag;
    return SecpScalar::reduce(expand_message_xmd_sha256(m, dst, 48));
}

} // namespace

Bytes expand_message_xmd_sha256(std::span<const std::uint8_t> msg, std::string_view dst, std::size_t len) {
    const std::size_t ell = (len + 31) / 32;
    Bytes dst_prime(dst.begin(), dst.end());
    dst_prime.push_back(std::uint8_t(dst.size()));
    Bytes msg_prime(64, 0);
    msg_prime.insert(msg_prime.end(), msg.begin(), msg.end());
    msg_prime.push_back(std::uint8_t(len >> 8));
    msg_prime.push_back(std::uint8_t(len));
    msg_prime.push_back(0);
    msg_prime.insert(msg_prime.end(), dst_prime.begin(), dst_prime.end());
    const Bytes b0 = sha256(msg_prime);
    Bytes out;
    Bytes prev(32, 0);
    for (std::size_t i = 1; i <= ell; ++i) {
        Bytes input(32);
        for (std::size_t k = 0; k < 32; ++k)
            input[k] = b0[k] ^ prev[k];
        input.push_back(std::uint8_t(i));
        input.insert(input.end(), dst_prime.begin(), dst_prime.end());
        prev = sha256(input);
        out.insert(out.end(), prev.begin(), prev.end());
    }
    out.resize(len);
    return out;
}

SecpScalar SecpScalar::from_u64(std::uint64_t v) {
    SecpScalar s;
    for (int i = 0; i < 8; ++i)
        s.be[std::size_t(31 - i)] = std::uint8_t(v >> (8 * i));
    return s;
}

SecpScalar SecpScalar::reduce(std::span<const std::uint8_t> be) {
    Ctx ctx(BN_CTX_new());
    Bn r(BN_new());
    check(BN_nnmod(r.get(), bn(be).get(), order(), ctx.get()) == 1);
    return from_bn(r.get());
}

SecpScalar SecpScalar::operator+(const SecpScalar& o) const {
    return mod_op(*this, o, BN_mod_add);
}
SecpScalar SecpScalar::operator-(const SecpScalar& o) const {
    return mod_op(*this, o, BN_mod_sub);
}
SecpScalar SecpScalar::operator*(const SecpScalar& o) const {
    return mod_op(*this, o, BN_mod_mul);
}

SecpPoint SecpPoint::operator+(const SecpPoint& o) const {
    Point r(EC_POINT_new(group()));
    check(EC_POINT_add(group(), r.get(), to_point(*this).get(), to_point(o).get(), nullptr) == 1);
    return from_point(r.get());
}

SecpPoint Secp256k1Sha256::generator() {
    return from_point(EC_GROUP_get0_generator(group()));
}

SecpPoint Secp256k1Sha256::mul(const Element& p, const Scalar& k) {
    Point r(EC_POINT_new(group()));
    check(EC_POINT_mul(group(), r.get(), nullptr, to_point(p).get(), bn(k.be).get(), nullptr) == 1);
    return from_point(r.get());
}

SecpScalar Secp256k1Sha256::invert(const Scalar& s) {
    Ctx ctx(BN_CTX_new());
    Bn r(BN_new());
    if (BN_mod_inverse(r.get(), bn(s.be).get(), order(), ctx.get()) == nullptr)
        return Scalar::zero();
    return from_bn(r.get());
}

SecpScalar Secp256k1Sha256::random_scalar() {
    std::array<std::uint8_t, 48> wide{};
    check(RAND_bytes(wide.data(), int(wide.size())) == 1);
    return Scalar::reduce(wide);
}

std::array<std::uint8_t, 32> Secp256k1Sha256::random_bytes32() {
    std::array<std::uint8_t, 32> out{};
    check(RAND_bytes(out.data(), int(out.size())) == 1);
    return out;
}

Bytes Secp256k1Sha256::serialize_element(const Element& p) {
    if (p.infinity)
        throw Error("Cannot serialize the identity");
    return Bytes(p.compressed.begin(), p.compressed.end());
}

std::optional<SecpPoint> Secp256k1Sha256::deserialize_element(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 33 || (bytes[0] != 2 && bytes[0] != 3))
        return std::nullopt;
    Point p(EC_POINT_new(group()));
    if (EC_POINT_oct2point(group(), p.get(), bytes.data(), 33, nullptr) != 1)
        return std::nullopt;
    return from_point(p.get());
}

std::optional<SecpScalar> Secp256k1Sha256::deserialize_scalar(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 32 || BN_cmp(bn(bytes).get(), order()) >= 0)
        return std::nullopt;
    SecpScalar s;
    std::copy(bytes.begin(), bytes.end(), s.be.begin());
    return s;
}

std::optional<std::uint64_t> Secp256k1Sha256::small_value(const Scalar& s) {
    if (std::any_of(s.be.begin(), s.be.begin() + 24, [](std::uint8_t x) { return x != 0; }))
        return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 24; i < 32; ++i)
        v = (v << 8) | s.be[i];
    return v;
}

SecpScalar Secp256k1Sha256::H1(std::span<const std::uint8_t> m) {
    return hash_to_scalar("rho", m);
}
SecpScalar Secp256k1Sha256::H2(std::span<const std::uint8_t> m) {
    return hash_to_scalar("chal", m);
}
SecpScalar Secp256k1Sha256::H3(std::span<const std::uint8_t> m) {
    return hash_to_scalar("nonce", m);
}
Bytes Secp256k1Sha256::H4(std::span<const std::uint8_t> m) {
    return sha256(with_context("msg", m));
}
Bytes Secp256k1Sha256::H5(std::span<const std::uint8_t> m) {
    return sha256(with_context("com", m));
}
SecpScalar Secp256k1Sha256::HDKG(std::span<const std::uint8_t> m) {
    return hash_to_scalar("dkg", m);
}

} // namespace frost::test
