#pragma once
// Stands in for the Zcash protocol libraries (notes, commitments, nullifiers); creates no proofs.
//
// Sapling and Orchard notes: the derivations from a note's random seed, note commitments, nullifiers and
// value commitments. Orchard-family notes also cover the Ironwood pool (lead byte 3, whose trapdoor binds
// every note field) and notes of issued assets (an asset base other than the native one).

#include "keys.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zcash_protocol {

// A value given as magnitude and sign, as a scalar: the net values of value commitments span
// -(2^64 - 1) .. 2^64 - 1, which no built-in integer holds.
template <class Scalar> Scalar signed_value(std::uint64_t magnitude, bool negative) {
    const Scalar v = Scalar::from_u64(magnitude);
    return negative ? -v : v;
}

// ---- Sapling ----


struct SaplingNote {
    Diversifier d{};
    Bytes32 pk_d{};
    std::uint64_t value = 0;
    // Lead byte 1: `rseed` is the trapdoor rcm itself; lead byte 2: the seed rcm and esk derive from.
    std::uint8_t lead_byte = 2;
    Bytes32 rseed{};
};

// The trapdoor of the note; nullopt for a lead byte 1 trapdoor not below the subgroup order or another lead
// byte.
std::optional<JubjubScalar> sapling_rcm(std::uint8_t lead_byte, std::span<const std::uint8_t, 32> rseed);
// The ephemeral secret a lead byte 2 note's seed fixes.
JubjubScalar sapling_esk(std::span<const std::uint8_t, 32> rseed);

// The commitment point; nullopt when d has no base or the trapdoor is invalid. pk_d enters as its bytes.
std::optional<JubjubPoint> sapling_note_commitment(const SaplingNote& note);
// cmu, the u coordinate of the commitment.
std::optional<Bytes32> sapling_cmu(const SaplingNote& note);
// nf = BLAKE2s-256("Zcash_nf", nk || (cm + [position]·J)); nk is the encoded nullifier deriving key.
Bytes32 sapling_nullifier(std::span<const std::uint8_t, 32> nk, const JubjubPoint& cm, std::uint64_t position);

// [v]·V + [rcv]·R over the Sapling value bases.
JubjubPoint sapling_value_commitment(const JubjubScalar& v, const JubjubScalar& rcv);
// The random base R of value commitments, which is also the binding signatures' base.
const JubjubPoint& sapling_value_commitment_randomness_base();

// ---- Orchard family ----

// The native asset's base V^Orchard, the value base of Orchard value commitments.
const PallasPoint& orchard_native_asset_base();
const PallasFixedBase& orchard_native_asset_base_table();

struct OrchardNote {
    Diversifier d{};
    Bytes32 pk_d{};
    std::uint64_t value = 0;
    PallasBase rho;
    Bytes32 rseed{};
    // 2 for Orchard notes, 3 for Ironwood-pool and issued-asset notes.
    std::uint8_t lead_byte = 2;
    // The encoded asset base; nullopt for the native asset.
    std::optional<Bytes32> asset_base;
};

PallasBase orchard_psi(std::span<const std::uint8_t, 32> rseed, const PallasBase& rho);
PallasScalar orchard_esk(std::span<const std::uint8_t, 32> rseed, const PallasBase& rho);
// Lead byte 2: from the seed and rho; lead byte 3: from the seed over every note field. Nullopt otherwise.
std::optional<PallasScalar> orchard_rcm(const OrchardNote& note, std::span<const std::uint8_t, 32> g_d,
                                        const PallasBase& psi);

// The commitment point; nullopt for an invalid lead byte or an encoded asset base that is no point, the
// identity or the native base given explicitly. An issued asset commits to its base as well.
std::optional<PallasPoint> orchard_note_commitment(const OrchardNote& note);
// The same with the note's diversified base g_d = DiversifyHash(d) already known to the caller.
std::optional<PallasPoint> orchard_note_commitment(const OrchardNote& note, const PallasPoint& g_d);
// cmx, the x coordinate of the commitment.
std::optional<Bytes32> orchard_cmx(const OrchardNote& note);
// nf = Extract([(Poseidon(nk, rho) + psi) mod q]·K + cm).
Bytes32 orchard_nullifier(const PallasBase& nk, const PallasBase& rho, const PallasBase& psi,
                          const PallasPoint& cm);
// The nullifier of a note from the nullifier deriving key; nullopt when the note has no commitment.
std::optional<Bytes32> orchard_note_nullifier(const OrchardNote& note, const PallasBase& nk);

// [v]·asset + [rcv]·R; the native asset by default.
PallasPoint orchard_value_commitment(const PallasScalar& v, const PallasScalar& rcv);
PallasPoint orchard_value_commitment(const PallasPoint& asset_base, const PallasScalar& v,
                                     const PallasScalar& rcv);
const PallasPoint& orchard_value_commitment_randomness_base();
// Its table of multiples, for value commitments and binding signatures.
const PallasFixedBase& orchard_value_commitment_randomness_base_table();

} // namespace zcash_protocol
