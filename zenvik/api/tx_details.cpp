// The details of the current account's transactions on demand: one pooled connection and one fresh
// server client for the whole pass.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "memo/memo.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::api::sync {

boost::asio::awaitable<void> fetch_tx_details(Coin c) {
    const zcash_trees::Network network = zenvik::coin::network(c);
    const std::uint32_t account = c.account;
    zenvik::coin::PooledConnection connection = zenvik::coin::get_connection(c);
    auto open = zenvik::coin::client(std::move(c));
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto details = memo::fetch_tx_details(network, *connection, *server, account);
    co_await std::move(details);
}

} // namespace zenvik::api::sync
