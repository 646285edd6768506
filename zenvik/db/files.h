#pragma once
// Operations on database files without an engine context: listing, previewing, re-keying.

#include "bridge_records.h"

#include <functional>
#include <string>
#include <vector>

namespace zenvik::db {

// The names (without ".db") of the regular files ending in ".db" in a directory, in directory order.
std::vector<std::string> list_db_names(const std::string& directory);

// The accounts of a plain database file in their order; empty when it cannot be read.
std::vector<wire::DbAccountPreview> list_db_accounts(const std::string& path);

// Re-encrypts the file under a new password through a copy in `tmp_dir` (absolute, on the file system
// of the database) that replaces the file in one rename once it is on disk. Any failure removes the
// copy and leaves the old file as it was. `at_step` sees each step's number before it runs.
void change_db_password(const std::string& path, const std::string& tmp_dir, const std::string& old_password,
                        const std::string& new_password, const std::function<void(int step)>& at_step = {});

} // namespace zenvik::db
