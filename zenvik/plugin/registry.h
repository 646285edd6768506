#pragma once
// The registry's operations on the installed plugins of a wallet database: listing with each plugin's
// own prefixes, enabling and disabling, removal. Each change rebuilds the index of memo parsers.

#include "bridge_records.h"
#include "coin/pool.h"

#include <string>
#include <vector>

namespace zenvik::plugin {

// A pooled connection of the context's database; "Database not opened" is the operation's error.
coin::PooledConnection plugin_connection(const wire::Coin& c);

// Every row in name order (rows whose types do not decode left out), disabled plugins and other types
// included, with the prefix strings each script gives, unfiltered.
std::vector<wire::PluginInfo> list_plugins(const wire::Coin& c);
// An id that matches no row changes nothing and still rebuilds the index.
void set_plugin_enabled(const wire::Coin& c, const std::string& id, bool enabled);
void remove_plugin(const wire::Coin& c, const std::string& id);

} // namespace zenvik::plugin
