#pragma once
// The two internal accounts through which FROST messages arrive: this participant's own "frost-mailbox"
// (from a random phrase kept in the key generation's parameters) and the group's shared "frost-broadcast",
// whose phrase every participant derives from the list of all mailbox addresses.

#include "db/sqlite.h"
#include "zcash_trees/network.h"

#include <cstdint>
#include <string>
#include <utility>

namespace zenvik::frost {

// The broadcast account's seed phrase: the 24 words of BLAKE2b-256 "Zcash__FROST_DKG" over the group's
// mailbox addresses in index order.
std::string broadcast_seed_phrase(db::Connection& c, std::uint32_t group_account);

// The Orchard-only unified address at index 0 of the account's external Orchard key.
std::string orchard_only_address(const zcash_trees::Network& network, db::Connection& c,
                                 std::uint32_t account);

// This installation's mailbox account (created the first time, its phrase then stored in `seed` of the
// parameters) and the stored address of the given index.
std::pair<std::uint32_t, std::string> get_mailbox_account(const zcash_trees::Network& network,
                                                          db::Connection& c, std::uint32_t group_account,
                                                          std::uint32_t birth_height, std::uint8_t index);
std::pair<std::uint32_t, std::string> get_coordinator_broadcast_account(const zcash_trees::Network& network,
                                                                        db::Connection& c,
                                                                        std::uint32_t group_account,
                                                                        std::uint32_t birth_height);

} // namespace zenvik::frost
