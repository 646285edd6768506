#pragma once
// ElligatorSwift encoding of secp256k1 public keys (the BIP-324 mapping): 64 bytes that look uniformly
// random and decode to a curve point. Every 64-byte string decodes; the y coordinate of the decoded
// point has the parity of the second half (t), and the encoder keeps that rule, so a full point
// survives the round trip.

#include "qvcommon/bytes.h"

#include <optional>

namespace qvcommon::ellswift {

inline constexpr std::size_t kEncodingSize = 64;

// The x coordinate (32 bytes) that an encoding stands for.
Bytes decodeX(ByteView encoding64);
// The 33-byte compressed public key that an encoding stands for.
Bytes decode(ByteView encoding64);
// A fresh, uniformly drawn encoding of a 33- or 65-byte public key.
Bytes encode(ByteView publicKey);
// The encoding whose first half is the given u (32 bytes, not zero modulo p); the loop over the
// eight cases starts at startCase. For reproducible tests; encode() draws u and the case itself.
std::optional<Bytes> encodeWithU(ByteView publicKey, ByteView u32, unsigned startCase);

// The inverse mapping for one case (0..7): the t with XSwiftEC(u, t) = x, or nothing.
std::optional<Bytes> xswiftecInverse(ByteView u32, ByteView x32, unsigned caseIndex);

// x coordinate of privateKey times the point an encoding stands for.
SecureBytes ecdhX(ByteView theirEncoding64, ByteView privateKey);

} // namespace qvcommon::ellswift
