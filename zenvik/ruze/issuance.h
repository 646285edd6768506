#pragma once
// Notes of issued assets. An issuance action creates Orchard notes in the clear (recipient, value, rho,
// rseed); they are leaves of the Orchard tree after their transaction's actions, and the wallet owns one when
// it pays one of the wallet's Orchard addresses. An Orchard action of a full transaction may also carry an
// issued-asset note in the longer encrypted form. All functions are pure.

#include "lwd/messages.h"
#include "ruze/decrypter.h"
#include "zcash_protocol/keys.h"
#include "zcash_protocol/note_encryption.h"
#include "zcash_protocol/transaction.h"
#include "zcash_trees/result.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zenvik::ruze {

// The asset base of (issuer key, description hash): GroupHash("z.cash:OrchardZSA", BLAKE2b-512
// "ZSA-Asset-Digest" of 0x00 || issuer || asset_desc_hash).
zcash_protocol::Bytes32 asset_base_of(std::span<const std::uint8_t> issuer,
                                      std::span<const std::uint8_t, 32> asset_desc_hash);

struct IssuanceNote {
    // Lead byte 3 for an issued asset, 2 (an Orchard note) when the asset base is the native one.
    zcash_protocol::OrchardNote note;
    zcash_protocol::Bytes32 cmx{};
};

// The note of an issue note and its extracted commitment. Checked in this order, the first failure giving its
// text: "Invalid issuance note recipient length", "Invalid issuance note recipient address", "Invalid
// issuance note rho length", "Invalid issuance note rho", "Invalid issuance note rseed length", "Invalid
// issuance note rseed", "Invalid issuance note" (also for an asset base that is no point).
zcash_trees::Result<IssuanceNote> construct_issuance_note(const lwd::rpc::CompactIssueNote& note,
                                                          std::span<const std::uint8_t, 32> asset_base);

// The leaf an issue note adds to the Orchard tree, whoever owns it; the errors of construct_issuance_note.
zcash_trees::Result<zcash_protocol::Bytes32>
compute_issuance_cmx(const lwd::rpc::CompactIssueNote& note, std::span<const std::uint8_t, 32> asset_base);

// Ownership is a comparison of addresses: no note when the recipient is not an Orchard address or not the
// key's address for its diversifier. Errors: a recipient of another length than 43 bytes ("Invalid issuance
// note recipient length"), an unreadable key, and those of construct_issuance_note for an owned note. The
// record is pool 2 with the asset base (empty for the native one); position, nf and txid are left open.
OrchardDecryptResult try_decrypt_issuance(std::uint32_t account, std::uint8_t scope,
                                          std::span<const std::uint8_t, 64> ivk, std::uint32_t height,
                                          std::uint32_t ivtx, std::uint32_t vout,
                                          const lwd::rpc::CompactIssueNote& note,
                                          std::span<const std::uint8_t, 32> asset_base);

struct ZsaDecrypted {
    zcash_protocol::OrchardNote note;
    zcash_protocol::OrchardPaymentAddress address;
    zcash_protocol::Memo memo{};
};

// An Orchard action of a full transaction whose note travels in the issued-asset form (`enc_note`, 612 bytes,
// in place of the action's own 580): decrypted with the incoming viewing key, else recovered with the
// outgoing one. Nothing for another length, or when neither key opens it.
std::optional<ZsaDecrypted> try_zsa_decrypt(const zcash_protocol::OrchardAction& action,
                                            std::span<const std::uint8_t> enc_note,
                                            const zcash_protocol::PallasScalar& ivk,
                                            std::span<const std::uint8_t, 32> ovk);

} // namespace zenvik::ruze
