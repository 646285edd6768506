#pragma once
// A threshold signing session's stored state and the services its driver builds on: the session parameters,
// the signature bookkeeping, the digest every signature of the session signs, the Ed25519 authentication
// of signing messages between participants, and the coordinator's randomised signing package.

#include "bridge_records.h"
#include "db/sqlite.h"
#include "frost/messages.h"
#include "zcash_trees/network.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::frost {

using wire::FrostSignParams;

// Compact JSON with the keys in field order.
std::string to_json(const FrostSignParams& p);
// An object with the three keys in any order, each once (others skipped), or an array of the three numbers.
FrostSignParams sign_params_from_json(const std::string& text);

// The session's package in the engine's record encoding (64-bit lengths), as "frost_pczt" keeps it.
Bytes encode_package(const wire::PcztPackage& p);
wire::PcztPackage decode_package(std::span<const std::uint8_t> bytes);

// Starts a session on the account: refuses with "A signing session is already in progress" when one
// exists, and writes the package, the parameters and "dkg_account" together.
void init_sign(db::Connection& c, std::uint32_t account, std::uint8_t coordinator,
               std::uint32_t funding_account, const wire::PcztPackage& package);
bool is_signing_in_progress(db::Connection& c);
FrostSignParams get_sign_params(db::Connection& c);

// The Ed25519 keys of the key generation's round 0. An Ed25519 seed of 32 bytes.
using SigningKey = std::array<std::uint8_t, 32>;
std::optional<SigningKey> load_signing_key(db::Connection& c, std::uint32_t account);
std::optional<VerifyingKey> load_peer_verifying_key(db::Connection& c, std::uint32_t account,
                                                    std::uint16_t from_id);
void sign_message(FrostSigMessage& m, const SigningKey& key);
// Strict Ed25519 over the signed bytes; a message without signature is accepted here, its caller decides.
bool verify_message(const FrostSigMessage& m, const VerifyingKey& key);

// The digest every spend authorisation of the package's transaction signs (the shielded signature digest).
std::array<std::uint8_t, 32> get_sighash(const zcash_trees::Network& network,
                                         const wire::PcztPackage& package);

struct RandomizedSigPackage {
    Bytes sigpackage;
    Bytes randomizer;
    bool operator==(const RandomizedSigPackage&) const = default;
};
Bytes encode(const RandomizedSigPackage& p);
// The record and the bytes read; "Error deserializing value." for a short or overlong input.
std::pair<RandomizedSigPackage, std::size_t>
decode_randomized_sig_package(std::span<const std::uint8_t> bytes);

using ::frost::Identifier;
using ::frost::SigningCommitments;
using ::frost::SigningPackage;
using Share = Suite::Scalar;

std::vector<Share> get_sigshares(db::Connection& c, std::uint32_t account,
                                 std::span<const std::uint8_t> sighash);
std::vector<std::map<Identifier, SigningCommitments<Suite>>>
get_commitments(db::Connection& c, std::uint32_t account, std::span<const std::uint8_t> sighash,
                std::uint32_t nsigs);
std::vector<std::pair<SigningPackage<Suite>, Share>> get_sigpackages(db::Connection& c, std::uint32_t account,
                                                                     std::span<const std::uint8_t> sighash);
std::vector<std::map<Identifier, Share>> get_all_sigshares(db::Connection& c, std::uint32_t account,
                                                           std::span<const std::uint8_t> sighash,
                                                           std::uint32_t nsigs);

} // namespace zenvik::frost
