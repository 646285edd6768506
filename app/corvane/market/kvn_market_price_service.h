#pragma once
// The product token's price: the USD price from the public pair API (reused for 60 s, and after a failed
// lookup for up to 300 s), converted to a fiat currency through the price API's US dollar rate. One
// lookup runs at a time per Tor-only flag; every caller with that flag shares it.

#include "core/crypto_currency.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

class FiatCurrency;
class PriceApiClient;

class KvnMarketPriceService {
public:
    // The text of a market data URI for a Tor-only flag, within a time limit.
    using Request = std::function<QCoro::Task<QString>(QUrl uri, bool torOnly, std::chrono::milliseconds limit)>;
    // The USD-to-fiat rate.
    using Conversion = std::function<QCoro::Task<double>(const FiatCurrency* fiat, bool torOnly)>;
    using Clock = std::function<QDateTime()>;

    struct Collaborators {
        Request request;       // none: the pair API through the proxy wrapper
        Conversion conversion; // none: the price API's latest US dollar price
        Clock clock;           // none: the system clock
    };

    // The price API answers the US dollar rate.
    explicit KvnMarketPriceService(std::shared_ptr<PriceApiClient> priceApi, Collaborators replaced = {});

    // An ERC-20 row of the product token on chain 56 (or, without a chain id, tagged "BSC").
    static bool supports(const CryptoCurrency& currency);
    QCoro::Task<double> fetchPrice(const FiatCurrency* fiat, bool torOnly);
    static double parseUsdPrice(const QString& text);
    // The pair API's page of the KVN/WBNB pair.
    static QUrl endpoint();

    // The pair API through the proxy wrapper; a status other than 200 is a StateError.
    static QCoro::Task<QString> request(QUrl uri, bool torOnly, std::chrono::milliseconds limit);
    // The price API's latest price of the US dollar in `fiat`; 0 when there is none.
    static QCoro::Task<double> fetchUsdToFiat(std::shared_ptr<PriceApiClient> priceApi, const FiatCurrency* fiat,
                                              bool torOnly);

    static constexpr std::chrono::seconds kFreshFor{60};
    static constexpr std::chrono::seconds kFallbackFor{300};
    static constexpr std::chrono::seconds kLookupLimit{12};

private:
    struct State;
    struct Lookup;
    static QCoro::Task<double> usdPrice(std::shared_ptr<State> state, bool torOnly);
    static QCoro::Task<> runLookup(std::shared_ptr<State> state, std::shared_ptr<Lookup> lookup, bool torOnly);

    std::shared_ptr<State> m_state;
};

} // namespace qv
