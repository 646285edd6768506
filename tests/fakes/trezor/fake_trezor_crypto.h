#pragma once
// The device's cryptography for the fake Trezor: X25519 and the CPace generator on libsodium,
// SHA-256/512, HMAC and AES-256-GCM on OpenSSL. None of the host's arithmetic is used.

#include "fake_trezor_wire.h"

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace qvfaketrezor {

class FakeCryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Bytes randomBytes(std::size_t size);
Bytes sha256(std::initializer_list<ByteView> parts);
Bytes sha512(std::initializer_list<ByteView> parts);
Bytes hmacSha256(ByteView key, ByteView data);
// Noise's HKDF with two outputs.
std::pair<Bytes, Bytes> hkdf(ByteView chainingKey, ByteView inputKeyMaterial);
// Four zero bytes, then the nonce big-endian.
Bytes ivFromNonce(std::uint64_t nonce);
// Ciphertext followed by the 16-byte tag.
Bytes aesGcmSeal(ByteView key, ByteView iv, ByteView associatedData, ByteView plaintext);
// Nothing when the tag does not authenticate (or the input is shorter than a tag).
std::optional<Bytes> aesGcmOpen(ByteView key, ByteView iv, ByteView associatedData, ByteView sealed);

// X25519 of the (clamped) scalar and a u-coordinate; an all-zero result fails.
Bytes x25519(ByteView scalar, ByteView u);
Bytes x25519Base(ByteView scalar);

struct CpaceKeys {
    Bytes privateKey; // a clamped scalar
    Bytes publicKey;  // X25519(privateKey, generator)
};
// The device's CPace share for a code and the handshake hash. The generator is the Elligator 2 image
// of the first 32 bytes of the SHA-512 of the CPace input; libsodium offers that map only through its
// Edwards form (with the cofactor cleared), so the share is (scalar / 8) times 8·generator, converted
// back to its u-coordinate: the same point, since a clamped scalar is a multiple of 8.
CpaceKeys cpaceKeys(const std::string& code, ByteView handshakeHash);

// "Noise_XX_25519_AESGCM_SHA256" padded with zeros to 32 bytes.
Bytes protocolName();

} // namespace qvfaketrezor
