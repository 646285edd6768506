#pragma once
// The move of an account's Orchard funds into the Ironwood pool, one step per call.

#include "bridge_records.h"
#include "db/sqlite.h"
#include "net/lwd_server.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>

namespace zenvik::migrate {

// Orchard notes below this stay where they are: moving them would cost too large a share in fees.
inline constexpr std::uint64_t kMigrationThreshold = 500000;
// The most notes one step spends; the rest wait for the next step.
inline constexpr std::size_t kMigrationInputCap = 50;

// One step: the eligible Orchard notes (unlocked, at least the threshold, up to the cap, largest first)
// go in one transaction to the account's own address in the Ironwood pool, the fee taken from the
// amount; `migrateComplete` with that fee once the server took it. No Orchard balance: `complete`;
// Orchard notes but none eligible: `nothingToDo`; any failure: `error` with its text. A step never
// splits notes, so `splitComplete` never comes from here.
boost::asio::awaitable<wire::MigrationEvent> step_migration(zcash_trees::Network network, db::Connection& c,
                                                            net::LwdServer& server, std::uint32_t account);

} // namespace zenvik::migrate
