#pragma once
// The account list and what changes an account as a whole: its editable attributes, its place in the list,
// its deletion and a new synchronisation from its birth height.

#include "bridge_records.h"
#include "db/sqlite.h"

#include "zcash_trees/network.h"

#include <cstdint>
#include <vector>

namespace zenvik::account {

// Accounts with at least one synchronised height, by position; `coin` is copied into every row.
std::vector<wire::Account> list_accounts(db::Connection& c, std::uint8_t coin);
// Each present field in its own statement; the folder always (0 takes the account out of its folder).
void update_account(db::Connection& c, const wire::AccountUpdate& update);
// Moves the account at one position to another, shifting those between, in one transaction.
void reorder_account(db::Connection& c, std::uint32_t from, std::uint32_t to);
// Every pool's synchronised height becomes the later of the birth height and the pool's activation.
void init_sync_heights(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account,
                       std::uint32_t birth);
// Drops all synchronised data of the account and starts its heights again from its birth.
void reset_sync(const zcash_trees::Network& network, db::Connection& c, std::uint32_t account);

} // namespace zenvik::account
