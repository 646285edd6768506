#pragma once
// secp256k1 keys and signatures: ECDSA (plain and recoverable), BIP-340 Schnorr, ECDH and key tweaks.
// Every function checks its input; a malformed key or signature is a CryptoError (verify answers false).

#include "qvcommon/bytes.h"

namespace qvcommon::secp256k1 {

inline constexpr std::size_t kPrivateKeySize = 32;
inline constexpr std::size_t kCompressedPublicKeySize = 33;
inline constexpr std::size_t kUncompressedPublicKeySize = 65;
inline constexpr std::size_t kXOnlyPublicKeySize = 32;
inline constexpr std::size_t kHashSize = 32;
inline constexpr std::size_t kCompactSignatureSize = 64;
inline constexpr std::size_t kRecoverableSignatureSize = 65;
inline constexpr std::size_t kSchnorrSignatureSize = 64;

// --- keys ---------------------------------------------------------------------------------------

// True for 32 bytes in 1..n-1.
bool isValidPrivateKey(ByteView privateKey);
// 33 bytes (compressed) or 65 bytes (uncompressed).
Bytes publicKeyFromPrivate(ByteView privateKey, bool compressed = true);
// Accepts a compressed or uncompressed key that lies on the curve.
bool isValidPublicKey(ByteView publicKey);
// Parses a 33- or 65-byte key and writes it out in the requested form.
Bytes serializePublicKey(ByteView publicKey, bool compressed);

// --- ECDSA over a 32-byte message hash ----------------------------------------------------------
// Signing uses the RFC 6979 nonce and always yields the low-S form. Verification rejects high-S
// signatures, the malleable twin that Bitcoin does not relay.

Bytes signCompact(ByteView privateKey, ByteView hash32); // r || s, 64 bytes
Bytes signDer(ByteView privateKey, ByteView hash32);     // strict DER
bool verifyCompact(ByteView publicKey, ByteView hash32, ByteView signature64);
bool verifyDer(ByteView publicKey, ByteView hash32, ByteView derSignature);

// r || s || recid (0..3), 65 bytes.
Bytes signRecoverable(ByteView privateKey, ByteView hash32);
// The public key that made a recoverable signature; a CryptoError when none can be recovered.
Bytes recoverPublicKey(ByteView signature65, ByteView hash32, bool compressed = true);

// --- BIP-340 Schnorr ----------------------------------------------------------------------------

// The 32-byte x coordinate of the key's point.
Bytes xOnlyPublicKey(ByteView privateKey);
bool isValidXOnlyPublicKey(ByteView xOnlyPublicKey);
// Signs a message of any length with 32 fresh random bytes of auxiliary data (the recommended way).
Bytes schnorrSign(ByteView privateKey, ByteView message);
// Signs with the given 32 bytes of auxiliary data, or with none when auxRand32 is empty (same as all
// zero), which makes the signature deterministic.
Bytes schnorrSignWithAux(ByteView privateKey, ByteView message, ByteView auxRand32);
bool schnorrVerify(ByteView xOnlyPublicKey, ByteView message, ByteView signature64);

// --- ECDH ---------------------------------------------------------------------------------------

// SHA-256 of the compressed shared point.
SecureBytes ecdh(ByteView publicKey, ByteView privateKey);
// The bare 32-byte x coordinate of the shared point, for protocols that hash it their own way.
SecureBytes ecdhSharedX(ByteView publicKey, ByteView privateKey);

// --- tweaks -------------------------------------------------------------------------------------
// A tweak is 32 bytes read as a big-endian scalar; one at or above the group order, or a result at
// zero or infinity, is a CryptoError.

SecureBytes privateKeyTweakAdd(ByteView privateKey, ByteView tweak32);
SecureBytes privateKeyTweakMul(ByteView privateKey, ByteView tweak32);
Bytes publicKeyTweakAdd(ByteView publicKey, ByteView tweak32, bool compressed = true);
Bytes publicKeyTweakMul(ByteView publicKey, ByteView tweak32, bool compressed = true);

struct XOnlyTweakResult {
    Bytes outputKey;   // 32-byte x-only key
    bool oddY = false; // parity of the full point, needed in a Taproot control block
};
// Taproot: Q = lift_x(P) + t*G.
XOnlyTweakResult xOnlyTweakAdd(ByteView xOnlyPublicKey, ByteView tweak32);
// The private key of Q above: the key is negated first when its point has an odd y.
SecureBytes privateKeyXOnlyTweakAdd(ByteView privateKey, ByteView tweak32);
// The same from the key's own 33-byte compressed public key, whose prefix gives the parity: scalar
// arithmetic only, no point multiplication. The public key must belong to the private key.
SecureBytes privateKeyXOnlyTweakAdd(ByteView privateKey, ByteView compressedPublicKey, ByteView tweak32);

} // namespace qvcommon::secp256k1
