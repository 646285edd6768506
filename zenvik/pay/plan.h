#pragma once
// Payments of an account: planning a transaction from its notes, signing it with its keys (the proofs
// through the process's prover), extracting the raw transaction and sending it.

#include "bridge_records.h"
#include "db/sqlite.h"
#include "net/lwd_server.h"
#include "pay/pczt.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zenvik::pay {

// Pool numbers as the notes table has them, and their bits in a pool mask.
inline constexpr std::uint8_t kTransparent = 0, kSapling = 1, kOrchard = 2, kIronwood = 3;
inline constexpr std::uint8_t pool_bit(std::uint8_t pool) {
    return std::uint8_t(1u << pool);
}

// Blocks a transaction stays valid for after the next one.
inline constexpr std::uint32_t kExpiryDelta = 40;
inline constexpr std::uint64_t kMarginalFee = 5000;
inline constexpr std::uint64_t kGraceActions = 2;

// The counts a conventional fee is computed from.
struct FeeShape {
    std::size_t transparent_inputs = 0, transparent_outputs = 0;
    std::size_t sapling_spends = 0, sapling_outputs = 0;
    std::size_t orchard_actions = 0, ironwood_actions = 0;
};
// 5,000 zatoshis per logical action, at least two: P2PKH inputs and outputs count by their standard sizes,
// Sapling by the larger of spends and outputs, each Orchard-form bundle by its actions.
std::uint64_t conventional_fee(const FeeShape& shape);

// "1", "0.0001": zatoshis as ZEC with no trailing zeros.
std::string format_zec(std::uint64_t zatoshis);

// Plans a payment from the account's unspent, unlocked notes of the source pools with witnesses at its
// latest checkpoint, leaving out those a sent payment that can still be mined spends (see `send`). `server`
// gives the chain tip (the expiry) and the trees at the checkpoint (the anchors). Fails with
// bridge::EngineError: "Not enough funds, X more ZEC required", "Memo too long", an address it cannot pay, a
// database error.
boost::asio::awaitable<wire::PcztPackage> plan_transaction(zcash_trees::Network network, db::Connection& c,
                                                           net::LwdServer& server, std::uint32_t account,
                                                           std::vector<wire::Recipient> recipients,
                                                           wire::PaymentOptions options);

// The same from the given notes only (each must be eligible), all of them spent: what the pool migration
// moves.
boost::asio::awaitable<wire::PcztPackage> plan_from_notes(zcash_trees::Network network, db::Connection& c,
                                                          net::LwdServer& server, std::uint32_t account,
                                                          std::vector<wire::Recipient> recipients,
                                                          wire::PaymentOptions options,
                                                          std::vector<std::uint32_t> notes);

// The account's spend authorisations, the binding signatures and the proofs from the process's prover.
wire::PcztPackage sign_transaction(const zcash_trees::Network& network, db::Connection& c,
                                   std::uint32_t account, const wire::PcztPackage& package);

// Spend authorisations made outside this account's keys (a threshold signature under the randomised shared
// key), by the position of the action in its bundle.
using Bytes64 = std::array<std::uint8_t, 64>;
struct SpendAuthorizations {
    std::map<std::size_t, Bytes64> orchard, ironwood;
};
// The same with the given spend authorisations in place of the account's spending key: each must verify
// under its action's randomised key, and an action with none is signed by the account as above. The
// binding signatures, the dummy actions and the proofs are made as in the ordinary signing.
wire::PcztPackage sign_transaction(const zcash_trees::Network& network, db::Connection& c,
                                   std::uint32_t account, const wire::PcztPackage& package,
                                   const SpendAuthorizations& given);

// The raw transaction of a signed package.
Bytes extract_transaction(const wire::PcztPackage& package);

// What the package pays and spends, for display.
wire::TxPlan to_plan(const wire::PcztPackage& package);

// The server's answer to the broadcast (the transaction id); a rejected transaction fails with the
// server's text. The notes the transaction spends are reserved in the database from before it is sent
// until its expiry height, so that planning skips them while the synchronisation has not seen the spend;
// a refusal by the server ends the reservation at once.
boost::asio::awaitable<std::string> send(db::Connection& c, net::LwdServer& server, std::uint32_t height,
                                         Bytes raw);

} // namespace zenvik::pay
