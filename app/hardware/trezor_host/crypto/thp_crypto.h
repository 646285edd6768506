#pragma once
// The hashing, key-derivation and AES-GCM functions of the THP channel: the Noise protocol name, the
// handshake hash, the Noise HKDF, the AESGCM nonce encoding and the AES-256-GCM wrapper.

#include "qvcommon/bytes.h"

#include <cstdint>

namespace qvtrezor {

// A tag that does not authenticate its ciphertext (or a tag that is not 16 bytes long). Kept apart from
// every other failure so that the channel can answer it with its decryption error.
class AesGcmDecryptionError : public qvcommon::CryptoError {
public:
    using qvcommon::CryptoError::CryptoError;
};

// "Noise_XX_25519_AESGCM_SHA256" padded with zero bytes to 32 bytes; a fresh copy each call.
qvcommon::Bytes getProtocolName();
// SHA-256(protocol name || the device properties bytes exactly as received).
qvcommon::Bytes getHandshakeHash(qvcommon::ByteView devicePropertiesBytes);
// SHA-256(a || b).
qvcommon::Bytes hashOfTwo(qvcommon::ByteView a, qvcommon::ByteView b);
qvcommon::SecureBytes hmacSha256(qvcommon::ByteView key, qvcommon::ByteView data);

struct HkdfOutput {
    qvcommon::SecureBytes first;  // 32 bytes
    qvcommon::SecureBytes second; // 32 bytes
};
// Noise's HKDF: temp = HMAC(chaining key, input key material); first = HMAC(temp, 0x01);
// second = HMAC(temp, first || 0x02).
HkdfOutput hkdf(qvcommon::ByteView chainingKey, qvcommon::ByteView inputKeyMaterial);

// Four zero bytes, then the nonce as a big-endian 64-bit number: 12 bytes.
qvcommon::Bytes getIvFromNonce(std::uint64_t nonce);

// AES-256-GCM with a 12-byte IV and a 16-byte tag; one object per encryption or decryption.
class AesGcm {
public:
    static constexpr std::size_t kTagSize = 16;

    // Key 32 bytes and IV 12 bytes, else a CryptoError.
    AesGcm(qvcommon::ByteView key, qvcommon::ByteView iv, qvcommon::ByteView associatedData = {});

    // The ciphertext, as long as the plaintext; the tag is kept for `finish`.
    qvcommon::Bytes encrypt(qvcommon::ByteView plaintext);
    // The tag of the preceding `encrypt`; fails with "You must call encrypt() before calling finish()".
    qvcommon::Bytes finish() const;
    // The plaintext, or `AesGcmDecryptionError` when the tag does not authenticate.
    qvcommon::SecureBytes decrypt(qvcommon::ByteView ciphertext, qvcommon::ByteView tag) const;

private:
    qvcommon::SecureBytes key_;
    qvcommon::Bytes iv_;
    qvcommon::Bytes associatedData_;
    qvcommon::Bytes tag_;
};

// 32 bytes from the operating system's secure random source.
qvcommon::SecureBytes randomBytes();

} // namespace qvtrezor
