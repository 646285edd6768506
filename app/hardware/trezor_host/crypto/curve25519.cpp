#include "hardware/trezor_host/crypto/curve25519.h"

#include <string>
#include <utility>

namespace qvtrezor {

namespace {

constexpr std::size_t kSize = 32;

[[noreturn]] void fail(const std::string& what)
{
    throw qvcommon::CryptoError("Curve25519: " + what);
}

BigInt newBigInt()
{
    BigInt n(BN_secure_new());
    if (!n)
        fail("out of memory");
    return n;
}

BigInt fromWord(BN_ULONG word)
{
    auto n = newBigInt();
    if (!BN_set_word(n.get(), word))
        fail("out of memory");
    return n;
}

struct ContextDeleter {
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
using Context = std::unique_ptr<BN_CTX, ContextDeleter>;

Context newContext()
{
    // Temporaries come from the secure heap where there is one and are wiped when the context goes away.
    Context context(BN_CTX_secure_new());
    if (!context)
        fail("out of memory");
    return context;
}

// Arithmetic modulo p; every result is a fresh, fully reduced number.
class Field {
public:
    explicit Field(const Curve25519Constants& constants) : c_(constants), context_(newContext()) {}

    const Curve25519Constants& constants() const { return c_; }

    BigInt add(const BIGNUM* a, const BIGNUM* b) { return apply(BN_mod_add(r(), a, b, p(), ctx())); }
    BigInt sub(const BIGNUM* a, const BIGNUM* b) { return apply(BN_mod_sub(r(), a, b, p(), ctx())); }
    BigInt mul(const BIGNUM* a, const BIGNUM* b) { return apply(BN_mod_mul(r(), a, b, p(), ctx())); }
    BigInt sqr(const BIGNUM* a) { return apply(BN_mod_sqr(r(), a, p(), ctx())); }
    BigInt reduce(const BIGNUM* a) { return apply(BN_nnmod(r(), a, p(), ctx())); }
    BigInt neg(const BIGNUM* a) { return sub(fromWord(0).get(), a); }
    // a / b as a · b^(p-2); b = 0 gives 0, as the ladder's point at infinity needs.
    BigInt div(const BIGNUM* a, const BIGNUM* b)
    {
        auto exponent = newBigInt();
        if (!BN_copy(exponent.get(), p()) || !BN_sub_word(exponent.get(), 2))
            fail("arithmetic failed");
        return mul(a, pow(b, exponent.get(), p()).get());
    }
    static bool equal(const BIGNUM* a, const BIGNUM* b) { return BN_cmp(a, b) == 0; }

private:
    BIGNUM* r()
    {
        pending_ = newBigInt();
        return pending_.get();
    }
    BigInt apply(int ok)
    {
        if (!ok)
            fail("arithmetic failed");
        return std::move(pending_);
    }
    const BIGNUM* p() const { return c_.p.get(); }
    BN_CTX* ctx() { return context_.get(); }

    const Curve25519Constants& c_;
    Context context_;
    BigInt pending_;
};

LadderValues ladderStep(Field& f, const BIGNUM* x1, const BIGNUM* x2, const BIGNUM* z2, const BIGNUM* x3,
                        const BIGNUM* z3)
{
    const auto a = f.add(x2, z2);
    const auto aa = f.sqr(a.get());
    const auto b = f.sub(x2, z2);
    const auto bb = f.sqr(b.get());
    const auto e = f.sub(aa.get(), bb.get());
    const auto c = f.add(x3, z3);
    const auto d = f.sub(x3, z3);
    const auto da = f.mul(d.get(), a.get());
    const auto cb = f.mul(c.get(), b.get());
    LadderValues out;
    out.x3 = f.sqr(f.add(da.get(), cb.get()).get());
    out.z3 = f.mul(x1, f.sqr(f.sub(da.get(), cb.get()).get()).get());
    out.x2 = f.mul(aa.get(), bb.get());
    out.z2 = f.mul(e.get(), f.add(bb.get(), f.mul(f.constants().a24.get(), e.get()).get()).get());
    return out;
}

qvcommon::SecureBytes copyOf32(qvcommon::ByteView bytes, const char* lengthError)
{
    if (bytes.size() != kSize)
        throw qvcommon::CryptoError(lengthError);
    return qvcommon::SecureBytes(bytes.begin(), bytes.end());
}

void clamp(qvcommon::SecureBytes& scalar)
{
    scalar[0] &= 0xF8;
    scalar[31] &= 0x7F;
    scalar[31] |= 0x40;
}

} // namespace

const Curve25519Constants& getConstants()
{
    static const Curve25519Constants constants = [] {
        Curve25519Constants c;
        c.p = newBigInt();
        if (!BN_set_bit(c.p.get(), 255) || !BN_sub_word(c.p.get(), 19))
            fail("arithmetic failed");
        c.a = fromWord(486662);
        BIGNUM* root = nullptr;
        if (!BN_dec2bn(&root, "19681161376707505956807079304988542015446066515923890162744021073123829784752"))
            fail("arithmetic failed");
        c.sqrtMinusOne.reset(root);
        c.pMinus5Over8 = newBigInt();
        if (!BN_copy(c.pMinus5Over8.get(), c.p.get()) || !BN_sub_word(c.pMinus5Over8.get(), 5)
            || !BN_rshift(c.pMinus5Over8.get(), c.pMinus5Over8.get(), 3))
            fail("arithmetic failed");
        c.a24 = fromWord(121666);
        return c;
    }();
    return constants;
}

BigInt littleEndianBytesToBigInt(qvcommon::ByteView bytes)
{
    auto n = newBigInt();
    if (!BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), n.get()))
        fail("could not read a number");
    return n;
}

qvcommon::SecureBytes bigintToLittleEndianBytes(const BIGNUM* n)
{
    Field f(getConstants());
    const auto reduced = f.reduce(n);
    qvcommon::SecureBytes out(kSize);
    if (BN_bn2lebinpad(reduced.get(), out.data(), static_cast<int>(out.size())) != static_cast<int>(kSize))
        fail("could not write a number");
    return out;
}

BigInt decodeScalar(qvcommon::ByteView scalar)
{
    auto copy = copyOf32(scalar, "Invalid length of scalar");
    clamp(copy);
    return littleEndianBytesToBigInt(copy);
}

BigInt decodeCoordinate(qvcommon::ByteView uCoordinate)
{
    auto copy = copyOf32(uCoordinate, "Invalid length of u-coordinate");
    copy[31] &= 0x7F;
    return littleEndianBytesToBigInt(copy);
}

BigInt pow(const BIGNUM* base, const BIGNUM* exponent, const BIGNUM* modulus)
{
    if (BN_is_negative(exponent))
        fail("negative exponent");
    auto context = newContext();
    auto result = fromWord(1);
    auto square = newBigInt();
    if (!BN_nnmod(square.get(), base, modulus, context.get()))
        fail("arithmetic failed");
    const int bits = BN_num_bits(exponent);
    for (int i = 0; i < bits; ++i) {
        if (BN_is_bit_set(exponent, i) && !BN_mod_mul(result.get(), result.get(), square.get(), modulus, context.get()))
            fail("arithmetic failed");
        if (!BN_mod_sqr(square.get(), square.get(), modulus, context.get()))
            fail("arithmetic failed");
    }
    return result;
}

LadderValues ladderOperation(const Curve25519Constants& constants, const BIGNUM* x1, const BIGNUM* x2,
                             const BIGNUM* z2, const BIGNUM* x3, const BIGNUM* z3)
{
    Field f(constants);
    return ladderStep(f, x1, x2, z2, x3, z3);
}

qvcommon::SecureBytes curve25519(qvcommon::ByteView scalar, qvcommon::ByteView uCoordinate)
{
    Field f(getConstants());
    const auto k = decodeScalar(scalar);
    const auto x1 = f.reduce(decodeCoordinate(uCoordinate).get());
    auto x2 = fromWord(1), z2 = fromWord(0);
    auto x3 = f.reduce(x1.get()), z3 = fromWord(1);
    bool swap = false;
    for (int t = 255; t >= 0; --t) {
        const bool bit = BN_is_bit_set(k.get(), t);
        if (swap != bit) {
            std::swap(x2, x3);
            std::swap(z2, z3);
        }
        swap = bit;
        auto next = ladderStep(f, x1.get(), x2.get(), z2.get(), x3.get(), z3.get());
        x2 = std::move(next.x2);
        z2 = std::move(next.z2);
        x3 = std::move(next.x3);
        z3 = std::move(next.z3);
    }
    if (swap) {
        std::swap(x2, x3);
        std::swap(z2, z3);
    }
    return bigintToLittleEndianBytes(f.div(x2.get(), z2.get()).get());
}

KeyPair getCurve25519KeyPair(qvcommon::ByteView seed)
{
    KeyPair pair;
    pair.privateKey = copyOf32(seed, "Invalid length of scalar");
    clamp(pair.privateKey);
    std::uint8_t basePoint[kSize] = {9};
    const auto publicKey = curve25519(pair.privateKey, basePoint);
    pair.publicKey.assign(publicKey.begin(), publicKey.end());
    return pair;
}

qvcommon::SecureBytes elligator2(qvcommon::ByteView input)
{
    Field f(getConstants());
    const auto& c = f.constants();
    const auto u = f.reduce(decodeCoordinate(input).get());
    const auto one = fromWord(1);

    const auto tv1 = f.mul(fromWord(2).get(), f.sqr(u.get()).get()); // 2u^2
    const auto xd = f.add(tv1.get(), one.get());                      // never 0: -1/2 is not a square
    const auto x1n = f.neg(c.a.get());
    auto tv2 = f.sqr(xd.get());
    const auto gxd = f.mul(tv2.get(), xd.get());
    // gx1 = x1n^3 + A x1n^2 xd + x1n xd^2
    const auto gx1 = f.mul(f.add(f.mul(f.mul(c.a.get(), tv1.get()).get(), x1n.get()).get(), tv2.get()).get(), x1n.get());

    auto tv3 = f.sqr(gxd.get());
    tv2 = f.sqr(tv3.get());
    tv3 = f.mul(f.mul(tv3.get(), gxd.get()).get(), gx1.get());
    tv2 = f.mul(tv2.get(), tv3.get());
    const auto y11 = f.mul(pow(tv2.get(), c.pMinus5Over8.get(), c.p.get()).get(), tv3.get());
    const auto y12 = f.mul(y11.get(), c.sqrtMinusOne.get());

    const auto isRootOfGx1 = [&](const BIGNUM* y) {
        return Field::equal(f.mul(f.sqr(y).get(), gxd.get()).get(), gx1.get());
    };
    const BIGNUM* y1 = isRootOfGx1(y11.get()) ? y11.get() : y12.get();
    const auto x2n = f.mul(x1n.get(), tv1.get());
    const BIGNUM* xn = isRootOfGx1(y1) ? x1n.get() : x2n.get();
    return bigintToLittleEndianBytes(f.div(xn, xd.get()).get());
}

} // namespace qvtrezor
