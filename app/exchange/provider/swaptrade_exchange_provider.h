#pragma once
// The SwapTrade service's client: upper-case tickers, each coin with the networks it travels on, and
// floating rates only. The coin networks are kept for the whole process, shared by every client, and
// decide which currencies can be served and on which network.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

#include <QJsonArray>

namespace qv {

class SwapTradeExchangeProvider : public ExchangeProvider {
public:
    explicit SwapTradeExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return false; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;

    // The process-wide coin networks are kept once loaded; tests start each case without them.
    static void forgetCoinNetworksForTests();

private:
    // The coin list; replaces the process's coin networks. A failure leaves them as they were.
    QCoro::Task<QJsonArray> fetchCoins();
    // The network to use for the currency, or none when the service cannot serve it.
    QCoro::Task<std::optional<QString>> networkFor(CryptoCurrency::Ptr currency);
    QCoro::Task<bool> isPairSupported(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to);
    QUrl url(const QString& path) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
