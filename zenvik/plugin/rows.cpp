#include "plugin/rows.h"

#include <nlohmann/json.hpp>

namespace zenvik::plugin {
namespace {

constexpr const char* kColumns =
    "SELECT id, name, version, author, description, min_app_version, types, enabled, "
    "install_dir, script, manifest_json FROM plugins";

PluginRow read_row(const ::zenvik::db::Statement& s) {
    PluginRow r;
    r.id = s.text(0);
    r.name = s.text(1);
    r.version = s.text(2);
    r.author = s.opt_text(3);
    r.description = s.opt_text(4);
    r.min_app_version = s.text(5);
    r.types = s.text(6);
    r.enabled = s.boolean(7);
    r.install_dir = s.text(8);
    r.script = s.text(9);
    r.manifest_json = s.text(10);
    return r;
}

} // namespace

namespace db {

std::vector<PluginRow> list_plugins(Connection& c) {
    auto s = c.prepare(std::string(kColumns) + " ORDER BY name");
    std::vector<PluginRow> rows;
    while (s.step())
        rows.push_back(read_row(s));
    return rows;
}

std::optional<PluginRow> get_plugin(Connection& c, const std::string& id) {
    auto s = c.prepare(std::string(kColumns) + " WHERE id = ?");
    s.bind(1, id);
    if (!s.step())
        return std::nullopt;
    return read_row(s);
}

void set_plugin_enabled(Connection& c, const std::string& id, bool enabled) {
    c.prepare("UPDATE plugins SET enabled = ? WHERE id = ?")
        .bind_all(std::int64_t{enabled ? 1 : 0}, id)
        .run();
}

void delete_plugin(Connection& c, const std::string& id) {
    c.prepare("DELETE FROM plugins WHERE id = ?").bind_all(id).run();
}

void write_plugin(Connection& c, const PluginRow& r) {
    c.prepare(
         "INSERT OR REPLACE INTO plugins(id, name, version, author, description, min_app_version, types, "
         "enabled, install_dir, script, manifest_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(r.id, r.name, r.version, r.author, r.description, r.min_app_version, r.types,
                  std::int64_t{r.enabled ? 1 : 0}, r.install_dir, r.script, r.manifest_json)
        .run();
}

} // namespace db

std::optional<std::vector<std::string>> decode_types(const std::string& types_json) {
    const nlohmann::json value = nlohmann::json::parse(types_json, nullptr, false);
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::string> out;
    for (const auto& element : value) {
        if (!element.is_string())
            return std::nullopt;
        out.push_back(element.get<std::string>());
    }
    return out;
}

} // namespace zenvik::plugin
