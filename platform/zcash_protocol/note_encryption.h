#pragma once
// Stands in for the Zcash protocol libraries (in-band note encryption); creates no proofs.
//
// In-band note encryption of Sapling and Orchard-family outputs: note plaintexts, encryption to a recipient,
// decryption with an incoming viewing key, output recovery with an outgoing viewing key, and compact trial
// decryption of the first bytes of a ciphertext. The lead byte of a plaintext says how its seed is used and
// which lead bytes a height accepts follows the rules for seed-derived notes of the Canopy upgrade.
//
// Every function here takes ciphertexts, keys and commitments as outside bytes: a wrong length, a point
// that does not decode, a failed authentication tag, an unaccepted lead byte or a commitment that does not
// match gives nullopt, never an exception or a partial result.

#include "notes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zcash_protocol {

inline constexpr std::size_t kMemoSize = 512;
inline constexpr std::size_t kNotePlaintextSize = 564;          // lead, d, value, rseed, memo
inline constexpr std::size_t kAssetNotePlaintextSize = 596;     // ... with the asset base before the memo
inline constexpr std::size_t kEncCiphertextSize = 580;
inline constexpr std::size_t kAssetEncCiphertextSize = 612;
inline constexpr std::size_t kCompactCiphertextSize = 52;       // the plaintext up to the memo
inline constexpr std::size_t kAssetCompactCiphertextSize = 84;  // ... and the asset base
inline constexpr std::size_t kOutCiphertextSize = 80;           // pk_d, esk and the tag
inline constexpr std::uint32_t kZip212GracePeriod = 32256;

using Memo = std::array<std::uint8_t, kMemoSize>;

enum class Zip212 { Off, GracePeriod, On };

// Off below the Canopy height, GracePeriod for the 32,256 blocks from it, On after; On at every height when
// the network has no Canopy height.
Zip212 zip212_enforcement(std::uint32_t height, std::optional<std::uint32_t> canopy_height);

// Sapling: 1 while Off or GracePeriod, 2 from GracePeriod on. Orchard family: the same, and 3 (recoverable
// and issued-asset notes) at every height; the issued-asset form accepts 3 only.
bool sapling_lead_byte_allowed(Zip212 enforcement, std::uint8_t lead_byte);
bool orchard_lead_byte_allowed(Zip212 enforcement, std::uint8_t lead_byte, bool asset_form);

struct NotePlaintext {
    std::uint8_t lead_byte = 2;
    Diversifier d{};
    std::uint64_t value = 0;
    Bytes32 rseed{};
    // Present only in the issued-asset form.
    std::optional<Bytes32> asset_base;
    Memo memo{};
};

// 564 bytes, or 596 with an asset base.
std::vector<std::uint8_t> encode_note_plaintext(const NotePlaintext& p);
// A full plaintext (564 or 596 bytes) or a compact one (52 or 84 bytes, memo left zero); nullopt for any
// other length. The lead byte is not checked here.
std::optional<NotePlaintext> parse_note_plaintext(std::span<const std::uint8_t> bytes);

// The symmetric keys: BLAKE2b-256 over the shared secret and the ephemeral key as received.
Bytes32 sapling_kdf(std::span<const std::uint8_t, 32> shared_secret, std::span<const std::uint8_t, 32> epk);
Bytes32 orchard_kdf(std::span<const std::uint8_t, 32> shared_secret, std::span<const std::uint8_t, 32> epk);
// The outgoing cipher keys over ovk, the value commitment, the note commitment and the ephemeral key.
Bytes32 sapling_ock(std::span<const std::uint8_t, 32> ovk, std::span<const std::uint8_t, 32> cv,
                    std::span<const std::uint8_t, 32> cmu, std::span<const std::uint8_t, 32> epk);
Bytes32 orchard_ock(std::span<const std::uint8_t, 32> ovk, std::span<const std::uint8_t, 32> cv,
                    std::span<const std::uint8_t, 32> cmx, std::span<const std::uint8_t, 32> epk);

// The first bytes of a ciphertext without its tag: ChaCha20 with the block counter from 1, as the AEAD
// encrypts its message. Nothing is authenticated, so only a commitment check makes the result trustworthy.
std::vector<std::uint8_t> decrypt_compact(std::span<const std::uint8_t, 32> key,
                                          std::span<const std::uint8_t> ciphertext);

struct EncryptedNote {
    Bytes32 ephemeral_key{};
    std::vector<std::uint8_t> enc_ciphertext;           // 580 or 612 bytes
    std::array<std::uint8_t, kOutCiphertextSize> out_ciphertext{};
};

// ---- Sapling ----

struct SaplingDecryptedNote {
    SaplingNote note;
    Memo memo{};
};

// A lead byte 2 note takes its ephemeral secret from its seed; a lead byte 1 note takes `esk`, or a random
// one when none is given. Without ovk the output cannot be recovered by the sender: ock and the recovery
// plaintext are random. nullopt when the note has no commitment or pk_d is no point.
std::optional<EncryptedNote> sapling_encrypt_note(const SaplingNote& note, const Memo& memo,
                                                  const std::optional<Bytes32>& ovk,
                                                  std::span<const std::uint8_t, 32> cv,
                                                  const std::optional<JubjubScalar>& esk = std::nullopt);

std::optional<SaplingDecryptedNote> sapling_decrypt_note(const JubjubScalar& ivk, Zip212 enforcement,
                                                         std::span<const std::uint8_t> epk,
                                                         std::span<const std::uint8_t> cmu,
                                                         std::span<const std::uint8_t> enc_ciphertext);
// The 52-byte compact form; the hit rests on the note commitment, the ephemeral key is not re-derived.
std::optional<SaplingNote> sapling_decrypt_compact(const JubjubScalar& ivk, Zip212 enforcement,
                                                   std::span<const std::uint8_t> epk,
                                                   std::span<const std::uint8_t> cmu,
                                                   std::span<const std::uint8_t> ciphertext);
std::optional<SaplingDecryptedNote> sapling_recover_output(std::span<const std::uint8_t, 32> ovk,
                                                           Zip212 enforcement,
                                                           std::span<const std::uint8_t> cv,
                                                           std::span<const std::uint8_t> cmu,
                                                           std::span<const std::uint8_t> epk,
                                                           std::span<const std::uint8_t> enc_ciphertext,
                                                           std::span<const std::uint8_t> out_ciphertext);

// ---- Orchard family (Orchard, Ironwood and issued-asset notes) ----

struct OrchardDecryptedNote {
    OrchardNote note;
    Memo memo{};
};

// The ephemeral secret always derives from the seed and rho; a note with an asset base is written in the
// issued-asset form (612 bytes).
std::optional<EncryptedNote> orchard_encrypt_note(const OrchardNote& note, const Memo& memo,
                                                  const std::optional<Bytes32>& ovk,
                                                  std::span<const std::uint8_t, 32> cv);
// The same for a builder that already has the note's diversified base DiversifyHash(d) and its cmx.
std::optional<EncryptedNote> orchard_encrypt_note(const OrchardNote& note, const Memo& memo,
                                                  const std::optional<Bytes32>& ovk,
                                                  std::span<const std::uint8_t, 32> cv,
                                                  const PallasPoint& g_d,
                                                  std::span<const std::uint8_t, 32> cmx);

// `rho` is the nullifier of the action's spent note. A 612-byte ciphertext is the issued-asset form; an
// asset base equal to the native one makes a native note.
std::optional<OrchardDecryptedNote> orchard_decrypt_note(const PallasScalar& ivk, Zip212 enforcement,
                                                         std::span<const std::uint8_t> rho,
                                                         std::span<const std::uint8_t> ephemeral_key,
                                                         std::span<const std::uint8_t> cmx,
                                                         std::span<const std::uint8_t> enc_ciphertext);
// The 52-byte or 84-byte (issued-asset) compact form; as for Sapling, the hit rests on the commitment.
std::optional<OrchardNote> orchard_decrypt_compact(const PallasScalar& ivk, Zip212 enforcement,
                                                   std::span<const std::uint8_t> rho,
                                                   std::span<const std::uint8_t> ephemeral_key,
                                                   std::span<const std::uint8_t> cmx,
                                                   std::span<const std::uint8_t> ciphertext);
std::optional<OrchardDecryptedNote> orchard_recover_output(std::span<const std::uint8_t, 32> ovk,
                                                           Zip212 enforcement,
                                                           std::span<const std::uint8_t> rho,
                                                           std::span<const std::uint8_t> cv,
                                                           std::span<const std::uint8_t> cmx,
                                                           std::span<const std::uint8_t> ephemeral_key,
                                                           std::span<const std::uint8_t> enc_ciphertext,
                                                           std::span<const std::uint8_t> out_ciphertext);

} // namespace zcash_protocol
