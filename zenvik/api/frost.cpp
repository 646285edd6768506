// The key-generation set-up operations of the bridge: each takes one pooled connection for its run.

#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "db/sqlite.h"
#include "frost/accounts.h"
#include "frost/session.h"
#include "net/lwd_server.h"

namespace zenvik::api::frost {

namespace engine = zenvik::frost;
using zenvik::coin::get_connection;

boost::asio::awaitable<void> set_dkg_params(std::string name, std::uint8_t id, std::uint8_t n, std::uint8_t t,
                                            std::uint32_t funding_account, Coin c) {
    auto conn = get_connection(c);
    auto open = zenvik::coin::client(c);
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto tip = server->latest_height();
    const std::uint32_t height = co_await std::move(tip);
    engine::set_dkg_params(*conn, name, id, n, t, funding_account, engine::dkg_birth_height(height));
}

void init_dkg(Coin c) {
    auto conn = get_connection(c);
    const std::uint32_t account = engine::get_funding_account(*conn);
    const engine::DKGParams params = engine::get_dkg_params(*conn, account);
    engine::get_mailbox_account(zenvik::coin::network(c), *conn, account, params.birth_height, params.id);
}

bool has_dkg_params(Coin c) {
    auto conn = get_connection(c);
    return engine::has_dkg_params(*conn);
}

void set_dkg_address(std::uint8_t id, std::string address, Coin c) {
    auto conn = get_connection(c);
    engine::set_dkg_address(*conn, id, address);
}

std::vector<std::string> get_dkg_addresses(Coin c) {
    auto conn = get_connection(c);
    return engine::get_dkg_addresses(*conn);
}

bool has_dkg_addresses(Coin c) {
    auto conn = get_connection(c);
    return engine::has_dkg_addresses(*conn);
}

void cancel_dkg(Coin c) {
    auto conn = get_connection(c);
    const std::uint32_t account = engine::get_funding_account(*conn);
    // Every step is a delete: done together, a failure leaves the key generation as it was.
    zenvik::db::in_transaction(*conn, [&] { engine::cancel_dkg(*conn, account); });
}

} // namespace zenvik::api::frost
