#include "qvcommon/detached_aead.h"

#include "sodium_ready.h"

namespace qvcommon {
namespace {

[[noreturn]] void fail(const char* what) {
    throw CryptoError(what);
}

const unsigned char* ptrOrNull(ByteView v) {
    return v.empty() ? nullptr : v.data();
}

// libsodium wants a pointer for the ciphertext even when it is empty.
unsigned char gEmpty = 0;
unsigned char* ptrOrEmpty(std::span<std::uint8_t> v) {
    return v.empty() ? &gEmpty : v.data();
}
const unsigned char* ptrOrEmpty(ByteView v) {
    return v.empty() ? &gEmpty : v.data();
}

void checkKeyAndNonce(ByteView key, ByteView nonce) {
    if (key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        fail("XChaCha20-Poly1305: the key must be 32 bytes");
    if (nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES)
        fail("XChaCha20-Poly1305: the nonce must be 24 bytes");
}

} // namespace

void xchacha20Poly1305EncryptDetached(ByteView key, ByteView nonce, ByteView plaintext,
                                      std::span<std::uint8_t> ciphertext, std::span<std::uint8_t> tag,
                                      ByteView aad) {
    checkKeyAndNonce(key, nonce);
    if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        fail("XChaCha20-Poly1305: message too long");
    if (ciphertext.size() != plaintext.size() || tag.size() != crypto_aead_xchacha20poly1305_ietf_ABYTES)
        fail("XChaCha20-Poly1305: output buffers of the wrong size");
    detail::ensureSodium();
    if (crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
            ptrOrEmpty(ciphertext), tag.data(), nullptr, ptrOrNull(plaintext), plaintext.size(),
            ptrOrNull(aad), aad.size(), nullptr, nonce.data(), key.data()) != 0)
        fail("XChaCha20-Poly1305: encryption failed");
}

SecureBytes xchacha20Poly1305DecryptDetached(ByteView key, ByteView nonce, ByteView ciphertext, ByteView tag,
                                             ByteView aad) {
    checkKeyAndNonce(key, nonce);
    if (tag.size() != crypto_aead_xchacha20poly1305_ietf_ABYTES)
        fail("XChaCha20-Poly1305: the tag must be 16 bytes");
    detail::ensureSodium();
    // libsodium verifies the tag before it writes any plaintext.
    SecureBytes out(ciphertext.size());
    if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
            out.empty() ? nullptr : out.data(), nullptr, ptrOrEmpty(ciphertext), ciphertext.size(),
            tag.data(), ptrOrNull(aad), aad.size(), nonce.data(), key.data()) != 0)
        fail("XChaCha20-Poly1305: authentication failed (wrong key or tampered data)");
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
        ok = ok && crypto_generichash_blake2b_update(&state, ptrOrNull(part), part.size()) == 0;
    ok = ok && crypto_generichash_blake2b_final(&state, out.data(), out.size()) == 0;
    sodium_memzero(&state, sizeof state);
    if (!ok)
        fail("BLAKE2b computation failed");
    return out;
}

} // namespace qvcommon
