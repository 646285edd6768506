#include "qvcommon/cipher.h"

#include "sodium_ready.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "openssl_util.h"
#include <algorithm>

#include <memory>
#include <string>

namespace qvcommon {
namespace {

using detail::ptrOf;
[[noreturn]] void fail(const std::string& what) {
    detail::opensslFail(what);
}

// Fetched once and kept for the life of the process.
const EVP_CIPHER* fetchCipher(const char* name) {
    EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, name, nullptr);
    if (c == nullptr)
        fail(std::string("cipher ") + name + " is not available");
    return c;
}

const EVP_CIPHER* aes256Cbc() {
    static const EVP_CIPHER* c = fetchCipher("AES-256-CBC");
    return c;
}

const EVP_CIPHER* aesCtr(std::size_t keySize) {
    static const EVP_CIPHER* c128 = fetchCipher("AES-128-CTR");
    static const EVP_CIPHER* c256 = fetchCipher("AES-256-CTR");
    if (keySize == 16)
        return c128;
    if (keySize == 32)
        return c256;
    fail("AES-CTR: key must be 16 or 32 bytes");
}

const EVP_CIPHER* aesGcm(std::size_t keySize) {
    static const EVP_CIPHER* c128 = fetchCipher("AES-128-GCM");
    static const EVP_CIPHER* c192 = fetchCipher("AES-192-GCM");
    static const EVP_CIPHER* c256 = fetchCipher("AES-256-GCM");
    switch (keySize) {
    case 16:
        return c128;
    case 24:
        return c192;
    case 32:
        return c256;
    default:
        fail("AES-GCM: key must be 16, 24 or 32 bytes");
    }
}

const EVP_CIPHER* chacha20Poly1305() {
    static const EVP_CIPHER* c = fetchCipher("ChaCha20-Poly1305");
    return c;
}

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// A cipher context ready for data. The IV length is set before the IV itself, which AEAD modes
// with a non-default nonce size need.
CipherCtx start(const char* what, const EVP_CIPHER* cipher, bool encrypt, ByteView key, ByteView iv,
                bool padding, bool aead) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        fail(std::string(what) + ": out of memory");
    if (EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, encrypt ? 1 : 0, nullptr) != 1)
        fail(std::string(what) + ": initialisation failed");
    if (aead) {
        std::size_t ivLen = iv.size();
        OSSL_PARAM params[] = {
            OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_AEAD_IVLEN, &ivLen),
            OSSL_PARAM_construct_end(),
        };
        if (EVP_CIPHER_CTX_set_params(ctx.get(), params) != 1)
            fail(std::string(what) + ": unsupported nonce length");
    }
    if (EVP_CipherInit_ex2(ctx.get(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
        fail(std::string(what) + ": initialisation failed");
    if (EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0) != 1)
        fail(std::string(what) + ": initialisation failed");
    return ctx;
}

// Feeds the input in pieces that fit OpenSSL's int lengths; returns the bytes written.
std::size_t update(const char* what, EVP_CIPHER_CTX* ctx, std::uint8_t* out, ByteView in) {
    constexpr std::size_t kChunk = std::size_t{1} << 30; // a multiple of every block size
    std::size_t written = 0;
    for (std::size_t off = 0; off < in.size(); off += kChunk) {
        const std::size_t n = std::min(kChunk, in.size() - off);
        int len = 0;
        if (EVP_CipherUpdate(ctx, out + written, &len, in.data() + off, static_cast<int>(n)) != 1)
            fail(std::string(what) + ": processing failed");
        written += static_cast<std::size_t>(len);
    }
    return written;
}

void addAad(const char* what, EVP_CIPHER_CTX* ctx, ByteView aad) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    for (std::size_t off = 0; off < aad.size(); off += kChunk) {
        const std::size_t n = std::min(kChunk, aad.size() - off);
        int len = 0;
        if (EVP_CipherUpdate(ctx, nullptr, &len, aad.data() + off, static_cast<int>(n)) != 1)
            fail(std::string(what) + ": associated data rejected");
    }
}

template <class Out>
Out runStream(const char* what, const EVP_CIPHER* cipher, bool encrypt, ByteView key, ByteView iv,
              ByteView in, bool padding) {
    CipherCtx ctx = start(what, cipher, encrypt, key, iv, padding, false);
    Out out(in.size() + kAesBlockSize);
    std::size_t n = update(what, ctx.get(), out.data(), in);
    int len = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &len) != 1)
        fail(std::string(what) +
             (encrypt ? ": encryption failed" : ": wrong key or corrupted data (bad padding)"));
    n += static_cast<std::size_t>(len);
    out.resize(n);
    return out;
}

Bytes aeadSeal(const char* what, const EVP_CIPHER* cipher, ByteView key, ByteView nonce, ByteView plaintext,
               ByteView aad) {
    CipherCtx ctx = start(what, cipher, true, key, nonce, false, true);
    addAad(what, ctx.get(), aad);
    Bytes out(plaintext.size() + kAeadTagSize + kAesBlockSize);
    std::size_t n = update(what, ctx.get(), out.data(), plaintext);
    int len = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &len) != 1)
        fail(std::string(what) + ": encryption failed");
    n += static_cast<std::size_t>(len);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, out.data() + n, kAeadTagSize),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_CIPHER_CTX_get_params(ctx.get(), params) != 1)
        fail(std::string(what) + ": could not read the tag");
    out.resize(n + kAeadTagSize);
    return out;
}

SecureBytes aeadOpen(const char* what, const EVP_CIPHER* cipher, ByteView key, ByteView nonce,
                     ByteView sealed, ByteView aad) {
    if (sealed.size() < kAeadTagSize)
        fail(std::string(what) + ": ciphertext shorter than its tag");
    const ByteView body = sealed.first(sealed.size() - kAeadTagSize);
    const ByteView tag = sealed.last(kAeadTagSize);
    CipherCtx ctx = start(what, cipher, false, key, nonce, false, true);
    addAad(what, ctx.get(), aad);
    SecureBytes out(body.size() + kAesBlockSize);
    std::size_t n = update(what, ctx.get(), out.data(), body);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, const_cast<std::uint8_t*>(tag.data()),
                                          tag.size()),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_CIPHER_CTX_set_params(ctx.get(), params) != 1)
        fail(std::string(what) + ": could not set the tag");
    int len = 0;
    // On a bad tag the unauthenticated plaintext in `out` is wiped when it goes out of scope.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &len) != 1)
        fail(std::string(what) + ": authentication failed (wrong key or tampered data)");
    n += static_cast<std::size_t>(len);
    out.resize(n);
    return out;
}

void checkSizes(const char* what, ByteView key, std::size_t keySize, ByteView iv, std::size_t ivSize,
                const char* ivName) {
    if (key.size() != keySize)
        fail(std::string(what) + ": key must be " + std::to_string(keySize) + " bytes");
    if (iv.size() != ivSize)
        fail(std::string(what) + ": " + ivName + " must be " + std::to_string(ivSize) + " bytes");
}

void checkGcmNonce(ByteView nonce) {
    if (nonce.empty() || nonce.size() > 128)
        fail("AES-GCM: nonce must be 1 to 128 bytes");
}

void checkXChaChaSizes(ByteView key, ByteView nonce) {
    checkSizes("XChaCha20-Poly1305", key, crypto_aead_xchacha20poly1305_ietf_KEYBYTES, nonce,
               crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, "nonce");
}

// libsodium wants a pointer for the ciphertext even when it is empty.
std::uint8_t* writablePtrOf(std::span<std::uint8_t> out) {
    static std::uint8_t empty = 0;
    return out.empty() ? &empty : out.data();
}

} // namespace

Bytes aes256CbcEncrypt(ByteView key, ByteView iv, ByteView plaintext) {
    checkSizes("AES-256-CBC", key, 32, iv, kAesBlockSize, "IV");
    return runStream<Bytes>("AES-256-CBC", aes256Cbc(), true, key, iv, plaintext, true);
}

SecureBytes aes256CbcDecrypt(ByteView key, ByteView iv, ByteView ciphertext) {
    checkSizes("AES-256-CBC", key, 32, iv, kAesBlockSize, "IV");
    if (ciphertext.empty() || ciphertext.size() % kAesBlockSize != 0)
        fail("AES-256-CBC: ciphertext must be a positive multiple of 16 bytes");
    return runStream<SecureBytes>("AES-256-CBC", aes256Cbc(), false, key, iv, ciphertext, true);
}

Bytes aesCtrEncrypt(ByteView key, ByteView iv, ByteView plaintext) {
    const EVP_CIPHER* cipher = aesCtr(key.size());
    checkSizes("AES-CTR", key, key.size(), iv, kAesBlockSize, "IV");
    return runStream<Bytes>("AES-CTR", cipher, true, key, iv, plaintext, false);
}

SecureBytes aesCtrDecrypt(ByteView key, ByteView iv, ByteView ciphertext) {
    const EVP_CIPHER* cipher = aesCtr(key.size());
    checkSizes("AES-CTR", key, key.size(), iv, kAesBlockSize, "IV");
    return runStream<SecureBytes>("AES-CTR", cipher, false, key, iv, ciphertext, false);
}

Bytes aesGcmEncrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad) {
    const EVP_CIPHER* cipher = aesGcm(key.size());
    checkGcmNonce(nonce);
    return aeadSeal("AES-GCM", cipher, key, nonce, plaintext, aad);
}

SecureBytes aesGcmDecrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad) {
    const EVP_CIPHER* cipher = aesGcm(key.size());
    checkGcmNonce(nonce);
    return aeadOpen("AES-GCM", cipher, key, nonce, sealed, aad);
}

Bytes chacha20Poly1305Encrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad) {
    checkSizes("ChaCha20-Poly1305", key, 32, nonce, 12, "nonce");
    return aeadSeal("ChaCha20-Poly1305", chacha20Poly1305(), key, nonce, plaintext, aad);
}

SecureBytes chacha20Poly1305Decrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad) {
    checkSizes("ChaCha20-Poly1305", key, 32, nonce, 12, "nonce");
    return aeadOpen("ChaCha20-Poly1305", chacha20Poly1305(), key, nonce, sealed, aad);
}

Bytes xchacha20Poly1305Encrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad) {
    checkXChaChaSizes(key, nonce);
    if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        fail("XChaCha20-Poly1305: message too long");
    detail::ensureSodium();
    Bytes out(plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned long long len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &len, ptrOf(plaintext), plaintext.size(),
                                                   ptrOf(aad), aad.size(), nullptr, nonce.data(),
                                                   key.data()) != 0)
        fail("XChaCha20-Poly1305: encryption failed");
    out.resize(static_cast<std::size_t>(len));
    return out;
}

SecureBytes xchacha20Poly1305Decrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad) {
    checkXChaChaSizes(key, nonce);
    if (sealed.size() < crypto_aead_xchacha20poly1305_ietf_ABYTES)
        fail("XChaCha20-Poly1305: ciphertext shorter than its tag");
    detail::ensureSodium();
    // libsodium verifies the tag before it writes any plaintext.
    SecureBytes out(sealed.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES);
    unsigned long long len = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.empty() ? nullptr : out.data(), &len, nullptr,
                                                   sealed.data(), sealed.size(), ptrOf(aad), aad.size(),
                                                   nonce.data(), key.data()) != 0)
        fail("XChaCha20-Poly1305: authentication failed (wrong key or tampered data)");
    out.resize(static_cast<std::size_t>(len));
    return out;
}

void xchacha20Poly1305EncryptDetached(ByteView key, ByteView nonce, ByteView plaintext,
                                      std::span<std::uint8_t> ciphertext, std::span<std::uint8_t> tag,
                                      ByteView aad) {
    checkXChaChaSizes(key, nonce);
    if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        fail("XChaCha20-Poly1305: message too long");
    if (ciphertext.size() != plaintext.size() || tag.size() != crypto_aead_xchacha20poly1305_ietf_ABYTES)
        fail("XChaCha20-Poly1305: output buffers of the wrong size");
    detail::ensureSodium();
    if (crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
            writablePtrOf(ciphertext), tag.data(), nullptr, ptrOf(plaintext), plaintext.size(), ptrOf(aad),
            aad.size(), nullptr, nonce.data(), key.data()) != 0)
        fail("XChaCha20-Poly1305: encryption failed");
}

SecureBytes xchacha20Poly1305DecryptDetached(ByteView key, ByteView nonce, ByteView ciphertext, ByteView tag,
                                             ByteView aad) {
    checkXChaChaSizes(key, nonce);
    if (tag.size() != crypto_aead_xchacha20poly1305_ietf_ABYTES)
        fail("XChaCha20-Poly1305: the tag must be 16 bytes");
    detail::ensureSodium();
    // libsodium verifies the tag before it writes any plaintext.
    SecureBytes out(ciphertext.size());
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
            out.empty() ? nullptr : out.data(), nullptr, ptrOf(ciphertext), ciphertext.size(), tag.data(),
            ptrOf(aad), aad.size(), nonce.data(), key.data()) != 0)
        fail("XChaCha20-Poly1305: authentication failed (wrong key or tampered data)");
    return out;
}

SecureBytes salsa20Xor(ByteView key, ByteView nonce, ByteView data) {
    checkSizes("Salsa20", key, crypto_stream_salsa20_KEYBYTES, nonce, crypto_stream_salsa20_NONCEBYTES,
               "nonce");
    detail::ensureSodium();
    SecureBytes out(data.size());
    if (!data.empty() &&
        crypto_stream_salsa20_xor(out.data(), data.data(), data.size(), nonce.data(), key.data()) != 0)
        fail("Salsa20: processing failed");
    return out;
}

} // namespace qvcommon
