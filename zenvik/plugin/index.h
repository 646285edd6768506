#pragma once
// The process-wide index of memo parsers: the enabled plugins of type "memo" with their script and the
// 4-byte prefixes they claim, rebuilt from a wallet database's `plugins` rows and only ever replaced
// whole. Shared by every engine context.

#include "bridge_records.h"
#include "plugin/script_cache.h"

#include <string>
#include <vector>

namespace zenvik::plugin {

struct CachedMemoPlugin {
    std::string id;
    std::string script;
    std::vector<Prefix> prefixes; // normalised, in the order the plugin gave them, possibly empty
};

// A copy of the index; the lock is held only for the copy.
std::vector<CachedMemoPlugin> plugin_index_snapshot();
void replace_plugin_index(std::vector<CachedMemoPlugin> entries);

// Rebuilds the index from the rows of `c`'s database: every enabled row whose types hold "memo" and
// whose script compiles, with its discovered prefixes (none when discovery fails). A failure to reach
// or read the table is the error, and the index keeps its content.
void refresh_plugin_index(const wire::Coin& c);

} // namespace zenvik::plugin
