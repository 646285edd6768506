// Database files without an engine context.

#include "bridge_ops.h"
#include "db/files.h"

namespace zenvik::api::db {

void change_db_password(std::string path, std::string tmp_dir, std::string old_password,
                        std::string new_password) {
    zenvik::db::change_db_password(path, tmp_dir, old_password, new_password);
}

std::vector<DbAccountPreview> list_db_accounts(std::string path) {
    return zenvik::db::list_db_accounts(path);
}

std::vector<std::string> list_db_names(std::string directory) {
    return zenvik::db::list_db_names(directory);
}

} // namespace zenvik::api::db
