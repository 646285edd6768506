#include "plugin/index.h"

#include "coin/coin.h"
#include "init/log.h"
#include "plugin/rows.h"
#include "plugin/sandbox.h"

#include <algorithm>
#include <mutex>

namespace zenvik::plugin {
namespace {

// Held only to copy or swap the list, never across a database call or a script run.
struct Index {
    std::mutex mutex;
    std::vector<CachedMemoPlugin> entries;
};

Index& plugin_index() {
    static Index index;
    return index;
}

} // namespace

std::vector<CachedMemoPlugin> plugin_index_snapshot() {
    Index& index = plugin_index();
    std::lock_guard lock(index.mutex);
    return index.entries;
}

void replace_plugin_index(std::vector<CachedMemoPlugin> entries) {
    Index& index = plugin_index();
    std::vector<CachedMemoPlugin> old;
    {
        std::lock_guard lock(index.mutex);
        old.swap(index.entries);
        index.entries = std::move(entries);
    }
}

void refresh_plugin_index(const wire::Coin& c) {
    std::vector<PluginRow> rows;
    try {
        auto conn = coin::get_connection(c);
        rows = db::list_plugins(*conn);
    } catch (const coin::NotOpened& e) {
        throw bridge::EngineError(e.what());
    }
    rhai::Engine engine = create_sandboxed_engine();
    std::vector<CachedMemoPlugin> entries;
    for (const auto& row : rows) {
        if (!row.enabled)
            continue;
        auto types = decode_types(row.types).value_or(std::vector<std::string>{});
        if (std::find(types.begin(), types.end(), "memo") == types.end())
            continue;
        rhai::Ast ast;
        try {
            ast = compile_plugin(row.id, row.script);
        } catch (const bridge::EngineError& e) {
            log::emit(log::Level::warn, "zenvik::plugin",
                      "Failed to compile plugin '" + row.id + "': " + std::string(e.what()));
            continue;
        }
        std::vector<Prefix> prefixes;
        try {
            prefixes = normalize_prefixes(discover_prefixes(engine, ast));
        } catch (const bridge::EngineError&) {
            // A plugin without usable prefixes stays indexed; it simply never matches.
        }
        entries.push_back({row.id, row.script, std::move(prefixes)});
    }
    replace_plugin_index(std::move(entries));
}

} // namespace zenvik::plugin
