// Transaction prices from the price service's history (through a loopback HTTPS server), the currency
// change, the carry-over of pending payments, user memos and the budget sums.

#include "bridge_harness.h"
#include "bridge_ops.h"
#include "budget/budget.h"
#include "coin/coin.h"
#include "db/keys.h"
#include "engine_https_server.h"
#include "init/log.h"
#include "scratch_database.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace zenvik;
using namespace zenvik::test;

namespace {

const std::string kPath = "/api/v3/coins/zcash/market_chart";

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const bridge::EngineError& e) {
        return e.what();
    }
    return "(no error)";
}

// Every log line of the engine from the moment it is made.
struct LogCapture {
    LogCapture() {
        log::install(log::Filter::parse("trace"));
        log::set_filter(log::Filter::parse("trace"));
        log::set_forwarder([this](const log::Record& r) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(r.message);
        });
    }
    ~LogCapture() { log::set_forwarder(nullptr); }
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

struct PriceServer {
    EngineHttpsServer server;
    PriceServer() { budget::set_price_service({server.url(""), server.certificate_pem()}); }
    ~PriceServer() { budget::set_price_service({}); }
    static std::string target(std::uint32_t days, const std::string& currency = "usd",
                              const std::string& key = "key") {
        return kPath + "?vs_currency=" + currency + "&days=" + std::to_string(days) +
               "&x_cg_demo_api_key=" + key;
    }
    void answer(std::uint32_t days, const std::string& body) {
        ScriptedAnswer a;
        a.body = body;
        server.answer(target(days), a);
    }
    void answer_all(const std::string& body) {
        for (const std::uint32_t days : {1u, 90u, 365u})
            answer(days, body);
    }
};

struct PriceDatabase : ScratchDatabase {
    std::uint32_t account = db::store_account_metadata(c, "a", std::nullopt, std::nullopt, 1, false, false);
    std::uint32_t tx(std::uint32_t time, std::int64_t value = 100000000,
                     std::optional<double> price = std::nullopt,
                     std::optional<std::uint32_t> category = std::nullopt,
                     std::optional<std::uint32_t> acc = {}) {
        const std::vector<std::uint8_t> txid(32, std::uint8_t(++m_txids));
        c.prepare("INSERT INTO transactions(txid, height, account, time, value, price, category) VALUES (?, "
                  "1, ?, ?, "
                  "?, ?, ?)")
            .bind_all(txid, acc.value_or(account), time, value, price, category)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    std::optional<double> price(std::uint32_t id) {
        auto s = c.prepare("SELECT price FROM transactions WHERE id_tx = ?");
        s.bind(1, id);
        s.step();
        return s.opt_f64(0);
    }
    std::optional<std::uint32_t> category(std::uint32_t id) {
        auto s = c.prepare("SELECT category FROM transactions WHERE id_tx = ?");
        s.bind(1, id);
        s.step();
        return s.opt_u32(0);
    }

private:
    int m_txids = 0;
};

TEST(PriceHistory, ResponseBodiesBecomeQuotesOrTheirErrors) {
    struct Case {
        const char* body;
        std::vector<budget::PriceQuote> quotes;
        const char* error;
    };
    const Case cases[] = {
        {R"({"prices":[[5999,30.5]]})", {{5, 30.5}}, nullptr},
        {R"({"prices":[[1000,7],[2999,8.25]],"market_caps":[]})", {{1, 7}, {2, 8.25}}, nullptr},
        {R"({"prices":[]})", {}, nullptr},
        {R"({"prices":[[5999.0,30.5]]})", {}, "time not int"},
        {R"({"prices":[[-1000,30.5]]})", {}, "time not int"},
        {R"({"prices":[[5999,"30.5"]]})", {}, "price not double"},
        {R"({"prices":[[5999]]})", {}, "price not double"},
        {R"({"prices":[[]]})", {}, "time not int"},
        {R"({"prices":[5999]})", {}, "price/time not array"},
        {R"({"prices":{"a":1}})", {}, "prices not array"},
        {R"({"total_volumes":[]})", {}, "No /prices"},
        {R"([1,2])", {}, "No /prices"},
    };
    for (const auto& k : cases) {
        if (k.error)
            EXPECT_EQ(error_of([&] { budget::parse_price_history(k.body); }), k.error) << k.body;
        else
            EXPECT_EQ(budget::parse_price_history(k.body), k.quotes) << k.body;
    }
    EXPECT_EQ(error_of([] {
                  budget::parse_price_history("<html>busy</html>");
              }).rfind("error decoding response body", 0),
              0u);
}

TEST(PriceHistory, TheRequestEncodesItsValuesAndNoErrorOrLogLineCarriesTheKey) {
    LogCapture logs;
    PriceServer prices;
    const std::string key = "k&y=1 +/\xC3\xBC";
    const std::string encoded_key = "k%26y%3D1%20%2B%2F%C3%BC";
    prices.answer(7, R"({"prices":[[1000,1.5]]})");
    ScriptedAnswer ok;
    ok.body = R"({"prices":[[1000,1.5]]})";
    prices.server.answer(PriceServer::target(7, "us%20d", encoded_key), ok);
    EXPECT_EQ(budget::get_historical_prices("us d", key, 7), (std::vector<budget::PriceQuote>{{1, 1.5}}));
    const auto seen = prices.server.received();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, PriceServer::target(7, "us%20d", encoded_key));
    bool agent = false;
    for (const auto& [name, value] : seen[0].headers)
        agent = agent || (name == "User-Agent" && value == "zenvik_api/1.0");
    EXPECT_TRUE(agent);

    std::vector<std::string> errors;
    ScriptedAnswer refused;
    refused.status = 401;
    refused.body = "bad key " + key;
    prices.server.answer(kPath, refused);
    errors.push_back(error_of([&] { budget::get_historical_prices("usd", key, 1); }));
    EXPECT_EQ(errors.back(), "HTTP status 401 for url (" + prices.server.url(kPath) + ")");
    ScriptedAnswer moved;
    moved.status = 302;
    moved.headers = {{"Location", "http://127.0.0.1:1/elsewhere?x_cg_demo_api_key=" + encoded_key}};
    prices.server.answer(kPath, moved);
    errors.push_back(error_of([&] { budget::get_historical_prices("usd", key, 1); }));
    budget::set_price_service({"http://127.0.0.1:" + std::to_string(prices.server.port()), ""});
    errors.push_back(error_of([&] { budget::get_historical_prices("usd", key, 1); }));
    EXPECT_EQ(errors.back().rfind("Not an https URL: http://127.0.0.1:", 0), 0u) << errors.back();
    {
        EngineHttpsServer closed;
        budget::set_price_service({closed.url(""), closed.certificate_pem()});
    }
    errors.push_back(error_of([&] { budget::get_historical_prices("usd", key, 1); }));

    auto lines = logs.lines();
    EXPECT_FALSE(lines.empty());
    lines.insert(lines.end(), errors.begin(), errors.end());
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("k&y"), std::string::npos) << line;
        EXPECT_EQ(line.find("k%26y"), std::string::npos) << line;
        EXPECT_EQ(line.find("x_cg_demo_api_key"), std::string::npos) << line;
    }
    for (const auto& e : errors)
        EXPECT_NE(e, "(no error)");
}

TEST(MissingPrices, EachTransactionGetsTheLastQuoteAtOrBeforeItsTime) {
    PriceServer prices;
    PriceDatabase d;
    prices.answer_all(R"({"prices":[[100000,10.0],[200000,20.0],[300000,30.0]]})");
    const auto t50 = d.tx(50), t100 = d.tx(100), t250 = d.tx(250), t400 = d.tx(400);
    const auto priced = d.tx(260, 1, 99.0);
    const auto other = d.tx(260, 1, std::nullopt, std::nullopt, d.account + 1);
    EXPECT_EQ(budget::fill_missing_tx_prices(d.c, d.account, "key", "usd"), 4u);
    EXPECT_EQ(d.price(t50), 10.0);
    EXPECT_EQ(d.price(t100), 10.0);
    EXPECT_EQ(d.price(t250), 20.0);
    EXPECT_EQ(d.price(t400), 30.0);
    EXPECT_EQ(d.price(priced), 99.0);
    EXPECT_FALSE(d.price(other)) << "another account's transaction";
    EXPECT_EQ(prices.server.requests(kPath), 3);

    // Nothing left to price: still the three requests, nothing changes.
    EXPECT_EQ(budget::fill_missing_tx_prices(d.c, d.account, "key", "usd"), 0u);
    EXPECT_EQ(prices.server.requests(kPath), 6);
    // A cleared price is filled again and counted.
    budget::set_tx_price(d.c, t250, std::nullopt);
    EXPECT_EQ(budget::fill_missing_tx_prices(d.c, d.account, "key", "usd"), 1u);
    EXPECT_EQ(d.price(t250), 20.0);
}

TEST(MissingPrices, TheRangesMergeInOrderAndAnyFailureStoresNothing) {
    PriceServer prices;
    PriceDatabase d;
    // Equal times keep the order 1, 90, 365 days: the last of them counts.
    prices.answer(1, R"({"prices":[[200000,2.0],[400000,4.0]]})");
    prices.answer(90, R"({"prices":[[200000,2.5],[100000,1.0]]})");
    prices.answer(365, R"({"prices":[[200000,2.7]]})");
    EXPECT_EQ(budget::get_historical_prices_all("usd", "key"),
              (std::vector<budget::PriceQuote>{{100, 1.0}, {200, 2.0}, {200, 2.5}, {200, 2.7}, {400, 4.0}}));
    const auto t = d.tx(200);
    const auto early = d.tx(10);
    EXPECT_EQ(budget::fill_missing_tx_prices(d.c, d.account, "key", "usd"), 2u);
    EXPECT_EQ(d.price(t), 2.7);
    EXPECT_EQ(d.price(early), 1.0);

    PriceDatabase fresh;
    const auto waiting = fresh.tx(300);
    prices.answer(365, "not json");
    EXPECT_EQ(error_of([&] {
                  budget::fill_missing_tx_prices(fresh.c, fresh.account, "key", "usd");
              }).rfind("error decoding response body", 0),
              0u);
    EXPECT_FALSE(fresh.price(waiting));
    prices.answer_all(R"({"prices":[]})");
    EXPECT_EQ(error_of([&] { budget::fill_missing_tx_prices(fresh.c, fresh.account, "key", "usd"); }),
              "No price data");
    EXPECT_FALSE(fresh.price(waiting));
}

TEST(Budgets, AmountsPerTransactionAndPerCategoryWithinTheRange) {
    PriceDatabase d;
    const auto salary = 1u, rent = 5u, food = 6u;
    d.tx(500, -200000000, 30.0, food);
    d.tx(999, -50000000, std::nullopt, food);
    d.tx(1000, -100000000, 40.0, food);
    d.tx(700, 300000000, 25.0, salary);
    d.tx(5000, -100000000, 10.0, rent);
    d.tx(600, -100000000, 10.0, std::nullopt);
    d.tx(600, -100000000, 10.0, food, d.account + 1);

    const auto amounts = budget::fetch_amounts(d.c, d.account, 0, 1000, food);
    ASSERT_EQ(amounts.size(), 2u) << "the end is exclusive";
    EXPECT_EQ(amounts[0].time, 500u);
    EXPECT_DOUBLE_EQ(amounts[0].amount, -60.0);
    EXPECT_EQ(amounts[1].time, 999u);
    EXPECT_EQ(amounts[1].amount, 0.0) << "no price, no amount";
    EXPECT_EQ(budget::fetch_amounts(d.c, d.account, 0, 4294967295u, food).size(), 3u);
    EXPECT_EQ(budget::fetch_amounts(d.c, d.account, 500, 501, food).size(), 1u) << "the start is inclusive";

    auto sums = budget::fetch_category_amounts(d.c, d.account, 0, 1000);
    std::sort(sums.begin(), sums.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(sums.size(), 2u) << "rent lies outside the range, uncategorised transactions are left out";
    EXPECT_EQ(sums[0].name, "Food & Groceries");
    EXPECT_DOUBLE_EQ(sums[0].amount, -60.0);
    EXPECT_FALSE(sums[0].income);
    EXPECT_EQ(sums[1].name, "Salary");
    EXPECT_DOUBLE_EQ(sums[1].amount, 75.0);
    EXPECT_TRUE(sums[1].income);
    d.c.exec("UPDATE transactions SET price = NULL WHERE category = 1");
    sums = budget::fetch_category_amounts(d.c, d.account, 0, 1000);
    ASSERT_EQ(sums.size(), 2u);
    for (const auto& s : sums) {
        if (s.income) {
            EXPECT_EQ(s.amount, 0.0);
        }
    }
}

TEST(TransactionNotes, CategoriesUserMemosAndTheCurrencyChange) {
    PriceDatabase d;
    const auto t = d.tx(1, 1, 3.0);
    const auto other = d.tx(1, 1, 5.0, std::nullopt, d.account + 1);
    const auto unpriced = d.tx(1);
    budget::set_tx_category(d.c, t, 4);
    EXPECT_EQ(d.category(t), std::optional<std::uint32_t>(4));
    budget::set_tx_category(d.c, t, std::nullopt);
    EXPECT_FALSE(d.category(t));
    budget::set_tx_category(d.c, 999, 4);

    const auto memo = [&] {
        auto s = d.c.prepare("SELECT u.user_memo FROM user_memos u JOIN transactions t ON t.txid = u.txid "
                             "AND t.account = u.account "
                             "WHERE u.account = ? AND t.id_tx = ?");
        s.bind_all(d.account, t);
        return s.step() ? std::optional(s.text(0)) : std::nullopt;
    };
    budget::set_user_memo(d.c, d.account, t, "first");
    budget::set_user_memo(d.c, d.account, t, "x");
    EXPECT_EQ(memo(), std::optional<std::string>("x"));
    budget::set_user_memo(d.c, d.account, t, "");
    EXPECT_FALSE(memo());
    budget::set_user_memo(d.c, d.account, t, "again");
    budget::set_user_memo(d.c, d.account, t, std::nullopt);
    EXPECT_FALSE(memo());

    budget::update_historical_prices(d.c, "eur", 2.0);
    EXPECT_EQ(d.price(t), 6.0);
    EXPECT_EQ(d.price(other), 10.0) << "every account's prices";
    EXPECT_FALSE(d.price(unpriced));
    EXPECT_EQ(db::get_prop(d.c, "currency"), std::optional<std::string>("eur"));

    // A currency code that cannot be recorded leaves the prices as they were.
    d.c.exec(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON props BEGIN SELECT RAISE(ABORT, 'props are read-only'); "
        "END");
    EXPECT_EQ(error_of([&] { budget::update_historical_prices(d.c, "chf", 0.5); }), "props are read-only");
    EXPECT_EQ(d.price(t), 6.0);
    EXPECT_EQ(db::get_prop(d.c, "currency"), std::optional<std::string>("eur"));
}

TEST(PendingPayments, PriceAndCategoryGoToTheConfirmedTransactionAndOldRowsGo) {
    struct Case {
        std::uint32_t height;
        std::vector<std::uint32_t> kept_heights;
    };
    const Case cases[] = {
        {150, {49, 50, 60, 200}}, {99, {10, 49, 50, 60, 200}}, {100, {10, 49, 50, 60, 200}}};
    for (const auto& k : cases) {
        PriceDatabase d;
        const auto priced = d.tx(1);
        const auto cleared = d.tx(2, 1, 8.0, 3);
        const auto untouched = d.tx(3, 1, 9.0, 4);
        const auto txid_of = [&](std::uint32_t id) {
            auto s = d.c.prepare("SELECT txid FROM transactions WHERE id_tx = ?");
            s.bind(1, id);
            s.step();
            return s.blob(0);
        };
        auto pending =
            d.c.prepare("INSERT INTO pending_txs(account, txid, height, price, category) VALUES (?, ?, ?, "
                        "?, ?)");
        const std::vector<std::uint8_t> unknown(32, 0xAA);
        struct Row {
            std::uint32_t account;
            std::vector<std::uint8_t> txid;
            std::uint32_t height;
            std::optional<double> price;
            std::optional<std::uint32_t> category;
        };
        const Row rows[] = {{d.account, txid_of(priced), 10, 12.5, 7},
                            {d.account + 1, txid_of(cleared), 49, std::nullopt, std::nullopt},
                            {d.account, unknown, 50, 1.0, 1},
                            {d.account, std::vector<std::uint8_t>(32, 0xBB), 60, 1.0, 1},
                            {d.account, std::vector<std::uint8_t>(32, 0xCC), 200, 1.0, 1}};
        for (const auto& r : rows) {
            pending.bind_all(r.account, r.txid, r.height, r.price, r.category).run();
            pending.reset();
        }
        budget::merge_pending_txs(d.c, d.account, k.height);
        EXPECT_EQ(d.price(priced), 12.5);
        EXPECT_EQ(d.category(priced), std::optional<std::uint32_t>(7));
        EXPECT_FALSE(d.price(cleared)) << "matched by transaction id alone, NULL copied";
        EXPECT_FALSE(d.category(cleared));
        EXPECT_EQ(d.price(untouched), 9.0);
        std::vector<std::uint32_t> kept;
        auto s = d.c.prepare("SELECT height FROM pending_txs ORDER BY height");
        while (s.step())
            kept.push_back(s.u32(0));
        EXPECT_EQ(kept, k.kept_heights) << "height " << k.height << "; another account's row stays";
    }
}

TEST(PriceOperations, TheBridgeSetsSumsFillsAndRescalesPrices) {
    PriceServer prices;
    prices.answer_all(R"({"prices":[[1000,50.0]]})");
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(0), dir.file("prices.db"), std::nullopt);
    std::uint32_t id = 0;
    {
        auto conn = coin::get_connection(c);
        c.account = db::store_account_metadata(*conn, "a", std::nullopt, std::nullopt, 1, false, false);
        conn->prepare("INSERT INTO transactions(txid, height, account, time, value) VALUES (x'01', 1, ?, 10, "
                      "-100000000)")
            .bind_all(c.account)
            .run();
        id = std::uint32_t(conn->last_insert_rowid());
    }
    EXPECT_EQ(success<std::uint32_t>(call_async(51, Args() << std::string("key") << std::string("usd") << c)),
              1u);
    success_void(call_async(150, Args() << id << std::optional<std::uint32_t>(6) << c));
    auto amounts = success<std::vector<wire::TimeAmount>>(
        call_async(47, Args() << std::optional<std::uint32_t>() << std::optional<std::uint32_t>()
                              << std::uint32_t(6) << c));
    ASSERT_EQ(amounts.size(), 1u);
    EXPECT_EQ(amounts[0].amount, -50.0);
    success_void(call_async(172, Args() << std::string("eur") << 2.0 << c));
    const auto sums = success<std::vector<wire::CategoryAmount>>(
        call_async(48, Args() << std::optional<std::uint32_t>(10) << std::optional<std::uint32_t>(11) << c));
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums[0].amount, -100.0);
    success_void(call_async(151, Args() << id << std::optional<double>() << c));
    EXPECT_TRUE(
        success<std::vector<wire::CategoryAmount>>(
            call_async(48, Args() << std::optional<std::uint32_t>() << std::optional<std::uint32_t>() << c))
            .at(0)
            .amount == 0.0);
    success_void(call_async(152, Args() << id << std::optional<std::string>("lunch") << c));
    {
        auto conn = coin::get_connection(c);
        EXPECT_EQ(db::get_prop(*conn, "currency"), std::optional<std::string>("eur"));
        auto s = conn->prepare("SELECT u.user_memo FROM user_memos u JOIN transactions t ON t.txid = u.txid "
                               "AND t.account = u.account "
                               "WHERE u.account = ? AND t.id_tx = ?");
        s.bind_all(c.account, id);
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.text(0), "lunch");
    }
    ScriptedAnswer busy;
    busy.status = 503;
    prices.server.answer(PriceServer::target(1), busy);
    EXPECT_EQ(failure(call_async(51, Args() << std::string("key") << std::string("usd") << c)).second,
              "HTTP status 503 for url (" + prices.server.url(kPath) + ")");
    coin::close_pool(c.dbFilepath);
}

} // namespace
