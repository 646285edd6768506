// The account list and lifecycle operations of the bridge: each takes one pooled connection for its run.

#include "account/lifecycle.h"
#include "bridge_ops.h"
#include "coin/coin.h"
#include "db/keys.h"

namespace zenvik::api::account {

namespace acc = zenvik::account;
using zenvik::coin::get_connection;

std::vector<Account> list_accounts(Coin c) {
    auto conn = get_connection(c);
    return acc::list_accounts(*conn, c.coin);
}

void update_account(AccountUpdate update, Coin c) {
    auto conn = get_connection(c);
    acc::update_account(*conn, update);
}

void reorder_account(std::uint32_t from, std::uint32_t to, Coin c) {
    auto conn = get_connection(c);
    acc::reorder_account(*conn, from, to);
}

void delete_account(std::uint32_t account, Coin c) {
    auto conn = get_connection(c);
    zenvik::db::delete_account(*conn, account);
}

void remove_account(std::uint32_t account, Coin c) {
    auto conn = get_connection(c);
    zenvik::db::delete_account(*conn, account);
}

void reset_sync(std::uint32_t account, Coin c) {
    auto conn = get_connection(c);
    acc::reset_sync(zenvik::coin::network(c), *conn, account);
}

} // namespace zenvik::api::account
