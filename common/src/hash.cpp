#include "qvcommon/hash.h"

#include "sodium_ready.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include "openssl_util.h"

#include <memory>
#include <string>

namespace qvcommon {
namespace {

using detail::ptrOf;
[[noreturn]] void fail(const std::string& what) {
    detail::opensslFail(what);
}

// Fetched algorithms are kept for the life of the process: fetching is costly and these are
// used on hot paths (address derivation, signing).
const EVP_MD* fetchDigest(const char* name) {
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr)
        fail(std::string("digest ") + name + " is not available");
    return md;
}

const EVP_MD* sha256Md() {
    static const EVP_MD* md = fetchDigest("SHA2-256");
    return md;
}
const EVP_MD* sha512Md() {
    static const EVP_MD* md = fetchDigest("SHA2-512");
    return md;
}
const EVP_MD* sha3Md() {
    static const EVP_MD* md = fetchDigest("SHA3-256");
    return md;
}
const EVP_MD* ripemd160Md() {
    static const EVP_MD* md = [] {
        EVP_MD* m = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
        if (m == nullptr) {
            // OpenSSL 3.0 before 3.0.7 kept RIPEMD-160 only in the legacy provider. The failed
            // fetch above has already activated the default provider, so loading legacy now
            // adds to it rather than replacing it.
            ERR_clear_error();
            if (OSSL_PROVIDER_load(nullptr, "legacy") != nullptr)
                m = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
        }
        if (m == nullptr)
            fail("digest RIPEMD-160 is not available");
        return m;
    }();
    return md;
}

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

template <std::size_t N> std::array<std::uint8_t, N> digest(const EVP_MD* md, ByteView data) {
    std::array<std::uint8_t, N> out{};
    unsigned int len = 0;
    if (EVP_Digest(ptrOf(data), data.size(), out.data(), &len, md, nullptr) != 1 || len != N)
        fail("digest computation failed");
    return out;
}

struct MacCtxDeleter {
    void operator()(EVP_MAC_CTX* c) const noexcept { EVP_MAC_CTX_free(c); }
};

EVP_MAC* hmacAlgorithm() {
    static EVP_MAC* mac = [] {
        EVP_MAC* m = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        if (m == nullptr)
            fail("HMAC is not available");
        return m;
    }();
    return mac;
}

template <std::size_t N>
std::array<std::uint8_t, N> hmac(const char* digestName, ByteView key, ByteView data) {
    std::unique_ptr<EVP_MAC_CTX, MacCtxDeleter> ctx(EVP_MAC_CTX_new(hmacAlgorithm()));
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(digestName), 0),
        OSSL_PARAM_construct_end(),
    };
    std::array<std::uint8_t, N> out{};
    std::size_t len = 0;
    // A non-null key pointer: an empty key is valid HMAC input, a null one means "no key".
    if (!ctx || EVP_MAC_init(ctx.get(), ptrOf(key), key.size(), params) != 1 ||
        EVP_MAC_update(ctx.get(), ptrOf(data), data.size()) != 1 ||
        EVP_MAC_final(ctx.get(), out.data(), &len, out.size()) != 1 || len != N)
        fail("HMAC computation failed");
    return out;
}

struct KdfDeleter {
    void operator()(EVP_KDF* k) const noexcept { EVP_KDF_free(k); }
};
struct KdfCtxDeleter {
    void operator()(EVP_KDF_CTX* c) const noexcept { EVP_KDF_CTX_free(c); }
};

SecureBytes deriveKdf(const char* name, const OSSL_PARAM* params, std::size_t outLen) {
    if (outLen == 0)
        fail(std::string(name) + ": output length must be positive");
    std::unique_ptr<EVP_KDF, KdfDeleter> kdf(EVP_KDF_fetch(nullptr, name, nullptr));
    if (!kdf)
        fail(std::string("key derivation ") + name + " is not available");
    std::unique_ptr<EVP_KDF_CTX, KdfCtxDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        fail(std::string(name) + ": out of memory");
    SecureBytes out(outLen);
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
        fail(std::string(name) + ": derivation failed (parameters rejected)");
    return out;
}

OSSL_PARAM octets(const char* key, ByteView b) {
    return OSSL_PARAM_construct_octet_string(key, const_cast<std::uint8_t*>(ptrOf(b)), b.size());
}

SecureBytes pbkdf2(const char* digestName, ByteView password, ByteView salt, std::uint32_t iterations,
                   std::size_t outLen) {
    if (iterations == 0)
        fail("PBKDF2: iteration count must be at least 1");
    std::uint64_t iter = iterations;
    // pkcs5 = 1: standards such as BIP-39 use short salts that the SP 800-132 checks would refuse.
    int pkcs5 = 1;
    OSSL_PARAM params[] = {
        octets(OSSL_KDF_PARAM_PASSWORD, password),
        octets(OSSL_KDF_PARAM_SALT, salt),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iter),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(digestName), 0),
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
        OSSL_PARAM_construct_end(),
    };
    return deriveKdf("PBKDF2", params, outLen);
}

} // namespace

Hash256 sha256(ByteView data) {
    return digest<32>(sha256Md(), data);
}

Hash256 doubleSha256(ByteView data) {
    const Hash256 first = sha256(data);
    return sha256(first);
}

Hash512 sha512(ByteView data) {
    return digest<64>(sha512Md(), data);
}

Sha512Stream::Sha512Stream() : m_ctx(EVP_MD_CTX_new()) {
    if (!m_ctx || EVP_DigestInit_ex2(static_cast<EVP_MD_CTX*>(m_ctx), sha512Md(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_ctx));
        fail("SHA-512 init");
    }
}

Sha512Stream::~Sha512Stream() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_ctx));
}

void Sha512Stream::update(ByteView data) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_ctx), data.data(), data.size()) != 1)
        fail("SHA-512 update");
}

Hash512 Sha512Stream::finish() {
    Hash512 out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_ctx), out.data(), &len) != 1 || len != out.size())
        fail("SHA-512 final");
    return out;
}

Hash160 ripemd160(ByteView data) {
    return digest<20>(ripemd160Md(), data);
}

Hash160 hash160(ByteView data) {
    const Hash256 inner = sha256(data);
    return ripemd160(inner);
}

Hash256 sha3_256(ByteView data) {
    return digest<32>(sha3Md(), data);
}

Hash256 taggedHash(std::string_view tag, ByteView data) {
    const Hash256 tagHash = sha256(view(tag));
    MdCtx ctx(EVP_MD_CTX_new());
    Hash256 out{};
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex2(ctx.get(), sha256Md(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), tagHash.data(), tagHash.size()) != 1 ||
        EVP_DigestUpdate(ctx.get(), tagHash.data(), tagHash.size()) != 1 ||
        EVP_DigestUpdate(ctx.get(), ptrOf(data), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size())
        fail("tagged hash computation failed");
    return out;
}

Hash256 hmacSha256(ByteView key, ByteView data) {
    return hmac<32>("SHA2-256", key, data);
}

Hash512 hmacSha512(ByteView key, ByteView data) {
    return hmac<64>("SHA2-512", key, data);
}

SecureBytes pbkdf2HmacSha512(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t outLen) {
    return pbkdf2("SHA2-512", password, salt, iterations, outLen);
}

SecureBytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t outLen) {
    return pbkdf2("SHA2-256", password, salt, iterations, outLen);
}

SecureBytes scrypt(ByteView password, ByteView salt, std::uint64_t n, std::uint32_t r, std::uint32_t p,
                   std::size_t outLen) {
    if (n < 2 || (n & (n - 1)) != 0)
        fail("scrypt: N must be a power of two greater than 1");
    if (r == 0 || p == 0)
        fail("scrypt: r and p must be positive");
    // OpenSSL refuses to allocate more than maxmem, which defaults to 32 MiB; allow what these
    // parameters really need (the V array of 128*r*(N+2) bytes plus p blocks of 128*r bytes).
    const unsigned __int128 need =
        static_cast<unsigned __int128>(128) * r * (static_cast<unsigned __int128>(n) + 2 + p);
    if (need > (static_cast<unsigned __int128>(1) << 40))
        fail("scrypt: parameters need more than 1 TiB of memory");
    std::uint64_t maxmem = static_cast<std::uint64_t>(need) + 4096;
    std::uint64_t nn = n;
    std::uint32_t rr = r;
    std::uint32_t pp = p;
    OSSL_PARAM params[] = {
        octets(OSSL_KDF_PARAM_PASSWORD, password),
        octets(OSSL_KDF_PARAM_SALT, salt),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_N, &nn),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_R, &rr),
        OSSL_PARAM_construct_uint32(OSSL_KDF_PARAM_SCRYPT_P, &pp),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_SCRYPT_MAXMEM, &maxmem),
        OSSL_PARAM_construct_end(),
    };
    return deriveKdf("SCRYPT", params, outLen);
}

namespace {

// mode: "EXTRACT_AND_EXPAND", "EXTRACT_ONLY" or "EXPAND_ONLY"; key is the IKM, or the PRK when expanding.
SecureBytes hkdfSha256Mode(const char* mode, ByteView key, ByteView salt, ByteView info, std::size_t outLen) {
    if (outLen > 255 * 32)
        fail("HKDF-SHA256: output longer than 8160 bytes");
    OSSL_PARAM params[7];
    std::size_t i = 0;
    params[i++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA2-256"), 0);
    params[i++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_MODE, const_cast<char*>(mode), 0);
    params[i++] = octets(OSSL_KDF_PARAM_KEY, key);
    // An absent salt is a string of zeros (RFC 5869 section 2.2), which OpenSSL applies itself.
    if (!salt.empty())
        params[i++] = octets(OSSL_KDF_PARAM_SALT, salt);
    if (!info.empty())
        params[i++] = octets(OSSL_KDF_PARAM_INFO, info);
    params[i] = OSSL_PARAM_construct_end();
    return deriveKdf("HKDF", params, outLen);
}

} // namespace

SecureBytes hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t outLen) {
    return hkdfSha256Mode("EXTRACT_AND_EXPAND", ikm, salt, info, outLen);
}

SecureBytes hkdfSha256Extract(ByteView salt, ByteView ikm) {
    return hkdfSha256Mode("EXTRACT_ONLY", ikm, salt, {}, 32);
}

SecureBytes hkdfSha256Expand(ByteView prk, ByteView info, std::size_t outLen) {
    return hkdfSha256Mode("EXPAND_ONLY", prk, {}, info, outLen);
}

Bytes blake2b(ByteView data, std::size_t outLen, ByteView key, ByteView salt, ByteView personal) {
    if (outLen < crypto_generichash_blake2b_BYTES_MIN || outLen > crypto_generichash_blake2b_BYTES_MAX)
        fail("BLAKE2b: output length must be between 16 and 64 bytes");
    if (key.size() > crypto_generichash_blake2b_KEYBYTES_MAX)
        fail("BLAKE2b: key longer than 64 bytes");
    if (!salt.empty() && salt.size() != crypto_generichash_blake2b_SALTBYTES)
        fail("BLAKE2b: salt must be exactly 16 bytes");
    if (!personal.empty() && personal.size() != crypto_generichash_blake2b_PERSONALBYTES)
        fail("BLAKE2b: personalisation must be exactly 16 bytes");
    detail::ensureSodium();
    Bytes out(outLen);
    if (crypto_generichash_blake2b_salt_personal(
            out.data(), out.size(), ptrOf(data), data.size(), key.empty() ? nullptr : key.data(), key.size(),
            salt.empty() ? nullptr : salt.data(), personal.empty() ? nullptr : personal.data()) != 0)
        fail("BLAKE2b computation failed");
    return out;
}

Bytes blake2bOfParts(std::initializer_list<ByteView> parts, std::size_t outLen) {
    if (outLen < crypto_generichash_blake2b_BYTES_MIN || outLen > crypto_generichash_blake2b_BYTES_MAX)
        fail("BLAKE2b: output length must be between 16 and 64 bytes");
    detail::ensureSodium();
    crypto_generichash_blake2b_state state;
    Bytes out(outLen);
    bool ok = crypto_generichash_blake2b_init(&state, nullptr, 0, outLen) == 0;
    for (ByteView part : parts)
        ok = ok && crypto_generichash_blake2b_update(&state, ptrOf(part), part.size()) == 0;
    ok = ok && crypto_generichash_blake2b_final(&state, out.data(), out.size()) == 0;
    sodium_memzero(&state, sizeof state);
    if (!ok)
        fail("BLAKE2b computation failed");
    return out;
}

} // namespace qvcommon
