#include "budget/budget.h"

namespace zenvik::budget {

std::vector<TxUSD> fetch_missing_tx_prices(db::Connection& c, std::uint32_t account) {
    auto s =
        c.prepare("SELECT id_tx, time FROM transactions WHERE account = ?1 AND price IS NULL ORDER BY time");
    s.bind(1, account);
    std::vector<TxUSD> out;
    while (s.step())
        out.push_back(TxUSD{s.u32(0), s.u32(1), 0});
    return out;
}

void store_tx_prices(db::Connection& c, const std::vector<TxUSD>& prices) {
    for (const auto& p : prices)
        set_tx_price(c, p.id_tx, p.price);
}

void set_tx_price(db::Connection& c, std::uint32_t id_tx, std::optional<double> price) {
    c.prepare("UPDATE transactions SET price = ?2 WHERE id_tx = ?1").bind_all(id_tx, price).run();
}

void set_tx_category(db::Connection& c, std::uint32_t id_tx, std::optional<std::uint32_t> category) {
    c.prepare("UPDATE transactions SET category = ?2 WHERE id_tx = ?1").bind_all(id_tx, category).run();
}

void set_user_memo(db::Connection& c, std::uint32_t account, std::uint32_t id_tx,
                   const std::optional<std::string>& memo) {
    // Stored under the transaction's id, which stays its own across a reset; a number that names no
    // transaction of the account stores nothing.
    if (memo && !memo->empty())
        c.prepare("INSERT OR REPLACE INTO user_memos(account, txid, user_memo) SELECT account, txid, ?3 FROM "
                  "transactions WHERE account = ?1 AND id_tx = ?2")
            .bind_all(account, id_tx, *memo)
            .run();
    else
        c.prepare(
             "DELETE FROM user_memos WHERE account = ?1 AND txid IN (SELECT txid FROM transactions WHERE "
             "account = ?1 AND id_tx = ?2)")
            .bind_all(account, id_tx)
            .run();
}

std::vector<wire::TimeAmount> fetch_amounts(db::Connection& c, std::uint32_t account, std::uint32_t from,
                                            std::uint32_t to, std::uint32_t category) {
    auto s = c.prepare("SELECT time, value, price FROM transactions WHERE account = ?1 AND time >= ?2 AND "
                       "time < ?3 AND category = ?4 ORDER BY time");
    s.bind_all(account, from, to, category);
    std::vector<wire::TimeAmount> out;
    while (s.step())
        out.push_back(wire::TimeAmount{s.u32(0), double(s.i64(1)) * s.f64(2) / 1e8});
    return out;
}

std::vector<wire::CategoryAmount> fetch_category_amounts(db::Connection& c, std::uint32_t account,
                                                         std::uint32_t from, std::uint32_t to) {
    auto s =
        c.prepare("SELECT k.name, COALESCE(SUM(t.value * t.price), 0) / 1e8, k.income FROM transactions t "
                  "JOIN categories k ON k.id_category = t.category "
                  "WHERE t.account = ?1 AND t.time >= ?2 AND t.time < ?3 GROUP BY k.id_category");
    s.bind_all(account, from, to);
    std::vector<wire::CategoryAmount> out;
    while (s.step())
        out.push_back(wire::CategoryAmount{s.text(0), s.f64(1), s.boolean(2)});
    return out;
}

void update_historical_prices(db::Connection& c, const std::string& currency, double rate) {
    // Prices rescaled under the old code, or the new code over unscaled prices, would both be wrong.
    db::in_transaction(c, [&] {
        c.prepare("UPDATE transactions SET price = price * ?1 WHERE price IS NOT NULL").bind_all(rate).run();
        c.prepare("INSERT OR REPLACE INTO props (key, value) VALUES ('currency', ?1)")
            .bind_all(currency)
            .run();
    });
}

void merge_pending_txs(db::Connection& c, std::uint32_t account, std::uint32_t height) {
    // Matched by transaction id alone; where two accounts' payments share one, the account's own comes first.
    c.prepare("UPDATE transactions SET "
              "price = (SELECT p.price FROM pending_txs p WHERE p.txid = transactions.txid "
              "  ORDER BY p.account = ?1 DESC LIMIT 1), "
              "category = (SELECT p.category FROM pending_txs p WHERE p.txid = transactions.txid "
              "  ORDER BY p.account = ?1 DESC LIMIT 1) "
              "WHERE account = ?1 AND txid IN (SELECT txid FROM pending_txs)")
        .bind_all(account)
        .run();
    const std::uint32_t bound = height < 100 ? 0 : height - 100;
    c.prepare("DELETE FROM pending_txs WHERE account = ?1 AND height < ?2").bind_all(account, bound).run();
}

} // namespace zenvik::budget
