#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// The Sinsemilla hash and commitments over Pallas. Additions are complete: the exceptional cases where the
// protocol's incomplete addition yields no result (found with negligible probability) give a point here.

#include "bits.h"
#include "pallas.h"

#include <string_view>
#include <vector>

namespace zcash_protocol {

inline constexpr std::size_t kSinsemillaChunkBits = 10;
inline constexpr std::size_t kSinsemillaMaxChunks = 253;

// S(j) = GroupHash("z.cash:SinsemillaS", I2LEOSP32(j)) for j in 0..1023, computed once, in affine form.
const std::vector<PallasAffine>& sinsemilla_generators();
// Q(D) = GroupHash("z.cash:SinsemillaQ", D), computed once per domain.
PallasPoint sinsemilla_q(std::string_view domain);
// The table of GroupHash(D || "-r", ""), the trapdoor's base of the commitments of domain D, built once per
// domain.
const PallasFixedBase& sinsemilla_commit_base(std::string_view domain);

// Starting from q, acc = (acc + S(m)) + acc for each 10-bit chunk m of the zero-padded message. At most 253
// chunks. The generators are looked up without a data-dependent memory access, for secret messages.
PallasPoint sinsemilla_hash_to_point_from(const PallasPoint& q, const Bits& message);
PallasPoint sinsemilla_hash_to_point(std::string_view domain, const Bits& message);
// The x coordinate (0 for the identity), little-endian.
Bytes32 sinsemilla_hash(std::string_view domain, const Bits& message);

// SinsemillaHashToPoint(D || "-M", M) + [r]·GroupHash(D || "-r", "").
PallasPoint sinsemilla_commit(std::string_view domain, const PallasScalar& r, const Bits& message);
// The x coordinate of the commitment.
PallasBase sinsemilla_short_commit(std::string_view domain, const PallasScalar& r, const Bits& message);

// The x coordinate of a point, 0 for the identity.
PallasBase extract_p(const PallasPoint& p);

} // namespace zcash_protocol
