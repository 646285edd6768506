#pragma once
// What one unit of a currency or token is worth in a fiat currency, for the whole application. The product
// token has a price service of its own; every other currency is asked of the price service's rates. No
// failure reaches the caller: it becomes the price 0.0.

#include "app_core/app_reactions.h"
#include "dashboard/price_api_client.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

// The product token's own price service. Throws on any failure.
class KvnPriceSource {
public:
    virtual ~KvnPriceSource() = default;
    virtual QCoro::Task<double> fetchPrice(const FiatCurrency* fiat, bool torOnly) = 0;
};

class FiatConversionService {
public:
    struct Sources {
        std::shared_ptr<PriceApiClient> priceApi;
        // None while the application has no price service for the product token: it is priced 0.0.
        std::shared_ptr<KvnPriceSource> kvn;
        // The product token's contract on BNB Smart Chain; empty when the build names none.
        std::function<QString()> productTokenContract;
    };
    explicit FiatConversionService(Sources sources);

    // The price of one unit of the currency; 0.0 when no price can be had. Logs nothing.
    QCoro::Task<double> fetchPrice(CryptoCurrency::Ptr currency, const FiatCurrency* fiat, bool torOnly);
    // The same, none in place of the 0.0 of a failure (a price of 0 that the service gave stays 0).
    QCoro::Task<std::optional<double>> fetchPriceOrNone(CryptoCurrency::Ptr currency,
                                                        const FiatCurrency* fiat, bool torOnly);

    // The product token: an ERC-20 token of that contract (any letter case) on chain 56, or with no chain
    // and the tag "BSC" (any letter case).
    static bool isProductToken(const CryptoCurrency& currency, const QString& productTokenContract);

private:
    static CryptoCurrency::Ptr overrideCryptoCurrency(const CryptoCurrency::Ptr& currency);

    Sources m_sources;
};

// The service as the reactions', the token discovery's and the receive list's price source: none where the
// service gives 0.0 for a failure, so that a shown price stays.
class FiatConversionPriceSource final : public FiatPriceSource {
public:
    explicit FiatConversionPriceSource(std::shared_ptr<FiatConversionService> service);
    QCoro::Task<std::optional<double>> fetchPrice(CryptoCurrency::Ptr currency, const FiatCurrency* fiat,
                                                  bool torOnly) override;

private:
    std::shared_ptr<FiatConversionService> m_service;
};

} // namespace qv
