#pragma once
// Curve25519 for the THP handshake and the code-entry pairing: X25519 (RFC 7748) with its Montgomery
// ladder, the key pair of a seed, and the Elligator 2 map of RFC 9380 (u-coordinate only), on OpenSSL
// big numbers reduced modulo p after every step. Kept apart from libsodium on purpose, so that a device
// fake built on libsodium checks an independent implementation. Not constant-time: a handful of
// evaluations per connection, and every secret number is wiped when freed.

#include "qvcommon/bytes.h"

#include <openssl/bn.h>

#include <memory>

namespace qvtrezor {

struct BigIntDeleter {
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
// An owned big number, wiped when it goes away.
using BigInt = std::unique_ptr<BIGNUM, BigIntDeleter>;

struct Curve25519Constants {
    BigInt p;            // 2^255 - 19
    BigInt a;            // the Montgomery coefficient 486662
    BigInt sqrtMinusOne; // a square root of -1 modulo p
    BigInt pMinus5Over8; // (p - 5) / 8
    BigInt a24;          // (A + 2) / 4 = 121666
};
// Made on first use and kept for the life of the process; read-only afterwards.
const Curve25519Constants& getConstants();

struct KeyPair {
    qvcommon::Bytes publicKey;        // 32 bytes, a u-coordinate
    qvcommon::SecureBytes privateKey; // 32 bytes, a clamped scalar
};

// X25519 of the clamped scalar and the u-coordinate (its top bit ignored): 32 bytes.
qvcommon::SecureBytes curve25519(qvcommon::ByteView scalar, qvcommon::ByteView uCoordinate);
// The clamped copy of the 32-byte seed and its public key on the base point u = 9; the seed itself is
// left as it is.
KeyPair getCurve25519KeyPair(qvcommon::ByteView seed);
// The u-coordinate of the point that Elligator 2 maps the input (32 bytes, top bit ignored) to.
qvcommon::SecureBytes elligator2(qvcommon::ByteView input);

// 32 bytes, clamped, read little-endian; another length fails with "Invalid length of scalar".
BigInt decodeScalar(qvcommon::ByteView scalar);
// 32 bytes with the top bit cleared, read little-endian (not yet reduced modulo p).
BigInt decodeCoordinate(qvcommon::ByteView uCoordinate);
BigInt littleEndianBytesToBigInt(qvcommon::ByteView bytes);
// The value reduced modulo p, as 32 little-endian bytes.
qvcommon::SecureBytes bigintToLittleEndianBytes(const BIGNUM* n);
// base^exponent mod modulus by right-to-left square-and-multiply; an exponent of 0 gives 1.
BigInt pow(const BIGNUM* base, const BIGNUM* exponent, const BIGNUM* modulus);

struct LadderValues {
    BigInt x2, z2, x3, z3;
};
// One step of the Montgomery ladder: doubles (x2 : z2) and adds it to (x3 : z3), whose difference is x1.
LadderValues ladderOperation(const Curve25519Constants& constants, const BIGNUM* x1, const BIGNUM* x2,
                             const BIGNUM* z2, const BIGNUM* x3, const BIGNUM* z3);

} // namespace qvtrezor
