#pragma once
// FROST messages as memos. Every key-generation or signing message is the memo of one zero-value shielded
// output: 0xFF (arbitrary data), a 4-byte prefix naming the kind, the record, zero padding to 512 bytes.
// Records are little-endian at their natural widths; byte strings carry an 8-byte length.

#include "db/sqlite.h"
#include "frost/pallas_suite.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zenvik::frost {

using Bytes = std::vector<std::uint8_t>;
using Suite = ::frost::PallasBlake2b;
// An Ed25519 verifying key, as a participant's key of round 0.
using VerifyingKey = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kMemoSize = 512;
// 512 − 0xFF − prefix − the record's fixed fields (a key-generation message with its signature).
inline constexpr std::size_t kMaxDkgPayload = 433;
inline constexpr std::size_t kMaxSignedPayload = 396;
inline constexpr std::size_t kMaxUnsignedPayload = 460;

inline constexpr std::string_view kRound0Prefix = "DK00";
inline constexpr std::string_view kRound1Prefix = "DK11";
inline constexpr std::string_view kRound2Prefix = "DK21";
inline constexpr std::string_view kCommitmentsPrefix = "CMT6";
inline constexpr std::string_view kSigningPackagePrefix = "SPK5";
inline constexpr std::string_view kSignatureSharePrefix = "SSH3";

// A key-generation message. The signature, by the sender's Ed25519 key of round 0, covers
// `dkg_signed_bytes`; in the record it follows the value as in a signing message, and a record that ends
// after the value (or continues with zero padding) has none.
struct FrostMessage {
    std::uint8_t from_id = 0;
    Bytes data;
    std::optional<std::array<std::uint8_t, 64>> signature;
    bool operator==(const FrostMessage&) const = default;
};

struct FrostSigMessage {
    std::array<std::uint8_t, 32> sighash{};
    std::uint16_t from_id = 0;
    std::uint32_t idx = 0;
    Bytes data;
    std::optional<std::array<std::uint8_t, 64>> signature;
    bool operator==(const FrostSigMessage&) const = default;
};

// One value about one input of a transaction.
struct Indexed {
    std::uint32_t idx = 0;
    Bytes data;
    bool operator==(const Indexed&) const = default;
};

Bytes encode(const FrostMessage& m);
Bytes encode(const FrostSigMessage& m);
// The prefix followed by the record.
Bytes encode_with_prefix(const FrostMessage& m, std::string_view prefix);
Bytes encode_with_prefix(const FrostSigMessage& m, std::string_view prefix);
// A record read from the front of the bytes (trailing bytes are padding); nullopt when it does not decode.
std::optional<FrostMessage> decode_frost_message(std::span<const std::uint8_t> bytes);
std::optional<FrostSigMessage> decode_frost_sig_message(std::span<const std::uint8_t> bytes);

// What a signing message's signature covers: sighash, from_id (2 bytes) and idx (4 bytes) big-endian, data.
Bytes signed_bytes(const FrostSigMessage& m);

// The key generation a message belongs to: BLAKE2b-256 of n, t and the participants' addresses in index
// order, which every participant holds alike and no other key generation shares.
using DkgSession = std::array<std::uint8_t, 32>;
DkgSession dkg_session(std::uint8_t n, std::uint8_t t, const std::vector<std::string>& addresses);
// What a key-generation message's signature covers: the session, the round's prefix, from_id, data.
Bytes dkg_signed_bytes(const DkgSession& session, std::string_view prefix, const FrostMessage& m);
// Signs with the Ed25519 key of this seed; strict verification (false for a message without signature).
void sign_dkg_message(FrostMessage& m, const DkgSession& session, std::string_view prefix,
                      const std::array<std::uint8_t, 32>& seed);
bool verify_dkg_message(const FrostMessage& m, const DkgSession& session, std::string_view prefix,
                        const VerifyingKey& key);

// 0xFF followed by the bytes, unpadded.
Bytes to_arb_memo(std::span<const std::uint8_t> bytes);

// The messages of one prefix in an account's stored memos, in row order; memos that are not such a
// message are skipped. Database errors are thrown.
std::vector<FrostMessage> decode_dkg_memos(db::Connection& c, std::uint32_t account, std::string_view prefix);
std::vector<FrostSigMessage> decode_memos(db::Connection& c, std::uint32_t account, std::string_view prefix);

// --- the byte form of carried values ---

Bytes indexed_to_bytes(std::span<const Indexed> list);
// Fails with "Error deserializing value." for a malformed list.
std::vector<Indexed> indexed_from_bytes(std::span<const std::uint8_t> bytes);

// Exactly 32 bytes of a valid Ed25519 point: "Invalid VerifyingKey length: expected 32, got {}" or
// "Invalid VerifyingKey: {}".
VerifyingKey verifying_key_from_bytes(std::span<const std::uint8_t> bytes);

// --- recipients ---

using Recipients = std::vector<std::pair<std::string, Bytes>>;

// One value for every participant, sent to the broadcast address.
Recipients broadcast(const std::string& address, Bytes payload);
// Round-2 packages, each to its participant's mailbox (index i at position i − 1), in ascending index
// order: "no address for participant {}" for an index without one.
Recipients per_peer(const std::map<std::uint8_t, ::frost::dkg::Round2Package<Suite>>& packages,
                    const std::vector<std::string>& addresses);

} // namespace zenvik::frost
