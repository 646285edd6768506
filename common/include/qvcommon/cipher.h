#pragma once
// Symmetric ciphers: AES (CBC, CTR, GCM) and ChaCha20-Poly1305 from OpenSSL 3; XChaCha20-Poly1305 and
// Salsa20 from libsodium. Every decryption returns its plaintext as SecureBytes. A wrong key size, a
// bad padding or a failed authentication is a CryptoError, and no plaintext is ever returned then.

#include "qvcommon/bytes.h"

#include <span>

namespace qvcommon {

inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kAeadTagSize = 16; // every AEAD here appends a 16-byte tag

// AES-256-CBC with PKCS#7 padding: key 32 bytes, iv 16 bytes. The ciphertext is always a whole number
// of blocks, at least one.
Bytes aes256CbcEncrypt(ByteView key, ByteView iv, ByteView plaintext);
SecureBytes aes256CbcDecrypt(ByteView key, ByteView iv, ByteView ciphertext);

// AES-CTR: key 16 (AES-128) or 32 (AES-256) bytes; iv is the 16-byte initial counter block, counted up
// as one big-endian 128-bit number.
Bytes aesCtrEncrypt(ByteView key, ByteView iv, ByteView plaintext);
SecureBytes aesCtrDecrypt(ByteView key, ByteView iv, ByteView ciphertext);

// AES-GCM: key 16, 24 or 32 bytes; nonce 1 to 128 bytes (12 is the standard size). Encryption returns
// ciphertext || tag; decryption takes the same.
Bytes aesGcmEncrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad = {});
SecureBytes aesGcmDecrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad = {});

// ChaCha20-Poly1305 (RFC 8439): key 32 bytes, nonce 12 bytes; ciphertext || tag.
Bytes chacha20Poly1305Encrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad = {});
SecureBytes chacha20Poly1305Decrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad = {});

// XChaCha20-Poly1305 (IETF variant): key 32 bytes, nonce 24 bytes, safe to pick at random; ciphertext || tag.
Bytes xchacha20Poly1305Encrypt(ByteView key, ByteView nonce, ByteView plaintext, ByteView aad = {});
SecureBytes xchacha20Poly1305Decrypt(ByteView key, ByteView nonce, ByteView sealed, ByteView aad = {});
// The same with the tag kept apart, for formats that lay them out separately: large payloads are sealed
// and opened in place, without the copies that joining them would take. Encryption writes the
// ciphertext (as long as the plaintext) and the 16-byte tag where the caller wants them; a failed
// authentication writes no plaintext.
void xchacha20Poly1305EncryptDetached(ByteView key, ByteView nonce, ByteView plaintext,
                                      std::span<std::uint8_t> ciphertext, std::span<std::uint8_t> tag,
                                      ByteView aad = {});
SecureBytes xchacha20Poly1305DecryptDetached(ByteView key, ByteView nonce, ByteView ciphertext, ByteView tag,
                                             ByteView aad = {});

// Salsa20/20 keystream XOR with a 64-bit block counter starting at zero: key 32 bytes, nonce 8 bytes.
// Unauthenticated; the same call encrypts and decrypts.
SecureBytes salsa20Xor(ByteView key, ByteView nonce, ByteView data);

} // namespace qvcommon
