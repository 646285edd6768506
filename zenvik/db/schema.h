#pragma once
// The engine database: its 30 tables, the schema version and the upgrade steps run at every open.

#include "db/sqlite.h"

#include "zcash_protocol/keys.h"
#include "zcash_trees/network.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zenvik::db {

inline constexpr std::uint16_t kSchemaVersion = 10;

// Creates what is missing and upgrades an older layout. A database of a newer version, or with a version
// that does not read, is refused before any statement runs, so the file stays as it was.
void create_schema(Connection& c);

// Fills the Sapling address of every account whose stored address is still empty.
void migrate_sapling_addresses(const zcash_trees::Network& network, Connection& c);
// Fills the diversifier index of shielded notes without one, once per database.
void backfill_diversifier_index(Connection& c);

// The diversifier index of an address of the account with this diversifier (11 bytes) and scope (0
// external, else internal); nothing when the bytes are no diversifier of the key or the index exceeds 64
// bits.
std::optional<std::uint64_t>
resolve_sapling_diversifier_index(const zcash_protocol::SaplingDiversifiableFullViewingKey& key,
                                  std::int64_t scope, const std::vector<std::uint8_t>& diversifier);
std::optional<std::uint64_t>
resolve_orchard_diversifier_index(const zcash_protocol::OrchardFullViewingKey& key, std::int64_t scope,
                                  const std::vector<std::uint8_t>& diversifier);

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
