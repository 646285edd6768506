// The pool migration operation of the bridge on the current account.

#include "migrate/migrate.h"
#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::api::migrate {

boost::asio::awaitable<MigrationEvent> step_migration(Coin c) {
    const auto network = zenvik::coin::network(c);
    const std::uint32_t account = c.account;
    std::unique_ptr<net::LwdServer> server;
    std::string failure;
    try {
        auto open = zenvik::coin::client(c);
        server = co_await std::move(open);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!server) {
        co_return MigrationEvent{MigrationEvent::error{failure}};
    }
    auto conn = zenvik::coin::get_connection(c);
    auto step = zenvik::migrate::step_migration(network, *conn, *server, account);
    co_return co_await std::move(step);
}

} // namespace zenvik::api::migrate
