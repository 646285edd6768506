#pragma once
// The StealthEX service's client (JSON API version 4): a swap is a route of two assets, an estimation
// direction and a rate kind; a fixed rate is quoted first for its rate id. Reports itself unavailable
// and is not offered for new swaps; it refreshes trades made with it earlier. The API key travels in
// the "Authorization" header and is kept out of every log entry and error text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

namespace qv {

class StealthExExchangeProvider : public ExchangeProvider {
public:
    explicit StealthExExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    // Its own spelling, not the description's "StealthEx".
    QString title() const override { return QStringLiteral("StealthEX"); }
    bool isAvailable() const override { return false; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return true; }
    bool supportsReceiveExtraId() const override { return true; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override { co_return false; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;

    // "estimated_amount", and "valid_until" and "rate_id" when the answer has a rate; empty on any failure.
    QCoro::Task<QVariantMap> getEstimatedExchangeAmount(CryptoCurrency::Ptr from, bool isFixedRateMode,
                                                        CryptoCurrency::Ptr to, double amount);

    static QString symbolOf(const CryptoCurrency& currency);
    static QString networkOf(const CryptoCurrency& currency);

private:
    QByteArray route(const CryptoCurrency& from, const CryptoCurrency& to) const;
    QJsonValue additionalFeePercent() const;
    HttpHeaders headers() const;
    QUrl url(const QString& path) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
