#pragma once
// The engine context's reach into its database: the process-wide registry of connection pools keyed by
// database path, and the routines every operation on a `Coin` uses.

#include "bridge_records.h"
#include "coin/pool.h"

#include "zcash_trees/network.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace zenvik::coin {

using wire::Coin;

// An operation on a database that is not (or no longer) registered. A fault of the call, not its
// error result.
class NotOpened : public std::logic_error {
public:
    NotOpened() : std::logic_error("Database not opened") {}
};

// POOLS
void register_pool(const std::string& path, std::shared_ptr<Pool> pool);
std::shared_ptr<Pool> find_pool(const std::string& path);
void close_pool(const std::string& path);

std::shared_ptr<Pool> get_pool(const Coin& c);
PooledConnection get_connection(const Coin& c);
std::string get_name(const Coin& c);
zcash_trees::Network network(const Coin& c);

// The pool settings of a wallet database and the connection settings of a path and password.
db::OpenOptions connect_options(const std::string& path, const std::optional<std::string>& password);

// Opens (creating or upgrading) the database and returns the context bound to it.
Coin open_database(const Coin& c, const std::string& path, const std::optional<std::string>& password);

} // namespace zenvik::coin
