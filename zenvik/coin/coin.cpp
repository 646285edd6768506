#include "coin/coin.h"

#include "db/schema.h"

#include <charconv>
#include <map>
#include <mutex>

namespace zenvik::coin {
namespace {

std::mutex g_pools_mutex;
std::map<std::string, std::shared_ptr<Pool>>& pools() {
    static auto* registry = new std::map<std::string, std::shared_ptr<Pool>>();
    return *registry;
}

template <class T> T parse_number(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, value);
    if (text.empty())
        throw bridge::EngineError("cannot parse integer from empty string");
    if (res.ec == std::errc::result_out_of_range)
        throw bridge::EngineError("number too large to fit in target type");
    if (res.ec != std::errc{} || res.ptr != end)
        throw bridge::EngineError("invalid digit found in string");
    return value;
}

// The network a database belongs to when the caller does not say: read from its path.
std::string network_of_path(const std::string& path) {
    if (path.find("testnet") != std::string::npos)
        return "1";
    if (path.find("zsa") != std::string::npos)
        return "3";
    if (path.find("regtest") != std::string::npos)
        return "2";
    return "0";
}

} // namespace

void register_pool(const std::string& path, std::shared_ptr<Pool> pool) {
    std::shared_ptr<Pool> replaced;
    std::lock_guard lock(g_pools_mutex);
    auto& slot = pools()[path];
    replaced = std::exchange(slot, std::move(pool));
    // `replaced` lets go after the lock: its connections close outside it.
}

std::shared_ptr<Pool> find_pool(const std::string& path) {
    std::lock_guard lock(g_pools_mutex);
    auto it = pools().find(path);
    return it == pools().end() ? nullptr : it->second;
}

void close_pool(const std::string& path) {
    std::shared_ptr<Pool> removed;
    std::lock_guard lock(g_pools_mutex);
    auto it = pools().find(path);
    if (it != pools().end()) {
        removed = std::move(it->second);
        pools().erase(it);
    }
}

std::shared_ptr<Pool> get_pool(const Coin& c) {
    auto pool = find_pool(c.dbFilepath);
    if (!pool)
        throw NotOpened();
    return pool;
}

PooledConnection get_connection(const Coin& c) {
    return get_pool(c)->acquire();
}

std::string get_name(const Coin& c) {
    static const char* names[] = {"mainnet", "testnet", "regnet", "zsa"};
    if (c.coin > 3)
        throw bridge::EngineError("not implemented");
    return names[c.coin];
}

zcash_trees::Network network(const Coin& c) {
    return zcash_trees::Network::from_coin(c.coin, c.dbFilepath);
}

db::OpenOptions connect_options(const std::string& path, const std::optional<std::string>& password) {
    const zcash_trees::ConnectOptions options = zcash_trees::get_connect_options(path, password);
    db::OpenOptions o;
    o.filename = options.filename;
    o.create_if_missing = options.create_if_missing;
    for (const auto& [name, value] : options.pragmas)
        if (name == "key")
            o.key_literal = value;
    return o;
}

Coin open_database(const Coin& c, const std::string& path, const std::optional<std::string>& password) {
    const zcash_trees::Network caller_network = network(c);
    auto pool = Pool::create(connect_options(path, password));
    {
        auto conn = pool->acquire();
        db::create_schema(*conn);
        db::put_prop(*conn, "coin", c.coin != 0 ? std::to_string(c.coin) : network_of_path(path));
    }
    register_pool(path, pool);

    auto conn = pool->acquire();
    const std::uint8_t coin =
        parse_number<std::uint8_t>(db::get_prop(*conn, "coin").value_or(std::to_string(c.coin)));
    const std::uint32_t account = parse_number<std::uint32_t>(db::get_prop(*conn, "account").value_or("0"));
    db::migrate_sapling_addresses(caller_network, *conn);
    db::backfill_diversifier_index(*conn);

    Coin bound = c;
    bound.dbFilepath = path;
    bound.coin = coin;
    bound.account = account;
    return bound;
}

} // namespace zenvik::coin
