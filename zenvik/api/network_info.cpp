#include "api/network_info.h"

#include "bridge/dispatch.h"
#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "net/https_client.h"
#include "net/lwd_server.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <mutex>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::api::network {
namespace {

using nlohmann::json;

std::mutex g_mutex;
InfoSettings g_settings;

InfoSettings settings() {
    std::lock_guard lock(g_mutex);
    return g_settings;
}

// Fraction dropped; negative values and NaN give 0, values too large the largest.
std::uint32_t saturating_u32(double value) {
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

double number_or_zero(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::optional<std::uint64_t> non_negative_integer(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return std::nullopt;
}

// The price service's API key rides in the query: no error text may carry the URL, or the key with it.
std::string scrub(std::string text, const std::string& key) {
    for (const std::string& secret : {key, percent_encode(key)}) {
        if (secret.empty())
            continue;
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

boost::asio::awaitable<json> coingecko_get(const std::string& target, const std::string& key) {
    const InfoSettings s = settings();
    net::HttpsSettings hs;
    hs.connect_timeout = std::chrono::seconds(15);
    hs.request_timeout = std::chrono::seconds(15);
    net::HttpsClient client(hs, s.extra_roots_pem);
    net::HttpsResponse response;
    net::Headers headers;
    headers.emplace_back("User-Agent", "zenvik_api/1.0");
    try {
        response = co_await client.async_get(s.coingecko_base + target, headers);
    } catch (const net::HttpsError& e) {
        throw bridge::EngineError("Price service request failed: " + scrub(e.what(), key));
    }
    if (response.status >= 400)
        throw bridge::EngineError("Price service answered with status " + std::to_string(response.status));
    try {
        co_return json::parse(response.body);
    } catch (const json::exception& e) {
        throw bridge::EngineError(std::string("Price service answer is not JSON: ") + e.what());
    }
}

double price_of(const json& answer, const std::string& currency) {
    if (answer.is_object()) {
        const auto zcash = answer.find("zcash");
        if (zcash != answer.end() && zcash->is_object()) {
            const auto price = zcash->find(currency);
            if (price != zcash->end() && price->is_number())
                return price->get<double>();
        }
    }
    throw bridge::EngineError("Price not found for currency: " + currency);
}

} // namespace

void set_info_settings(InfoSettings s) {
    std::lock_guard lock(g_mutex);
    g_settings = std::move(s);
}

std::vector<wire::LWDInfo> parse_lwd_list(std::string_view text) {
    const json answer = json::parse(text);
    std::vector<wire::LWDInfo> out;
    if (!answer.is_object())
        return out;
    const auto servers = answer.find("servers");
    if (servers == answer.end() || !servers->is_array())
        return out;
    for (const json& entry : *servers) {
        wire::LWDInfo info;
        const json object = entry.is_object() ? entry : json::object();
        const auto host = object.find("hostname");
        const std::string hostname = host != object.end() && host->is_string() ? host->get<std::string>() : "";
        const std::uint64_t port = non_negative_integer(object, "port").value_or(9067);
        info.isOnion = hostname.size() >= 6 && hostname.compare(hostname.size() - 6, 6, ".onion") == 0;
        info.server = std::string(info.isOnion ? "http" : "https") + "://" + hostname + ":" + std::to_string(port);
        info.height = static_cast<std::uint32_t>(non_negative_integer(object, "height").value_or(0) & 0xFFFFFFFFu);
        const auto online = object.find("online");
        info.status = online != object.end() && online->is_boolean() && online->get<bool>() ? "online" : "offline";
        info.uptime = saturating_u32(number_or_zero(object, "uptime_30d") * 100.0);
        info.ping = saturating_u32(number_or_zero(object, "ping"));
        const auto version = object.find("node_version");
        info.nodeVersion = version != object.end() && version->is_string() ? version->get<std::string>() : "";
        out.push_back(std::move(info));
    }
    return out;
}

boost::asio::awaitable<std::vector<wire::LWDInfo>> query_lwd_list(std::uint8_t coin) {
    if (coin == 2)
        co_return std::vector<wire::LWDInfo>{};
    const std::string chain = coin == 1 ? "test" : "main";
    const InfoSettings s = settings();
    net::HttpsClient client({}, s.extra_roots_pem);
    const auto response = co_await client.async_get(s.lwd_list_base + "/api/v0/zec.json?chain=" + chain);
    if (response.status >= 400)
        throw bridge::EngineError("Server list answered with status " + std::to_string(response.status));
    try {
        co_return parse_lwd_list(response.body);
    } catch (const json::exception& e) {
        throw bridge::EngineError(std::string("Server list answer is not JSON: ") + e.what());
    }
}

std::string get_network_name(Coin c) {
    switch (c.coin) {
    case 0: return "mainnet";
    case 1: return "testnet";
    case 2: return "regnet";
    case 3: return "zsa";
    default: throw bridge::EngineError("not implemented");
    }
}

// The awaited calls are statements of their own: g++ 12 destroys temporaries of a co_await's operand twice.
boost::asio::awaitable<std::uint32_t> get_current_height(Coin c) {
    auto open = zenvik::coin::client(std::move(c));
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto tip = server->latest_height();
    co_return co_await std::move(tip);
}

bool ironwood_active_at(const zcash_trees::Network& network, std::uint32_t tip) {
    const auto activation = network.activation_height(zcash_trees::NetworkUpgrade::Nu6_3);
    return activation && tip >= *activation;
}

boost::asio::awaitable<bool> is_ironwood_active(Coin c) {
    const zcash_trees::Network network = zenvik::coin::network(c);
    auto open = zenvik::coin::client(std::move(c));
    const std::unique_ptr<net::LwdServer> server = co_await std::move(open);
    auto tip = server->latest_height();
    const std::uint32_t height = co_await std::move(tip);
    co_return ironwood_active_at(network, height);
}

boost::asio::awaitable<double> get_coingecko_price(std::string api_key, std::string currency) {
    const json answer = co_await coingecko_get("/api/v3/simple/price?ids=zcash&vs_currencies=" +
                                                   percent_encode(currency) +
                                                   "&x_cg_demo_api_key=" + percent_encode(api_key),
                                               api_key);
    co_return price_of(answer, currency);
}

boost::asio::awaitable<ExchangeRate> get_exchange_rate(std::string api_key, std::string currency1,
                                                       std::string currency2) {
    const json answer = co_await coingecko_get("/api/v3/simple/price?ids=zcash&vs_currencies=" +
                                                   percent_encode(currency1) + "," + percent_encode(currency2) +
                                                   "&x_cg_demo_api_key=" + percent_encode(api_key),
                                               api_key);
    ExchangeRate rate;
    rate.price1 = price_of(answer, currency1);
    rate.price2 = price_of(answer, currency2);
    rate.currency1 = currency1;
    rate.currency2 = currency2;
    co_return rate;
}

boost::asio::awaitable<std::vector<std::string>> get_supported_vs_currencies(std::string api_key) {
    const json answer =
        co_await coingecko_get("/api/v3/simple/supported_vs_currencies?x_cg_demo_api_key=" + percent_encode(api_key),
                               api_key);
    if (!answer.is_array())
        throw bridge::EngineError("Price service answer is not a list of currencies");
    std::vector<std::string> out;
    for (const auto& item : answer) {
        if (!item.is_string())
            throw bridge::EngineError("Price service answer is not a list of currencies");
        out.push_back(item.get<std::string>());
    }
    co_return out;
}

} // namespace zenvik::api::network
