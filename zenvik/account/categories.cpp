#include "account/folders.h"

namespace zenvik::account {

std::vector<wire::Category> list_categories(db::Connection& c) {
    auto s = c.prepare("SELECT id_category, name, income FROM categories ORDER BY income, name");
    std::vector<wire::Category> out;
    while (s.step())
        out.push_back(wire::Category{s.u32(0), s.text(1), s.boolean(2)});
    return out;
}

std::uint32_t create_new_category(db::Connection& c, const wire::Category& category) {
    c.prepare("INSERT OR IGNORE INTO categories(name, income) VALUES (?1, ?2)")
        .bind_all(category.name, category.income)
        .run();
    auto id = c.prepare("SELECT id_category FROM categories WHERE name = ?1");
    id.bind(1, category.name);
    if (!id.step())
        throw db::NoRows();
    return id.u32(0);
}

void rename_category(db::Connection& c, const wire::Category& category) {
    auto taken = c.prepare("SELECT 1 FROM categories WHERE name = ?1");
    taken.bind(1, category.name);
    if (taken.step())
        throw bridge::EngineError("Category name already exists");
    c.prepare("UPDATE categories SET name = ?2, income = ?3 WHERE id_category = ?1")
        .bind_all(category.id, category.name, category.income)
        .run();
}

void delete_categories(db::Connection& c, const std::vector<std::uint32_t>& ids) {
    auto release = c.prepare("UPDATE transactions SET category = NULL WHERE category = ?1");
    auto remove = c.prepare("DELETE FROM categories WHERE id_category = ?1");
    for (const auto id : ids) {
        release.bind(1, id).run();
        release.reset();
        remove.bind(1, id).run();
        remove.reset();
    }
}

} // namespace zenvik::account
