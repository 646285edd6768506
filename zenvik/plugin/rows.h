#pragma once
// The `plugins` table of a wallet database: one row a plugin, holding its manifest fields, its whole
// script and its enabled flag.

#include "db/sqlite.h"

#include <optional>
#include <string>
#include <vector>

namespace zenvik::plugin {

struct PluginRow {
    std::string id;
    std::string name;
    std::string version;
    std::optional<std::string> author;
    std::optional<std::string> description;
    std::string min_app_version;
    std::string types; // the JSON array as stored
    bool enabled = true;
    std::string install_dir;
    std::string script;
    std::string manifest_json;
};

namespace db {
using Connection = ::zenvik::db::Connection;

// Every row, by the bytes of `name`.
std::vector<PluginRow> list_plugins(Connection& c);
std::optional<PluginRow> get_plugin(Connection& c, const std::string& id);
void set_plugin_enabled(Connection& c, const std::string& id, bool enabled);
void delete_plugin(Connection& c, const std::string& id);
// Creates the row or replaces the one of the same id whole.
void write_plugin(Connection& c, const PluginRow& row);
} // namespace db

// The strings of a stored types array; nothing when the text is not a JSON array of strings.
std::optional<std::vector<std::string>> decode_types(const std::string& types_json);

} // namespace zenvik::plugin
