#include "api/network_info.h"

#include "bridge_harness.h"
#include "bridge_records.h"
#include "engine_https_server.h"

#include <gtest/gtest.h>

namespace zenvik::api::network {
namespace {

using test::EngineHttpsServer;
using test::ScriptedAnswer;

constexpr std::int32_t op_price = 65;
constexpr std::int32_t op_rate = 69;
constexpr std::int32_t op_name = 74;
constexpr std::int32_t op_currencies = 77;
constexpr std::int32_t op_lwd_list = 127;

ScriptedAnswer json_answer(std::string body, unsigned status = 200) {
    ScriptedAnswer a;
    a.status = status;
    a.headers = {{"Content-Type", "application/json"}};
    a.body = std::move(body);
    return a;
}

void point_at(const EngineHttpsServer& server) {
    InfoSettings s;
    s.lwd_list_base = server.url("");
    s.coingecko_base = server.url("");
    s.extra_roots_pem = server.certificate_pem();
    set_info_settings(s);
}

std::string header_of(const test::ReceivedRequest& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (k == name)
            return v;
    return {};
}

TEST(LwdList, EntriesAreReadFieldByFieldAndNeverDropped) {
    const auto list = parse_lwd_list(R"({"servers": [
        {"hostname": "zec.rocks", "port": 443, "height": 2750000, "online": true, "uptime_30d": 0.9987,
         "node_version": "v0.4.17", "ping": 12.9},
        {"hostname": "abcdefghijklmnop.onion", "online": "true", "uptime_30d": "high"},
        {"hostname": 7, "port": -1, "height": 4294967297, "uptime_30d": -0.5, "ping": 1e12},
        "not an object",
        {"hostname": "x.onion", "port": 9067, "online": false, "uptime_30d": 1.0}
    ]})");
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].server, "https://zec.rocks:443");
    EXPECT_FALSE(list[0].isOnion);
    EXPECT_EQ(list[0].height, 2750000u);
    EXPECT_EQ(list[0].status, "online");
    EXPECT_EQ(list[0].uptime, 99u);
    EXPECT_EQ(list[0].nodeVersion, "v0.4.17");
    EXPECT_EQ(list[0].ping, 12u);

    EXPECT_EQ(list[1].server, "http://abcdefghijklmnop.onion:9067");
    EXPECT_TRUE(list[1].isOnion);
    EXPECT_EQ(list[1].status, "offline");
    EXPECT_EQ(list[1].uptime, 0u);

    EXPECT_EQ(list[2].server, "https://:9067");
    EXPECT_EQ(list[2].height, 1u);
    EXPECT_EQ(list[2].uptime, 0u);
    EXPECT_EQ(list[2].ping, 4294967295u);
    EXPECT_EQ(list[2].nodeVersion, "");

    EXPECT_EQ(list[3].server, "https://:9067");
    EXPECT_EQ(list[3].status, "offline");

    // Exactly ".onion" plus at least one character before it.
    EXPECT_TRUE(list[4].isOnion);
    EXPECT_EQ(list[4].server, "http://x.onion:9067");
    EXPECT_EQ(list[4].uptime, 100u);

    EXPECT_TRUE(parse_lwd_list(R"({"servers": {}})").empty());
    EXPECT_TRUE(parse_lwd_list(R"({"other": []})").empty());
    EXPECT_TRUE(parse_lwd_list(R"([1, 2])").empty());
}

TEST(LwdList, TheOperationAsksForTheNetworksChain) {
    EngineHttpsServer server;
    server.answer("/api/v0/zec.json",
                  json_answer(R"({"servers": [{"hostname": "lwd.example", "port": 9067, "online": true}]})"));
    point_at(server);
    EXPECT_TRUE(test::success<std::vector<wire::LWDInfo>>(test::call_async(op_lwd_list, test::Args() << std::uint8_t{2}))
                    .empty());
    EXPECT_EQ(server.requests(), 0);
    for (const auto& [network, chain] : std::vector<std::pair<std::uint8_t, std::string>>{
             {0, "main"}, {1, "test"}, {3, "main"}}) {
        const auto list =
            test::success<std::vector<wire::LWDInfo>>(test::call_async(op_lwd_list, test::Args() << network));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].server, "https://lwd.example:9067");
        EXPECT_EQ(server.received().back().target, "/api/v0/zec.json?chain=" + chain);
    }
    server.answer("/api/v0/zec.json", json_answer("{}", 503));
    const auto [action, text] = test::failure(test::call_async(op_lwd_list, test::Args() << std::uint8_t{0}));
    EXPECT_EQ(action, 1);
    EXPECT_EQ(text, "Server list answered with status 503");
}

TEST(Prices, CodesAndKeysArePercentEncodedAndTheAgentIsNamed) {
    EngineHttpsServer server;
    server.answer("/api/v3/simple/price", json_answer(R"({"zcash": {"usd": 35.5, "eur": 31, "u s&d": 2.5}})"));
    point_at(server);
    EXPECT_EQ(test::success<double>(
                  test::call_async(op_price, test::Args() << std::string("key") << std::string("usd"))),
              35.5);
    const auto first = server.received().back();
    EXPECT_EQ(first.target, "/api/v3/simple/price?ids=zcash&vs_currencies=usd&x_cg_demo_api_key=key");
    EXPECT_EQ(header_of(first, "User-Agent"), "zenvik_api/1.0");

    // A code or key with query characters cannot add parameters of its own.
    EXPECT_EQ(test::success<double>(test::call_async(
                  op_price, test::Args() << std::string("k&ey=1#x") << std::string("u s&d"))),
              2.5);
    EXPECT_EQ(server.received().back().target,
              "/api/v3/simple/price?ids=zcash&vs_currencies=u%20s%26d&x_cg_demo_api_key=k%26ey%3D1%23x");

    const auto rate = test::success<wire::ExchangeRate>(
        test::call_async(op_rate, test::Args() << std::string("key") << std::string("usd") << std::string("eur")));
    EXPECT_EQ(rate.price1, 35.5);
    EXPECT_EQ(rate.price2, 31.0);
    EXPECT_EQ(rate.currency1, "usd");
    EXPECT_EQ(rate.currency2, "eur");
    EXPECT_EQ(server.received().back().target,
              "/api/v3/simple/price?ids=zcash&vs_currencies=usd,eur&x_cg_demo_api_key=key");
}

TEST(Prices, MissingPricesAndFailuresAreNamedWithoutTheKey) {
    EngineHttpsServer server;
    server.answer("/api/v3/simple/price", json_answer(R"({"zcash": {"usd": "35.5", "eur": 31}})"));
    point_at(server);
    struct Case {
        std::int32_t op;
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {op_price, {"key", "usd"}, "Price not found for currency: usd"},
        {op_price, {"key", "gbp"}, "Price not found for currency: gbp"},
        {op_rate, {"key", "eur", "gbp"}, "Price not found for currency: gbp"},
        {op_rate, {"key", "usd", "eur"}, "Price not found for currency: usd"},
    };
    for (const auto& c : cases) {
        const auto reply = c.args.size() == 2
                               ? test::call_async(c.op, test::Args() << c.args[0] << c.args[1])
                               : test::call_async(c.op, test::Args() << c.args[0] << c.args[1] << c.args[2]);
        EXPECT_EQ(test::failure(reply), (std::pair<int, std::string>{1, c.error}));
    }
    server.answer("/api/v3/simple/price", json_answer(R"({"status": "invalid key"})", 401));
    EXPECT_EQ(test::failure(test::call_async(op_price, test::Args() << std::string("s3cret") << std::string("usd"))),
              (std::pair<int, std::string>{1, "Price service answered with status 401"}));

    // A server that is gone, and a URL the client refuses (its error repeats the URL with the query):
    // neither error carries the key.
    for (const char* base : {"https://127.0.0.1:1", "http://127.0.0.1:1"}) {
        SCOPED_TRACE(base);
        InfoSettings s;
        s.coingecko_base = base;
        set_info_settings(s);
        const auto [action, text] =
            test::failure(test::call_async(op_price, test::Args() << std::string("s3cret") << std::string("usd")));
        EXPECT_EQ(action, 1);
        EXPECT_EQ(text.rfind("Price service request failed: ", 0), 0u) << text;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
}

TEST(Prices, SupportedCurrenciesAreAListOfTexts) {
    EngineHttpsServer server;
    server.answer("/api/v3/simple/supported_vs_currencies", json_answer(R"(["btc", "usd", "eur"])"));
    point_at(server);
    EXPECT_EQ(test::success<std::vector<std::string>>(test::call_async(op_currencies, test::Args() << std::string("k y"))),
              (std::vector<std::string>{"btc", "usd", "eur"}));
    EXPECT_EQ(server.received().back().target, "/api/v3/simple/supported_vs_currencies?x_cg_demo_api_key=k%20y");
    server.answer("/api/v3/simple/supported_vs_currencies", json_answer(R"(["btc", 3])"));
    EXPECT_EQ(test::failure(test::call_async(op_currencies, test::Args() << std::string("k"))).second,
              "Price service answer is not a list of currencies");
}

TEST(NetworkName, EachNetworkNumberHasItsName) {
    const std::pair<std::uint8_t, const char*> names[] = {{0, "mainnet"}, {1, "testnet"}, {2, "regnet"}, {3, "zsa"}};
    for (const auto& [number, name] : names) {
        wire::Coin c;
        c.coin = number;
        EXPECT_EQ(test::success<std::string>(test::call_async(op_name, test::Args() << c)), name);
    }
    wire::Coin c;
    c.coin = 4;
    EXPECT_EQ(test::failure(test::call_async(op_name, test::Args() << c)),
              (std::pair<int, std::string>{1, "not implemented"}));
}

} // namespace
} // namespace zenvik::api::network
