#pragma once
// Folders that group the accounts of one database for display, one folder per name (names compare byte for
// byte), and the spending categories shared by every account of the database.

#include "bridge_records.h"
#include "db/sqlite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zenvik::account {

// In byte order of the names.
std::vector<wire::Folder> list_folders(db::Connection& c);
// The folder of that name, made when there is none.
wire::Folder create_new_folder(db::Connection& c, const std::string& name);
// Fails with "Folder name already exists" when any folder has the name, this one included.
void rename_folder(db::Connection& c, std::uint32_t id, const std::string& name);
// Each folder's accounts are left in no folder, then the folder goes.
void delete_folders(db::Connection& c, const std::vector<std::uint32_t>& ids);

// Expense categories first, then income ones, each group in byte order of the names.
std::vector<wire::Category> list_categories(db::Connection& c);
// The id of the category of that name; an existing one keeps its income flag.
std::uint32_t create_new_category(db::Connection& c, const wire::Category& category);
// Fails with "Category name already exists" when any category has the name, this one included.
void rename_category(db::Connection& c, const wire::Category& category);
// Each category is taken off every transaction that has it, then goes.
void delete_categories(db::Connection& c, const std::vector<std::uint32_t>& ids);

} // namespace zenvik::account
