// The folder and spending-category operations of the bridge: each takes one pooled connection for its run.

#include "account/folders.h"
#include "bridge_ops.h"
#include "coin/coin.h"

namespace zenvik::api::account {

namespace acc = zenvik::account;
using zenvik::coin::get_connection;

std::vector<Folder> list_folders(Coin c) {
    auto conn = get_connection(c);
    return acc::list_folders(*conn);
}

Folder create_new_folder(std::string name, Coin c) {
    auto conn = get_connection(c);
    return acc::create_new_folder(*conn, name);
}

void rename_folder(std::uint32_t id, std::string name, Coin c) {
    auto conn = get_connection(c);
    acc::rename_folder(*conn, id, name);
}

void delete_folders(std::vector<std::uint32_t> ids, Coin c) {
    auto conn = get_connection(c);
    acc::delete_folders(*conn, ids);
}

std::vector<Category> list_categories(Coin c) {
    auto conn = get_connection(c);
    return acc::list_categories(*conn);
}

std::uint32_t create_new_category(Category category, Coin c) {
    auto conn = get_connection(c);
    return acc::create_new_category(*conn, category);
}

void rename_category(Category category, Coin c) {
    auto conn = get_connection(c);
    acc::rename_category(*conn, category);
}

void delete_categories(std::vector<std::uint32_t> ids, Coin c) {
    auto conn = get_connection(c);
    acc::delete_categories(*conn, ids);
}

} // namespace zenvik::api::account
