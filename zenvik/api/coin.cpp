// The engine context `Coin` and its setters: every setter returns a new value, the engine keeps none.

#include "bridge_ops.h"
#include "coin/settings.h"

namespace zenvik::api::coin {

Coin coin_new(std::optional<std::uint8_t> network) {
    Coin c;
    c.coin = network.value_or(0);
    return c;
}

void coin_get_name(Coin c) {
    if (c.coin > 3)
        throw zenvik::bridge::EngineError("not implemented");
}

Coin coin_set_lwd(Coin c, std::uint8_t server_type, std::string url) {
    c.serverType = server_type;
    c.url = std::move(url);
    return c;
}

Coin coin_set_proxy(Coin c, std::string proxy) {
    c.proxy = std::move(proxy);
    return c;
}

Coin coin_set_use_tor(Coin c, bool use_tor) {
    c.useTor = use_tor;
    return c;
}

void init_datadir(std::string directory) {
    zenvik::coin::init_datadir(directory);
}

} // namespace zenvik::api::coin

namespace zenvik::api::network {
void init_datadir(std::string directory) {
    zenvik::coin::init_datadir(directory);
}
} // namespace zenvik::api::network

#include "coin/coin.h"
#include "db/schema.h"

namespace zenvik::api::coin {

void close_pool(std::string path) {
    zenvik::coin::close_pool(path);
}

Coin coin_open_database(Coin c, std::string path, std::optional<std::string> password) {
    return zenvik::coin::open_database(c, path, password);
}

Coin coin_set_account(Coin c, std::uint32_t account) {
    auto conn = zenvik::coin::get_connection(c);
    zenvik::db::put_prop(*conn, "account", std::to_string(account));
    c.account = account;
    return c;
}

std::optional<std::string> get_prop(std::string key, Coin c) {
    auto conn = zenvik::coin::get_connection(c);
    return zenvik::db::get_prop(*conn, key);
}

void put_prop(std::string key, std::string value, Coin c) {
    auto conn = zenvik::coin::get_connection(c);
    zenvik::db::put_prop(*conn, key, value);
}

} // namespace zenvik::api::coin
