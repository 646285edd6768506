#include "plugin/registry.h"

#include "coin/coin.h"
#include "plugin/index.h"
#include "plugin/rows.h"
#include "plugin/sandbox.h"
#include "plugin/script_cache.h"

#include <filesystem>
#include <optional>

namespace zenvik::plugin {
namespace {

// A plugin's files may only live below the "plugins" folder beside the wallet database: a row naming
// any other folder (elsewhere, that folder itself, one reached through ".." or a link) deletes nothing.
void remove_install_dir(const std::string& database, const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path path(dir);
    if (dir.empty() || database.empty() || !path.is_absolute())
        return;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(fs::path(database).parent_path() / "plugins", ec);
    if (ec)
        return;
    const fs::path target = fs::weakly_canonical(path, ec);
    if (ec)
        return;
    const fs::path below = target.lexically_relative(root);
    if (below.empty() || below == "." || *below.begin() == "..")
        return;
    if (fs::exists(target, ec))
        fs::remove_all(target, ec);
}

} // namespace

coin::PooledConnection plugin_connection(const wire::Coin& c) {
    try {
        return coin::get_connection(c);
    } catch (const coin::NotOpened& e) {
        throw bridge::EngineError(e.what());
    }
}

std::vector<wire::PluginInfo> list_plugins(const wire::Coin& c) {
    std::vector<PluginRow> rows;
    {
        auto conn = plugin_connection(c);
        rows = db::list_plugins(*conn);
    }
    std::vector<wire::PluginInfo> out;
    // One engine serves every row: each run gets its own scope, and the engine keeps nothing of it.
    const rhai::Engine engine = create_sandboxed_engine();
    for (auto& row : rows) {
        auto types = decode_types(row.types);
        if (!types)
            continue;
        std::vector<std::string> prefixes;
        try {
            const rhai::Ast ast = compile_plugin(row.id, row.script);
            prefixes = discover_prefixes(engine, ast);
        } catch (const std::exception&) {
            // A script that does not compile or has no usable prefix function is listed without prefixes.
        }
        wire::PluginInfo info;
        info.id = std::move(row.id);
        info.name = std::move(row.name);
        info.version = std::move(row.version);
        info.author = std::move(row.author);
        info.description = std::move(row.description);
        info.enabled = row.enabled;
        info.types = std::move(*types);
        info.prefixes = std::move(prefixes);
        out.push_back(std::move(info));
    }
    return out;
}

void set_plugin_enabled(const wire::Coin& c, const std::string& id, bool enabled) {
    // The connection stays on loan while the rebuild takes a second one.
    auto conn = plugin_connection(c);
    db::set_plugin_enabled(*conn, id, enabled);
    if (!enabled)
        evict_ast(id);
    refresh_plugin_index(c);
}

void remove_plugin(const wire::Coin& c, const std::string& id) {
    auto conn = plugin_connection(c);
    const std::optional<PluginRow> row = db::get_plugin(*conn, id);
    db::delete_plugin(*conn, id);
    if (row)
        remove_install_dir(c.dbFilepath, row->install_dir);
    evict_ast(id);
    refresh_plugin_index(c);
}

} // namespace zenvik::plugin
