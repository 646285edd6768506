#pragma once
// Fiat prices, categories and user memos of transactions: prices filled from the price service's history,
// rescaled when the fiat currency changes, carried over from the payments that created the transactions,
// and summed per category for budgets.

#include "bridge_records.h"
#include "db/sqlite.h"
#include "net/https_client.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zenvik::budget {

struct TxUSD {
    std::uint32_t id_tx = 0;
    std::uint32_t time = 0;
    double price = 0;
    bool operator==(const TxUSD&) const = default;
};

struct PriceQuote {
    std::uint32_t time = 0; // seconds since 1970
    double price = 0;
    bool operator==(const PriceQuote&) const = default;
};

// Where the price history comes from. The host is a setting so that it can be moved (and tests can point it
// at a local server, whose certificate they add to the trusted roots).
inline constexpr const char* kPriceServiceBase = "https://api.coingecko.com";
struct PriceService {
    std::string base_url = kPriceServiceBase;
    std::string extra_roots_pem;
};
void set_price_service(PriceService service);
PriceService price_service();

// The request of one range, its currency code and API key percent-encoded.
std::string price_history_url(const std::string& base_url, const std::string& currency,
                              const std::string& api_key, std::uint32_t days);
// A 15 s client; one with default settings when that cannot be built.
net::HttpsClient coingecko_client();

// Errors never carry the API key: a URL they name is given without its query.
std::vector<PriceQuote> get_historical_prices(const std::string& currency, const std::string& api_key,
                                              std::uint32_t days);
// The quotes of the response body, in its order.
std::vector<PriceQuote> parse_price_history(const std::string& body);
// The 1-, 90- and 365-day histories, in that order, then stably sorted by time.
std::vector<PriceQuote> get_historical_prices_all(const std::string& currency, const std::string& api_key);

std::vector<TxUSD> fetch_missing_tx_prices(db::Connection& c, std::uint32_t account);
void store_tx_prices(db::Connection& c, const std::vector<TxUSD>& prices);
// Each transaction (in time order) gets the price of the last quote at or before its time, or the first
// quote when it is earlier than all. Fails with "No price data" when there is no quote at all.
void match_prices(std::vector<TxUSD>& txs, const std::vector<PriceQuote>& quotes);
// Prices the account's transactions that have none; returns how many there were.
std::uint32_t fill_missing_tx_prices(db::Connection& c, std::uint32_t account, const std::string& api_key,
                                     const std::string& currency);

void set_tx_price(db::Connection& c, std::uint32_t id_tx, std::optional<double> price);
void set_tx_category(db::Connection& c, std::uint32_t id_tx, std::optional<std::uint32_t> category);
// The empty text or none deletes the user memo.
void set_user_memo(db::Connection& c, std::uint32_t account, std::uint32_t id_tx,
                   const std::optional<std::string>& memo);

// From inclusive, to exclusive; fiat amounts are value × price / 10^8.
std::vector<wire::TimeAmount> fetch_amounts(db::Connection& c, std::uint32_t account, std::uint32_t from,
                                            std::uint32_t to, std::uint32_t category);
std::vector<wire::CategoryAmount> fetch_category_amounts(db::Connection& c, std::uint32_t account,
                                                         std::uint32_t from, std::uint32_t to);

// Every stored price times the rate and the new currency code, together or not at all.
void update_historical_prices(db::Connection& c, const std::string& currency, double rate);

// The price and category chosen for a payment go to its confirmed transaction; pending rows more than 100
// blocks below the height go.
void merge_pending_txs(db::Connection& c, std::uint32_t account, std::uint32_t height);

} // namespace zenvik::budget
