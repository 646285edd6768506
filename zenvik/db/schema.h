#pragma once
// The engine database: its 29 tables, the schema version and the upgrade steps run at every open.

#include "db/sqlite.h"

#include "zcash_trees/network.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zenvik::db {

inline constexpr std::uint16_t kSchemaVersion = 9;

// Creates what is missing and upgrades an older layout. A database of a newer version, or with a version
// that does not read, is refused before any statement runs, so the file stays as it was.
void create_schema(Connection& c);

// Fills the Sapling address of every account whose stored address is still empty.
void migrate_sapling_addresses(const zcash_trees::Network& network, Connection& c);
// Fills the diversifier index of shielded notes without one, once per database.
void backfill_diversifier_index(Connection& c);

// Sets an account's diversifier index and, when `also_default`, its default one too.
void update_dindex(Connection& c, std::uint32_t account, std::uint32_t dindex, bool also_default);

// props: text keys with text values.
std::optional<std::string> get_prop(Connection& c, const std::string& key);
void put_prop(Connection& c, const std::string& key, const std::string& value);

// The default spending categories in their order, with their income flag.
struct DefaultCategory {
    const char* name;
    bool income;
};
extern const DefaultCategory kDefaultCategories[15];

} // namespace zenvik::db
