#pragma once
// The LetsExchange service's client: an "info" request prices a swap and a "transaction" request opens
// it, each direct (deposit amount given) or reverted (receive amount given, for fixed rates). Not
// offered for new swaps; it refreshes trades made with it earlier. The API key travels in the
// "Authorization" header and is kept out of every log entry and error text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

namespace qv {

class LetsExchangeExchangeProvider : public ExchangeProvider {
public:
    explicit LetsExchangeExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    bool isAvailable() const override { return true; }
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

    static QString networkType(const CryptoCurrency& currency);
    // A network name of the service as a tag of the system's currencies.
    static QString normalizeNetworkType(const QString& network);
    static QString normalizeBchAddress(const QString& address);

private:
    QCoro::Task<QJsonObject> getInfo(OrderedJson body, bool isFixedRateMode);
    OrderedJson infoBody(const CryptoCurrency& from, const CryptoCurrency& to, const QString& amount,
                         bool isFixedRateMode) const;
    HttpHeaders headers() const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
