#include "assets/fiat_conversion_service.h"

#include "core/erc20_token.h"

#include <exception>

namespace qv {

FiatConversionService::FiatConversionService(Sources sources) : m_sources(std::move(sources)) {}

bool FiatConversionService::isProductToken(const CryptoCurrency& currency,
                                           const QString& productTokenContract) {
    const auto* token = dynamic_cast<const Erc20Token*>(&currency);
    if (!token || productTokenContract.isEmpty())
        return false;
    if (token->contractAddress().toLower() != productTokenContract.toLower())
        return false;
    if (token->chainId())
        return *token->chainId() == 56;
    return token->tag() && token->tag()->toUpper() == QStringLiteral("BSC");
}

CryptoCurrency::Ptr FiatConversionService::overrideCryptoCurrency(const CryptoCurrency::Ptr& currency) {
    // The native share has no market of its own; it is worth what the share is.
    if (currency->title() == QStringLiteral("NDEPS"))
        return CryptoCurrency::deserialize(101);
    return currency;
}

QCoro::Task<double> FiatConversionService::fetchPrice(CryptoCurrency::Ptr currency, const FiatCurrency* fiat,
                                                      bool torOnly) {
    const std::optional<double> price = co_await fetchPriceOrNone(std::move(currency), fiat, torOnly);
    co_return price.value_or(0.0);
}

QCoro::Task<std::optional<double>> FiatConversionService::fetchPriceOrNone(CryptoCurrency::Ptr currency,
                                                                           const FiatCurrency* fiat,
                                                                           bool torOnly) {
    if (!currency || !fiat)
        co_return std::nullopt;
    try {
        const QString contract =
            m_sources.productTokenContract ? m_sources.productTokenContract() : QString();
        if (isProductToken(*currency, contract)) {
            // Never the rates: they do not know the product token.
            if (!m_sources.kvn)
                co_return std::nullopt;
            const double price = co_await m_sources.kvn->fetchPrice(fiat, torOnly);
            co_return price;
        }
        if (!m_sources.priceApi)
            co_return std::nullopt;
        const LatestPriceRequest request{overrideCryptoCurrency(currency), fiat};
        const std::optional<LatestPrice> latest =
            co_await m_sources.priceApi->getLatestPrice(request, torOnly);
        if (!latest)
            co_return std::nullopt;
        bool ok = false;
        const double price = latest->priceText.toDouble(&ok);
        if (!ok)
            co_return std::nullopt;
        co_return price;
    } catch (...) {
        co_return std::nullopt;
    }
}

FiatConversionPriceSource::FiatConversionPriceSource(std::shared_ptr<FiatConversionService> service)
    : m_service(std::move(service)) {}

QCoro::Task<std::optional<double>>
FiatConversionPriceSource::fetchPrice(CryptoCurrency::Ptr currency, const FiatCurrency* fiat, bool torOnly) {
    const std::optional<double> price =
        co_await m_service->fetchPriceOrNone(std::move(currency), fiat, torOnly);
    co_return price;
}

} // namespace qv
