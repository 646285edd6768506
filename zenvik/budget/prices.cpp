#include "budget/budget.h"

#include "init/log.h"
#include "net/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace zenvik::budget {

namespace {

std::mutex g_service_mutex;
PriceService g_service;

// The text of a failure without any URL query in it, and without the key in either form should it still
// appear (a server may echo it in a redirect).
std::string without_secrets(std::string text, const std::string& api_key) {
    for (std::size_t q = text.find('?'); q != std::string::npos; q = text.find('?', q + 1)) {
        std::size_t end = q;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        text.erase(q, end - q);
    }
    for (const auto& secret : {api_key, net::percent_encode(api_key)}) {
        if (secret.empty())
            continue;
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
            text.replace(at, secret.size(), "<api key>");
    }
    return text;
}

std::string without_query(const std::string& url) {
    return url.substr(0, url.find('?'));
}

} // namespace

void set_price_service(PriceService service) {
    std::lock_guard lock(g_service_mutex);
    g_service = std::move(service);
}

PriceService price_service() {
    std::lock_guard lock(g_service_mutex);
    return g_service;
}

std::string price_history_url(const std::string& base_url, const std::string& currency,
                              const std::string& api_key, std::uint32_t days) {
    std::string base = base_url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/api/v3/coins/zcash/market_chart?vs_currency=" + net::percent_encode(currency) +
           "&days=" + std::to_string(days) + "&x_cg_demo_api_key=" + net::percent_encode(api_key);
}

net::HttpsClient coingecko_client() {
    net::HttpsSettings settings;
    settings.connect_timeout = std::chrono::seconds(15);
    settings.request_timeout = std::chrono::seconds(15);
    try {
        return net::HttpsClient(settings, price_service().extra_roots_pem);
    } catch (const std::exception& e) {
        log::emit(log::Level::warn, "zenvik::budget",
                  std::string("price client with default settings: ") + e.what());
        return net::HttpsClient();
    }
}

std::vector<PriceQuote> parse_price_history(const std::string& body) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& e) {
        throw bridge::EngineError(std::string("error decoding response body: ") + e.what());
    }
    const auto pointer = nlohmann::json::json_pointer("/prices");
    if (!doc.contains(pointer))
        throw bridge::EngineError("No /prices");
    const auto& prices = doc.at(pointer);
    if (!prices.is_array())
        throw bridge::EngineError("prices not array");
    std::vector<PriceQuote> out;
    out.reserve(prices.size());
    for (const auto& item : prices) {
        if (!item.is_array())
            throw bridge::EngineError("price/time not array");
        if (item.size() < 1 || !item[0].is_number_unsigned())
            throw bridge::EngineError("time not int");
        if (item.size() < 2 || !item[1].is_number())
            throw bridge::EngineError("price not double");
        const auto ms = item[0].get<std::uint64_t>();
        out.push_back(PriceQuote{static_cast<std::uint32_t>(ms / 1000), item[1].get<double>()});
    }
    return out;
}

std::vector<PriceQuote> get_historical_prices(const std::string& currency, const std::string& api_key,
                                              std::uint32_t days) {
    const auto url = price_history_url(price_service().base_url, currency, api_key, days);
    log::emit(log::Level::debug, "zenvik::budget",
              "get_historical_prices: " + std::to_string(days) + " days from " + without_query(url));
    net::HttpsResponse response;
    try {
        response = coingecko_client().get(url, {{"User-Agent", "zenvik_api/1.0"}});
    } catch (const net::HttpsError& e) {
        throw bridge::EngineError(without_secrets(e.what(), api_key));
    }
    if (response.status < 200 || response.status > 299)
        throw bridge::EngineError("HTTP status " + std::to_string(response.status) + " for url (" +
                                  without_query(without_secrets(response.url, api_key)) + ")");
    return parse_price_history(response.body);
}

std::vector<PriceQuote> get_historical_prices_all(const std::string& currency, const std::string& api_key) {
    std::vector<PriceQuote> all;
    for (const std::uint32_t days : {1u, 90u, 365u}) {
        const auto quotes = get_historical_prices(currency, api_key, days);
        all.insert(all.end(), quotes.begin(), quotes.end());
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return all;
}

void match_prices(std::vector<TxUSD>& txs, const std::vector<PriceQuote>& quotes) {
    if (quotes.empty())
        throw bridge::EngineError("No price data");
    std::size_t at = 0;
    for (auto& tx : txs) {
        while (at + 1 < quotes.size() && quotes[at + 1].time <= tx.time)
            ++at;
        tx.price = quotes[at].price;
    }
}

std::uint32_t fill_missing_tx_prices(db::Connection& c, std::uint32_t account, const std::string& api_key,
                                     const std::string& currency) {
    auto txs = fetch_missing_tx_prices(c, account);
    const auto quotes = get_historical_prices_all(currency, api_key);
    match_prices(txs, quotes);
    store_tx_prices(c, txs);
    return static_cast<std::uint32_t>(txs.size());
}

} // namespace zenvik::budget
