#pragma once
// The Chainflip network's client, through a broker's HTTP API. A swap is a deposit channel: the broker
// opens a one-time deposit address, and what arrives there is swapped and paid out, or refunded when the
// minimum price (2 % under the quoted one) cannot be met in time. The channel's issued block, network
// and id make the trade id, the only key to its status. Amounts on the wire are base units, taken from
// the decimal text digit by digit. The broker key travels as "apiKey" and stays out of every log entry
// and error text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider/chainflip_answers.h"
#include "exchange/provider_conventions.h"

namespace qv {

class ChainflipExchangeProvider : public ExchangeProvider {
public:
    explicit ChainflipExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    bool isAvailable() const override { return true; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return false; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    // The minimum only; there is no maximum.
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    // The amount is always the amount sent.
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;

private:
    using Query = QList<std::pair<QString, QString>>;
    QCoro::Task<QByteArray> getRequest(QString path, Query query);
    QCoro::Task<chainflip::Quote> getSwapQuote(Query query);
    // None on HTTP 404.
    QCoro::Task<std::optional<QByteArray>> getStatus(Query query);
    Query quoteQuery(const CryptoCurrency& from, const CryptoCurrency& to, const QString& nativeAmount) const;
    // The query for a log entry, its key taken out.
    QVariantMap logged(const Query& query) const;
    QUrl url(const QString& path, const Query& query) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
