#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// The Poseidon permutation over the Pallas base field (width 3, x^5, 8 full and 56 partial rounds) with its
// round constants and MDS matrix drawn from the Grain LFSR as the Poseidon reference parameters are, and the
// constant-input-length hash of two elements.

#include "field.h"

#include <array>

namespace zcash_protocol {

using PoseidonState = std::array<PallasBase, 3>;

void poseidon_permute(PoseidonState& state);
// f([x, y, 2^65])[0].
PallasBase poseidon_hash(const PallasBase& x, const PallasBase& y);

} // namespace zcash_protocol
