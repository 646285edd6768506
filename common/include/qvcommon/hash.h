#pragma once
// Hashes, MACs and key-derivation functions (OpenSSL 3 EVP; Keccak-256 our own).

#include "qvcommon/bytes.h"

#include <array>
#include <initializer_list>

namespace qvcommon {

using Hash256 = std::array<std::uint8_t, 32>;
using Hash512 = std::array<std::uint8_t, 64>;
using Hash160 = std::array<std::uint8_t, 20>;

Hash256 sha256(ByteView data);
Hash256 doubleSha256(ByteView data);
Hash512 sha512(ByteView data);

// SHA-512 over data that arrives in pieces (files too large to hold at once).
class Sha512Stream {
public:
    Sha512Stream();
    ~Sha512Stream();
    Sha512Stream(const Sha512Stream&) = delete;
    Sha512Stream& operator=(const Sha512Stream&) = delete;
    void update(ByteView data);
    // Ends the stream; the object takes no more data afterwards.
    Hash512 finish();

private:
    void* m_ctx;
};
Hash160 ripemd160(ByteView data);
Hash160 hash160(ByteView data); // RIPEMD-160 of SHA-256
Hash256 sha3_256(ByteView data);
// Keccak-256 with the original padding (0x01) that Ethereum uses, not SHA3-256's (0x06).
Hash256 keccak256(ByteView data);
// EIP-191 personal message (version 0x45): Keccak-256 of 0x19 "Ethereum Signed Message:\n", the byte count
// in decimal, and the bytes.
Hash256 personalMessageHash(ByteView message);
// BIP-340 tagged hash: SHA-256(SHA-256(tag) || SHA-256(tag) || data).
Hash256 taggedHash(std::string_view tag, ByteView data);

Hash256 hmacSha256(ByteView key, ByteView data);
Hash512 hmacSha512(ByteView key, ByteView data);

SecureBytes pbkdf2HmacSha512(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t outLen);
SecureBytes pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations, std::size_t outLen);
// RFC 7914; n must be a power of two greater than one.
SecureBytes scrypt(ByteView password, ByteView salt, std::uint64_t n, std::uint32_t r, std::uint32_t p,
                   std::size_t outLen);
// RFC 5869 with SHA-256.
SecureBytes hkdfSha256(ByteView ikm, ByteView salt, ByteView info, std::size_t outLen);
// Its two halves on their own, for protocols that label each step: a 32-byte PRK, then up to 8160 bytes.
SecureBytes hkdfSha256Extract(ByteView salt, ByteView ikm);
SecureBytes hkdfSha256Expand(ByteView prk, ByteView info, std::size_t outLen);

// BLAKE2b (libsodium): outLen 16..64, key up to 64 bytes, salt and personalisation exactly 16 bytes
// when given (empty means none).
Bytes blake2b(ByteView data, std::size_t outLen, ByteView key = {}, ByteView salt = {},
              ByteView personal = {});
// Unkeyed BLAKE2b (outLen 16..64) of the parts run together, without joining them first.
Bytes blake2bOfParts(std::initializer_list<ByteView> parts, std::size_t outLen);

} // namespace qvcommon
