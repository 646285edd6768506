#include "ff1.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace zcash_protocol {

namespace {

struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct CtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn() {
    Bn b(BN_new());
    if (!b)
        throw std::bad_alloc();
    return b;
}

void check(int ok) {
    if (ok != 1)
        throw std::runtime_error("FF1 arithmetic failed");
}

// One AES-256 block encryption under the key set up in the context.
class Aes {
public:
    explicit Aes(std::span<const std::uint8_t, 32> key) : m_ctx(EVP_CIPHER_CTX_new()) {
        if (!m_ctx || EVP_EncryptInit_ex(m_ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr) != 1)
            throw std::runtime_error("AES-256 could not be set up");
        EVP_CIPHER_CTX_set_padding(m_ctx.get(), 0);
    }
    void block(const std::uint8_t* in, std::uint8_t* out) {
        int len = 0;
        if (EVP_EncryptUpdate(m_ctx.get(), out, &len, in, 16) != 1 || len != 16)
            throw std::runtime_error("AES-256 failed");
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, CipherFree> m_ctx;
};

// NUM_radix: the numerals read most significant first.
Bn num(const std::uint32_t* x, std::size_t n, std::uint32_t radix) {
    Bn r = bn();
    BN_zero(r.get());
    for (std::size_t i = 0; i < n; ++i) {
        check(BN_mul_word(r.get(), radix));
        check(BN_add_word(r.get(), x[i]));
    }
    return r;
}

// STR^m_radix: x below radix^m as m numerals, most significant first.
void str(const BIGNUM* x, std::uint32_t radix, std::uint32_t* out, std::size_t m) {
    Bn v(BN_dup(x));
    if (!v)
        throw std::bad_alloc();
    for (std::size_t i = m; i-- > 0;) {
        const BN_ULONG rem = BN_div_word(v.get(), radix);
        if (rem == static_cast<BN_ULONG>(-1))
            throw std::runtime_error("FF1 arithmetic failed");
        out[i] = static_cast<std::uint32_t>(rem);
    }
}

void put_be(std::vector<std::uint8_t>& to, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Numerals ff1(std::span<const std::uint8_t, 32> key, std::uint32_t radix, std::span<const std::uint8_t> tweak,
             const Numerals& x, bool encrypt) {
    if (radix < 2 || radix > 65536)
        throw std::invalid_argument("FF1 radix must be 2 to 65536");
    const std::size_t n = x.size();
    if (n < 2 || n > 0xffffffffu)
        throw std::invalid_argument("FF1 needs at least two numerals");
    for (const auto d : x)
        if (d >= radix)
            throw std::invalid_argument("FF1 numeral not below the radix");
    if (tweak.size() > 0xffffffffu)
        throw std::invalid_argument("FF1 tweak too long");
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    if (!ctx)
        throw std::bad_alloc();
    const std::size_t u = n / 2, v = n - u;
    Bn radix_bn = bn();
    check(BN_set_word(radix_bn.get(), radix));
    Bn pow_u = bn(), pow_v = bn(), nn = bn();
    check(BN_set_word(nn.get(), u));
    check(BN_exp(pow_u.get(), radix_bn.get(), nn.get(), ctx.get()));
    check(BN_set_word(nn.get(), v));
    check(BN_exp(pow_v.get(), radix_bn.get(), nn.get(), ctx.get()));
    {
        Bn domain = bn();
        check(BN_mul(domain.get(), pow_u.get(), pow_v.get(), ctx.get()));
        Bn million = bn();
        check(BN_set_word(million.get(), 1000000));
        if (BN_cmp(domain.get(), million.get()) < 0)
            throw std::invalid_argument("FF1 domain below one million");
    }
    // b: bytes of the larger half's numeric value, ceil(ceil(v * log2(radix)) / 8).
    Bn top = bn();
    check(BN_copy(top.get(), pow_v.get()) != nullptr);
    check(BN_sub_word(top.get(), 1));
    const std::size_t b = (static_cast<std::size_t>(BN_num_bits(top.get())) + 7) / 8;
    const std::size_t d = 4 * ((b + 3) / 4) + 4;

    std::vector<std::uint8_t> p = {1, 2, 1};
    put_be(p, radix, 3);
    p.push_back(10);
    p.push_back(static_cast<std::uint8_t>(u % 256));
    put_be(p, n, 4);
    put_be(p, tweak.size(), 4);

    Aes aes(key);
    // CBC-MAC of P (one block) is the same for every round.
    std::array<std::uint8_t, 16> p_mac{};
    aes.block(p.data(), p_mac.data());

    Numerals a(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(u));
    Numerals bb(x.begin() + static_cast<std::ptrdiff_t>(u), x.end());
    const std::size_t pad = (16 - (tweak.size() + b + 1) % 16) % 16;
    std::vector<std::uint8_t> q(tweak.size() + pad + 1 + b);
    std::copy(tweak.begin(), tweak.end(), q.begin());
    std::vector<std::uint8_t> s((d + 15) / 16 * 16);
    Bn y = bn(), c = bn();

    for (int step = 0; step < 10; ++step) {
        const int i = encrypt ? step : 9 - step;
        // Encryption feeds B to the round function, decryption A.
        const Numerals& fed = encrypt ? bb : a;
        Numerals& changed = encrypt ? a : bb;
        std::fill(q.begin() + static_cast<std::ptrdiff_t>(tweak.size()), q.end(), std::uint8_t{0});
        q[tweak.size() + pad] = static_cast<std::uint8_t>(i);
        const Bn fed_num = num(fed.data(), fed.size(), radix);
        if (BN_num_bytes(fed_num.get()) > static_cast<int>(b))
            throw std::runtime_error("FF1 arithmetic failed");
        check(BN_bn2binpad(fed_num.get(), q.data() + tweak.size() + pad + 1, static_cast<int>(b)) ==
                      static_cast<int>(b)
                  ? 1
                  : 0);
        // R = PRF(P || Q): CBC-MAC continuing from the block of P.
        std::array<std::uint8_t, 16> r = p_mac;
        for (std::size_t off = 0; off < q.size(); off += 16) {
            for (std::size_t k = 0; k < 16; ++k)
                r[k] ^= q[off + k];
            aes.block(r.data(), r.data());
        }
        // S = R || CIPH(R xor [1]) || CIPH(R xor [2]) || ..., its first d bytes.
        std::copy(r.begin(), r.end(), s.begin());
        for (std::size_t j = 1; j * 16 < d; ++j) {
            std::array<std::uint8_t, 16> in = r;
            for (int k = 0; k < 8; ++k)
                in[15 - k] ^= static_cast<std::uint8_t>(j >> (8 * k));
            aes.block(in.data(), s.data() + 16 * j);
        }
        check(BN_bin2bn(s.data(), static_cast<int>(d), y.get()) != nullptr);
        const std::size_t m = (i % 2 == 0) ? u : v;
        const BIGNUM* modulus = (i % 2 == 0) ? pow_u.get() : pow_v.get();
        const Bn changed_num = num(changed.data(), changed.size(), radix);
        if (encrypt)
            check(BN_mod_add(c.get(), changed_num.get(), y.get(), modulus, ctx.get()));
        else
            check(BN_mod_sub(c.get(), changed_num.get(), y.get(), modulus, ctx.get()));
        Numerals next(m);
        str(c.get(), radix, next.data(), m);
        // Encryption: A <- B, B <- C. Decryption: B <- A, A <- C.
        if (encrypt) {
            a = std::move(bb);
            bb = std::move(next);
        } else {
            bb = std::move(a);
            a = std::move(next);
        }
    }
    Numerals out = std::move(a);
    out.insert(out.end(), bb.begin(), bb.end());
    return out;
}

Numerals bits_of(std::span<const std::uint8_t, 11> bytes) {
    Numerals x(88);
    for (std::size_t i = 0; i < 88; ++i)
        x[i] = (bytes[i / 8] >> (i % 8)) & 1;
    return x;
}

std::array<std::uint8_t, 11> bytes_of(const Numerals& bits) {
    std::array<std::uint8_t, 11> out{};
    for (std::size_t i = 0; i < 88; ++i)
        out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (bits[i] << (i % 8)));
    return out;
}

} // namespace

Numerals ff1_aes256_encrypt(std::span<const std::uint8_t, 32> key, std::uint32_t radix,
                            std::span<const std::uint8_t> tweak, const Numerals& x) {
    return ff1(key, radix, tweak, x, true);
}

Numerals ff1_aes256_decrypt(std::span<const std::uint8_t, 32> key, std::uint32_t radix,
                            std::span<const std::uint8_t> tweak, const Numerals& x) {
    return ff1(key, radix, tweak, x, false);
}

Diversifier diversifier_of_index(std::span<const std::uint8_t, 32> dk, const DiversifierIndex& j) {
    return bytes_of(ff1_aes256_encrypt(dk, 2, {}, bits_of(j)));
}

DiversifierIndex index_of_diversifier(std::span<const std::uint8_t, 32> dk, const Diversifier& d) {
    return bytes_of(ff1_aes256_decrypt(dk, 2, {}, bits_of(d)));
}

DiversifierIndex diversifier_index(std::uint64_t j) {
    DiversifierIndex out{};
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(j >> (8 * i));
    return out;
}

std::optional<std::uint64_t> diversifier_index_value(const DiversifierIndex& j) {
    if (j[8] || j[9] || j[10])
        return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | j[i];
    return v;
}

} // namespace zcash_protocol
