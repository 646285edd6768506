#pragma once
// Removing an account's synchronised data above a height, so that synchronisation can take it up again
// from there (after a reorganisation, or from the start for a reset).

#include "db/sqlite.h"

#include <cstdint>

namespace zenvik::sync {

// In one transaction: the account's notes, spends, transactions, witnesses, outputs and memos above the
// height go, and every synchronised height of the account becomes that height. A failure changes nothing.
void trim_sync_data(db::Connection& c, std::uint32_t account, std::uint32_t height);

} // namespace zenvik::sync
