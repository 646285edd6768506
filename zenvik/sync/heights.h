#pragma once
// What a synchronisation run and the application read of an account's synchronised state.

#include "bridge_records.h"
#include "db/sqlite.h"

#include <cstdint>
#include <set>

namespace zenvik::sync {

// The distinct heights of stored transactions whose block time is still 0: the run asks for their
// headers.
std::set<std::uint32_t> get_heights_without_time(db::Connection& c);

// The account's lowest synchronised height over its pools with that pool and the block time stored for
// it. Throws bridge::EngineError when the account has no synchronised height or no header is stored at
// that height.
wire::SyncHeight get_db_height(db::Connection& c, std::uint32_t account);

// The account's native balance per pool, indexed by pool code (0 transparent to 3 Ironwood).
wire::PoolBalance balance(db::Connection& c, std::uint32_t account);

} // namespace zenvik::sync
