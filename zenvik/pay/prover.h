#pragma once
// Proof creation behind one interface. The release engine carries no prover: every call fails with
// kNoProverText, so a payment, a migration step or a threshold signature stops before anything is
// broadcast. The engine built for tests installs a placeholder (pay/testprover) that writes zero proofs
// of the published sizes, which only servers that check no proof accept.

#include "zcash_protocol/notes.h"
#include "zcash_trees/network.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zenvik::pay {

inline constexpr const char* kNoProverText = "Shielded proof creation is not available in this build";

inline constexpr std::size_t kSaplingProofSize = 192;
// The size of one Orchard-form bundle's proof of `actions` actions.
inline constexpr std::size_t orchard_proof_size(std::size_t actions) {
    return 2720 + 2272 * actions;
}

using SaplingProof = std::array<std::uint8_t, kSaplingProofSize>;
using Path = std::array<std::array<std::uint8_t, 32>, 32>;

// What a Sapling spend proof proves: the note under the anchor, its nullifier, the randomised key and
// the value commitment.
struct SaplingSpendWitness {
    zcash_protocol::SaplingNote note;
    std::array<std::uint8_t, 32> ak{}, nsk{};
    std::uint32_t position = 0;
    Path path{};
    std::array<std::uint8_t, 32> anchor{}, alpha{}, rcv{};
};

struct SaplingOutputWitness {
    zcash_protocol::SaplingNote note;
    std::array<std::uint8_t, 32> esk{}, rcv{};
};

// One action of an Orchard-form bundle: the spent note (a dummy of value 0 when `dummy`) and the new one.
struct OrchardActionWitness {
    zcash_protocol::OrchardNote spent;
    bool dummy = false;
    std::uint32_t position = 0;
    Path path{};
    std::array<std::uint8_t, 32> alpha{}, rcv{};
    zcash_protocol::OrchardNote output;
};

class SaplingProver {
public:
    virtual ~SaplingProver() = default;
    virtual SaplingProof spend_proof(const SaplingSpendWitness& w) const = 0;
    virtual SaplingProof output_proof(const SaplingOutputWitness& w) const = 0;
};

class OrchardProvingKey {
public:
    virtual ~OrchardProvingKey() = default;
    // The proof of a whole bundle, `orchard_proof_size(actions.size())` bytes.
    virtual std::vector<std::uint8_t> create_proof(const std::vector<OrchardActionWitness>& actions,
                                                   const std::array<std::uint8_t, 32>& anchor) const = 0;
};

// The proving side of the engine: what the payments ask for their proofs.
class Prover {
public:
    virtual ~Prover() = default;
    virtual std::shared_ptr<const SaplingProver> sapling() const = 0;
    virtual std::shared_ptr<const OrchardProvingKey> orchard(const zcash_trees::Network& network,
                                                             bool ironwood) const = 0;
};

// The process's prover: the release one, which fails every request with kNoProverText, until another is
// installed. Installing is for the engine built for tests.
std::shared_ptr<const Prover> prover();
void install_prover(std::shared_ptr<const Prover> prover);

// The Sapling prover and the Orchard proving key of the process's prover; bridge::EngineError with
// kNoProverText in the release engine.
std::shared_ptr<const SaplingProver> get_sapling_prover();
std::shared_ptr<const OrchardProvingKey> get_orchard_pk(const zcash_trees::Network& network, bool ironwood);

} // namespace zenvik::pay
