#pragma once
// age v1 file encryption (age-encryption.org/v1) to a single passphrase recipient, raw (unarmoured)
// form only: scrypt-wrapped file key, HKDF-SHA-256 keys, header HMAC and the 64 KiB ChaCha20-Poly1305
// STREAM payload. Everything is held in memory; secrets live in wiping buffers.

#include "qvcommon/bytes.h"

#include <stdexcept>
#include <string>

namespace qvage {

// New files are written with 2^18 scrypt iterations; files asking for more than 2^22 are refused
// before any work is done, so a hostile file cannot pin the processor or exhaust memory.
inline constexpr int kWriteWorkFactor = 18;
inline constexpr int kMaxWorkFactor = 22;
inline constexpr std::size_t kChunkSize = 64 * 1024;

class AgeError : public std::runtime_error {
public:
    enum class Kind {
        Header,  // not an age v1 file, malformed or truncated header, bad header MAC, work factor too high
        NoMatch, // no passphrase recipient, or the passphrase does not unwrap the file key
        Payload, // a payload chunk fails authentication, or the payload is truncated or malformed
    };
    AgeError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Encrypts data to the passphrase with a fresh salt, file key and payload nonce.
// workFactor is the base-two logarithm of scrypt's N (1..kMaxWorkFactor).
qvcommon::Bytes encrypt(qvcommon::ByteView passphrase, qvcommon::ByteView data,
                        int workFactor = kWriteWorkFactor);

// Decrypts a whole file; throws AgeError and returns nothing on any failure.
qvcommon::SecureBytes decrypt(qvcommon::ByteView passphrase, qvcommon::ByteView file,
                              int maxWorkFactor = kMaxWorkFactor);

// Raw (unpadded) standard base64; decoding refuses padding, foreign characters and
// non-canonical trailing bits (a CryptoError).
std::string base64Encode(qvcommon::ByteView data);
qvcommon::Bytes base64DecodeCanonical(std::string_view text);

} // namespace qvage
