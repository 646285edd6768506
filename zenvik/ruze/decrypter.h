#pragma once
// Trial decryption of one compact output with one incoming viewing key: the innermost loop of shielded
// synchronisation, run for every output and every key on the data-parallel pool. Both functions are pure.
//
// "No note" (an empty optional) is the normal answer for a key that does not own the output, and for an
// output that cannot be decrypted at all (a ciphertext of another length, a Sapling epk that is no point). An
// error (Orchard family only) means the action itself is malformed; the caller logs it and tries the next
// key.

#include "lwd/messages.h"
#include "zcash_protocol/note_encryption.h"
#include "zcash_trees/network.h"
#include "zcash_trees/result.h"
#include "zcash_trees/types.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zenvik::ruze {

struct OrchardDecrypted {
    zcash_protocol::OrchardNote note; // lead byte 3 for Ironwood and issued-asset notes
    zcash_trees::types::Note record;  // pool 2 or 3; position, nf and txid left for the synchronizer
};

struct SaplingDecrypted {
    zcash_protocol::SaplingNote note;
    zcash_trees::types::Note record; // pool 1
};

using OrchardDecryptResult = zcash_trees::Result<std::optional<OrchardDecrypted>>;

// Orchard and Ironwood actions. `ivk` is the key's 64-byte encoding (dk then ivk). A 52-byte ciphertext is
// the Orchard compact form (lead byte 3: an Ironwood note, pool 3, at any height); one of 84 bytes or more is
// the issued-asset form, whose first 84 bytes are read and which accepts the lead byte 3 only (pool 2).
// Errors: "Invalid ivk Fq repr", "Invalid ephemeral key length", "Invalid ephemeral key bytes", "Invalid
// nullifier length", "Invalid Rho bytes", "Invalid nullifier", "Invalid cmx length", "Invalid cmx"; the
// nullifier and cmx are checked only once the plaintext's lead byte is accepted.
OrchardDecryptResult try_orchard_decrypt(const zcash_trees::Network& network, std::uint32_t account,
                                         std::uint8_t scope, std::span<const std::uint8_t, 64> ivk,
                                         std::uint32_t height, std::uint32_t ivtx, std::uint32_t vout,
                                         const lwd::rpc::CompactOrchardAction& action);

// Sapling outputs, with the lead bytes the height accepts (ZIP-212 from the network's Canopy height).
std::optional<SaplingDecrypted>
try_sapling_decrypt(const zcash_trees::Network& network, std::uint32_t account, std::uint8_t scope,
                    const zcash_protocol::SaplingIncomingViewingKey& ivk, std::uint32_t height,
                    std::uint32_t ivtx, std::uint32_t vout, const lwd::rpc::CompactSaplingOutput& output);

// Off below Canopy, GracePeriod for 32,256 blocks from it, On after; On everywhere without a Canopy height.
zcash_protocol::Zip212 zip212_at(const zcash_trees::Network& network, std::uint32_t height);

} // namespace zenvik::ruze
