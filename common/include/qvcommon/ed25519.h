#pragma once
// Ed25519 (RFC 8032) signatures over libsodium. The private key is the 32-byte seed; the expanded
// 64-byte form never leaves this file, so a key and a mismatched public half can never be combined.

#include "qvcommon/bytes.h"

namespace qvcommon::ed25519 {

inline constexpr std::size_t kSeedSize = 32;
inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSignatureSize = 64;

struct KeyPair {
    SecureBytes privateKey; // the 32-byte seed
    Bytes publicKey;        // 32 bytes
};

KeyPair keyPairFromSeed(ByteView seed32);
Bytes publicKeyFromSeed(ByteView seed32);
Bytes sign(ByteView seed32, ByteView message);
// False for a malformed key or signature as well as for a wrong one.
bool verify(ByteView publicKey, ByteView message, ByteView signature64);

} // namespace qvcommon::ed25519
