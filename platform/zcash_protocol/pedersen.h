#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// The Sapling Pedersen hash over Jubjub and the Pedersen commitments built on it.

#include "bits.h"
#include "jubjub.h"

#include <string_view>

namespace zcash_protocol {

// The i-th generator (i from 1) of an 8-byte domain: FindGroupHash(domain, I2LEOSP32(i - 1)). Those of
// "Zcash_PH" are computed once and kept.
const JubjubPoint& pedersen_generator_ph(std::size_t i);
JubjubPoint pedersen_generator(std::string_view domain, std::size_t i);

// The message is cut into segments of 63 chunks of 3 bits (zero-padded); segment i adds [<M_i>] generator i.
JubjubPoint pedersen_hash_to_point(std::string_view domain, const Bits& message);
// The u coordinate of the point, little-endian.
Bytes32 pedersen_hash(std::string_view domain, const Bits& message);

// The value of one segment: the sum of enc(chunk)·2^(4k) over its chunks (at most 63), modulo the subgroup
// order. `first` and `count` are in bits of the message, `count` a multiple of 3 after padding.
JubjubScalar pedersen_segment_scalar(const Bits& message, std::size_t first, std::size_t count);

// PedersenHashToPoint("Zcash_PH", [1]^6 || s) + [r]·FindGroupHash("Zcash_PH", "r").
JubjubPoint windowed_pedersen_commit(const JubjubScalar& r, const Bits& s);
// [v]·FindGroupHash("Zcash_cv", "v") + [r]·FindGroupHash("Zcash_cv", "r").
JubjubPoint homomorphic_pedersen_commit(const JubjubScalar& v, const JubjubScalar& r);

} // namespace zcash_protocol
