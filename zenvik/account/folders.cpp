#include "account/folders.h"

namespace zenvik::account {

std::vector<wire::Folder> list_folders(db::Connection& c) {
    auto s = c.prepare("SELECT id_folder, name FROM folders ORDER BY name");
    std::vector<wire::Folder> out;
    while (s.step())
        out.push_back(wire::Folder{s.u32(0), s.text(1)});
    return out;
}

wire::Folder create_new_folder(db::Connection& c, const std::string& name) {
    auto existing = c.prepare("SELECT id_folder FROM folders WHERE name = ?1 ORDER BY id_folder LIMIT 1");
    existing.bind(1, name);
    if (existing.step())
        return wire::Folder{existing.u32(0), name};
    c.prepare("INSERT OR IGNORE INTO folders(name) VALUES (?1)").bind(1, name).run();
    auto id = c.prepare("SELECT id_folder FROM folders WHERE name = ?1");
    id.bind(1, name);
    if (!id.step())
        throw db::NoRows();
    return wire::Folder{id.u32(0), name};
}

void rename_folder(db::Connection& c, std::uint32_t id, const std::string& name) {
    auto taken = c.prepare("SELECT 1 FROM folders WHERE name = ?1");
    taken.bind(1, name);
    if (taken.step())
        throw bridge::EngineError("Folder name already exists");
    c.prepare("UPDATE folders SET name = ?2 WHERE id_folder = ?1").bind_all(id, name).run();
}

void delete_folders(db::Connection& c, const std::vector<std::uint32_t>& ids) {
    auto release = c.prepare("UPDATE accounts SET folder = NULL WHERE folder = ?1");
    auto remove = c.prepare("DELETE FROM folders WHERE id_folder = ?1");
    for (const auto id : ids) {
        release.bind(1, id).run();
        release.reset();
        remove.bind(1, id).run();
        remove.reset();
    }
}

} // namespace zenvik::account
