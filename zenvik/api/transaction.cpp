// The price, category, user-memo and budget operations of the bridge: each takes one pooled connection for
// its run, also while the price service answers.

#include "bridge_ops.h"
#include "budget/budget.h"
#include "coin/coin.h"

namespace zenvik::api::transaction {

using zenvik::coin::get_connection;

namespace {
constexpr std::uint32_t kNoEnd = 4294967295u;
}

void set_tx_price(std::uint32_t id, std::optional<double> price, Coin c) {
    auto conn = get_connection(c);
    budget::set_tx_price(*conn, id, price);
}

void set_tx_category(std::uint32_t id, std::optional<std::uint32_t> category, Coin c) {
    auto conn = get_connection(c);
    budget::set_tx_category(*conn, id, category);
}

void set_user_memo(std::uint32_t id, std::optional<std::string> memo, Coin c) {
    auto conn = get_connection(c);
    budget::set_user_memo(*conn, c.account, id, memo);
}

std::vector<TimeAmount> fetch_amounts(std::optional<std::uint32_t> from, std::optional<std::uint32_t> to,
                                      std::uint32_t category, Coin c) {
    auto conn = get_connection(c);
    return budget::fetch_amounts(*conn, c.account, from.value_or(0), to.value_or(kNoEnd), category);
}

std::vector<CategoryAmount> fetch_category_amounts(std::optional<std::uint32_t> from,
                                                   std::optional<std::uint32_t> to, Coin c) {
    auto conn = get_connection(c);
    return budget::fetch_category_amounts(*conn, c.account, from.value_or(0), to.value_or(kNoEnd));
}

std::uint32_t fill_missing_tx_prices(std::string api_key, std::string currency, Coin c) {
    auto conn = get_connection(c);
    return budget::fill_missing_tx_prices(*conn, c.account, api_key, currency);
}

void update_historical_prices(std::string currency, double rate, Coin c) {
    auto conn = get_connection(c);
    budget::update_historical_prices(*conn, currency, rate);
}

} // namespace zenvik::api::transaction
