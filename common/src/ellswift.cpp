#include "qvcommon/ellswift.h"

#include "qvcommon/random.h"
#include "qvcommon/secp256k1.h"

#include "secp256k1_field.h"

namespace qvcommon::ellswift {
namespace {

using detail::FieldElement;

// sqrt(-3) mod p, the root that is itself a square.
const FieldElement& constantC() {
    static const FieldElement c = [] {
        const std::uint8_t bytes[32] = {0x0a, 0x2d, 0x2b, 0xa9, 0x35, 0x07, 0xf1, 0xdf, 0x23, 0x37, 0x70,
                                        0xc2, 0xa7, 0x97, 0x96, 0x2c, 0xc6, 0x1f, 0x6d, 0x15, 0xda, 0x14,
                                        0xec, 0xd4, 0x7d, 0x8d, 0x27, 0xae, 0x1c, 0xd5, 0xf8, 0x52};
        return FieldElement::fromBytes(ByteView(bytes, 32));
    }();
    return c;
}

const FieldElement kSeven(7);

FieldElement half(const FieldElement& a) {
    return a * FieldElement(2).inverse();
}

FieldElement xswiftec(FieldElement u, FieldElement t) {
    if (u.isZero())
        u = FieldElement(1);
    if (t.isZero())
        t = FieldElement(1);
    if ((u * u * u + t * t + kSeven).isZero())
        t = t + t;
    const FieldElement X = (u * u * u + kSeven - t * t) * (t + t).inverse();
    const FieldElement Y = (X + t) * (constantC() * u).inverse();
    const FieldElement x1 = u + FieldElement(4) * Y * Y;
    if (FieldElement::isValidX(x1))
        return x1;
    const FieldElement ratio = X * Y.inverse();
    const FieldElement x2 = half(-ratio - u);
    if (FieldElement::isValidX(x2))
        return x2;
    // One of the three is always on the curve.
    return half(ratio - u);
}

std::optional<FieldElement> inverse(const FieldElement& x, const FieldElement& u, unsigned c) {
    FieldElement v;
    FieldElement s;
    const FieldElement u3plus7 = u * u * u + kSeven;
    if ((c & 2) == 0) {
        if (FieldElement::isValidX(-x - u))
            return std::nullopt;
        v = x;
        const FieldElement denominator = u * u + u * v + v * v;
        if (denominator.isZero())
            return std::nullopt;
        s = -u3plus7 * denominator.inverse();
    } else {
        s = x - u;
        if (s.isZero())
            return std::nullopt;
        const auto r = (-s * (FieldElement(4) * u3plus7 + FieldElement(3) * u * u * s)).sqrt();
        if (!r)
            return std::nullopt;
        if ((c & 1) == 1 && r->isZero())
            return std::nullopt;
        v = half(*r * s.inverse() - u);
    }
    const auto w = s.sqrt();
    if (!w)
        return std::nullopt;
    const FieldElement one(1);
    const FieldElement c1 = half(u * (one - constantC()));
    const FieldElement c2 = half(u * (one + constantC()));
    switch (c & 5) {
    case 0:
        return -*w * (c1 + v);
    case 1:
        return *w * (c2 + v);
    case 4:
        return *w * (c1 + v);
    default:
        return -*w * (c2 + v);
    }
}

void requireSize(ByteView b, std::size_t n, const char* what) {
    if (b.size() != n)
        throw CryptoError(std::string(what) + " must be " + std::to_string(n) + " bytes");
}

} // namespace

Bytes decodeX(ByteView encoding64) {
    requireSize(encoding64, kEncodingSize, "ElligatorSwift encoding");
    const FieldElement u = FieldElement::fromBytes(encoding64.subspan(0, 32));
    const FieldElement t = FieldElement::fromBytes(encoding64.subspan(32, 32));
    return xswiftec(u, t).toBytes();
}

Bytes decode(ByteView encoding64) {
    Bytes out;
    out.reserve(33);
    const bool odd = FieldElement::fromBytes(encoding64.subspan(32, 32)).isOdd();
    out.push_back(odd ? 0x03 : 0x02);
    const Bytes x = decodeX(encoding64);
    out.insert(out.end(), x.begin(), x.end());
    return out;
}

std::optional<Bytes> xswiftecInverse(ByteView u32, ByteView x32, unsigned caseIndex) {
    requireSize(u32, 32, "u");
    requireSize(x32, 32, "x");
    const auto t = inverse(FieldElement::fromBytes(x32), FieldElement::fromBytes(u32), caseIndex & 7);
    if (!t)
        return std::nullopt;
    return t->toBytes();
}

namespace {

// u || t for one case, with t's sign chosen so that its parity is that of y.
std::optional<Bytes> encodeCase(const Bytes& uncompressed, const FieldElement& u, unsigned c) {
    if (u.isZero())
        return std::nullopt;
    auto t = inverse(FieldElement::fromBytes(ByteView(uncompressed).subspan(1, 32)), u, c & 7);
    if (!t)
        return std::nullopt;
    // t and -t decode to the same x; the sign carries the parity of y.
    if (t->isOdd() != ((uncompressed[64] & 1) != 0))
        t = -*t;
    Bytes out = u.toBytes();
    const Bytes tb = t->toBytes();
    out.insert(out.end(), tb.begin(), tb.end());
    return out;
}

} // namespace

std::optional<Bytes> encodeWithU(ByteView publicKey, ByteView u32, unsigned startCase) {
    requireSize(u32, 32, "u");
    const Bytes full = secp256k1::serializePublicKey(publicKey, false);
    const FieldElement u = FieldElement::fromBytes(u32);
    for (unsigned i = 0; i < 8; ++i) {
        if (auto out = encodeCase(full, u, startCase + i))
            return out;
    }
    return std::nullopt;
}

Bytes encode(ByteView publicKey) {
    const Bytes full = secp256k1::serializePublicKey(publicKey, false);
    for (;;) {
        // One random case per u keeps the draw uniform over the encodings; a miss draws a new u.
        const SecureBytes r = secureRandom(33);
        if (auto out = encodeCase(full, FieldElement::fromBytes(ByteView(r.data(), 32)), r[32]))
            return *out;
    }
}

SecureBytes ecdhX(ByteView theirEncoding64, ByteView privateKey) {
    return secp256k1::ecdhSharedX(decode(theirEncoding64), privateKey);
}

} // namespace qvcommon::ellswift
