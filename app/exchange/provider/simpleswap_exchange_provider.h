#pragma once
// The SimpleSwap service's client (JSON API version 1). Marked unavailable and not offered for new
// swaps; it refreshes trades made with it earlier, and offers every other operation all the same. The
// API key travels as the query parameter "api_key" and is kept out of every log entry and error text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

namespace qv {

class SimpleSwapExchangeProvider : public ExchangeProvider {
public:
    explicit SimpleSwapExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    bool isAvailable() const override { return false; }
    bool isEnabled() const override { return false; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return true; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override;
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;

    static QString currencyCode(const CryptoCurrency& currency);
    // Without a "bitcoincash:" prefix.
    static QString normalizeAddress(const QString& address);

private:
    using Query = QList<std::pair<QString, QString>>;
    // The URL with the key first, and the same without it for the log.
    QUrl url(const QString& path, const Query& query) const;
    QString loggedUrl(const QString& path, const Query& query) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
