#pragma once
// The XOSwap service's client (API version 3): currencies are the service's asset ids, found by an asset
// search on the currency's network; limits and rates are computed here from the pair's list of rates; an
// order gives the deposit address. Every request names the application and its version in headers.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider/xoswap_answers.h"
#include "exchange/provider_conventions.h"

#include <QJsonArray>

namespace qv {

class XOSwapExchangeProvider : public ExchangeProvider {
public:
    explicit XOSwapExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return true; }
    bool supportsReceiveExtraId() const override { return true; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;

    // The pair's rate objects; empty when either asset is unknown or on any failure.
    QCoro::Task<QJsonArray> getRatesForPair(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to);
    // The service's asset id of a currency: its title without a tag, else by the asset search; none on
    // any failure.
    QCoro::Task<std::optional<QString>> getAssets(CryptoCurrency::Ptr currency);

    // Every request's headers; "App-Version" only when the version is known.
    HttpHeaders headers() const;

private:
    QUrl url(const QString& path, const QList<std::pair<QString, QString>>& query = {}) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
