#pragma once
// How much went through each receiving address of an account and when it was last used, from the
// database's notes and spends alone.

#include "bridge_records.h"
#include "db/sqlite.h"
#include "zcash_trees/network.h"

#include <cstdint>
#include <vector>

namespace zenvik::db {
// The stored transparent addresses of the account, of either scope, that have a note or a spend; in scope,
// then index order.
std::vector<wire::TAddressTxCount> fetch_transparent_address_tx_count(Connection& c, std::uint32_t account);
} // namespace zenvik::db

namespace zenvik::account {

// Every slot (scope, index) from index 0 to the current diversifier index, in both scopes, with the
// activity of its addresses in the pools asked for (those the account has keys for); one unified entry per
// slot when `unified`. Sorted by scope, index, then pool.
std::vector<wire::TAddressTxCount> fetch_address_tx_count(const zcash_trees::Network& network,
                                                          db::Connection& c, std::uint32_t account,
                                                          bool unified, std::uint8_t pools);

} // namespace zenvik::account
