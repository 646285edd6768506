#pragma once
// Stands in for the Zcash protocol libraries (RedDSA signatures); creates no proofs.
//
// RedJubjub (Sapling) and RedPallas (Orchard family) signatures: Schnorr signatures whose nonce hashes fresh
// randomness with the key and message, with re-randomisable keys for spend authorisation and binding
// signatures over the value commitments' randomness base. Verification takes outside bytes: a key or
// commitment R that is no canonical point, or S not below the group order, is simply invalid.

#include "jubjub.h"
#include "pallas.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace zcash_protocol {

using Signature = std::array<std::uint8_t, 64>;

// Spend authorisation signs with a key over the spend base; binding signatures over the base R of value
// commitments.
enum class SigKind { SpendAuth, Binding };

namespace redjubjub {

const JubjubPoint& base(SigKind kind);
Bytes32 verification_key(SigKind kind, const JubjubScalar& sk);
// rsk = sk + alpha, and rvk = vk + [alpha]·base for the matching verification key; nullopt when vk is no
// canonical point.
JubjubScalar randomize_signing_key(const JubjubScalar& sk, const JubjubScalar& alpha);
std::optional<Bytes32> randomize_verification_key(SigKind kind, std::span<const std::uint8_t, 32> vk,
                                                  const JubjubScalar& alpha);
Signature sign(SigKind kind, const JubjubScalar& sk, std::span<const std::uint8_t> message);
bool verify(SigKind kind, std::span<const std::uint8_t> vk, std::span<const std::uint8_t> message,
            std::span<const std::uint8_t> signature);

} // namespace redjubjub

namespace redpallas {

const PallasPoint& base(SigKind kind);
Bytes32 verification_key(SigKind kind, const PallasScalar& sk);
PallasScalar randomize_signing_key(const PallasScalar& sk, const PallasScalar& alpha);
std::optional<Bytes32> randomize_verification_key(SigKind kind, std::span<const std::uint8_t, 32> vk,
                                                  const PallasScalar& alpha);
Signature sign(SigKind kind, const PallasScalar& sk, std::span<const std::uint8_t> message);
bool verify(SigKind kind, std::span<const std::uint8_t> vk, std::span<const std::uint8_t> message,
            std::span<const std::uint8_t> signature);

} // namespace redpallas

// Binding keys. The signing key is the sum of the value commitments' trapdoors (spends minus outputs for
// Sapling, of every action for Orchard); the verification key is what the commitments and the public value
// balance give: Σ cv(spends) − Σ cv(outputs) − [balance]·V for Sapling, Σ cv_net − [balance]·V for Orchard.
// nullopt when a commitment is no canonical point. The balance is magnitude and sign.
std::optional<Bytes32> sapling_binding_verification_key(std::span<const Bytes32> spend_cvs,
                                                        std::span<const Bytes32> output_cvs,
                                                        std::uint64_t balance_magnitude, bool balance_negative);
std::optional<Bytes32> orchard_binding_verification_key(std::span<const Bytes32> action_cvs,
                                                        std::uint64_t balance_magnitude, bool balance_negative);

} // namespace zcash_protocol
