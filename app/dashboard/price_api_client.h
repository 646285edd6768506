#pragma once
// The price service's "/v3/rates": a fiat price series of a coin, or its latest price. Every request
// goes through ProxyWrapper; in Tor-only mode the onion host is asked over plain HTTP instead.

#include "dashboard/price_data.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>

namespace qv {

struct PriceRequest {
    QDateTime start;
    std::chrono::seconds interval;
    const FiatCurrency* fiatCurrency;
    CryptoCurrency::Ptr currency;

    // "end" is the current time when the URI is built.
    QUrlQuery query(const QDateTime& now) const;
};

struct LatestPriceRequest {
    CryptoCurrency::Ptr currency;
    const FiatCurrency* fiatCurrency;

    QUrlQuery query() const;
};

// Where the service is and the key it wants; the key ships empty.
struct PriceServiceConfig {
    QString host;      // HTTPS host, with ":port" when not the default
    QString onionHost; // plain HTTP, through Tor only
    QString apiKey;
};

// The latest price as the service gave it: the time asked, and the number's text (in the fiat
// currency, which has no Money form here).
struct LatestPrice {
    QDateTime time;
    CryptoCurrency::Ptr currency;
    QString priceText;
};

class PriceApiClient {
public:
    using Config = std::function<PriceServiceConfig()>;
    using Clock = std::function<QDateTime()>;
    explicit PriceApiClient(Config config, Clock now = &currentInstant);

    QUrl uri(const QUrlQuery& query) const;
    QUrl onionUri(const QUrlQuery& query) const;

    // HTTP failures and bodies that are not JSON objects give an empty list; a "results" that is not
    // an object, a key that is not an integer or a price that is not a number throw FormatException.
    QCoro::Task<QList<PriceData>> getPrices(PriceRequest request, bool torOnly);
    QCoro::Task<std::optional<LatestPrice>> getLatestPrice(LatestPriceRequest request, bool torOnly);

private:
    QCoro::Task<std::optional<QJsonObject>> getJson(QUrl uri, std::optional<QUrl> onion);

    Config m_config;
    Clock m_now;
};

} // namespace qv
