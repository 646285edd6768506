#pragma once
// The SideShift service's client (JSON API version 2 under "/api" of its host). Not offered for new
// swaps; it refreshes trades made with it earlier, and offers every other operation all the same.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

namespace qv {

class SideShiftExchangeProvider : public ExchangeProvider {
public:
    explicit SideShiftExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    bool isAvailable() const override { return true; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return true; }
    bool supportsReceiveExtraId() const override { return true; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override;
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;

    // The coin code of the bodies and the network code of paths and bodies.
    static QString coinCode(const CryptoCurrency& currency);
    static QString networkCode(const CryptoCurrency& currency);

private:
    QUrl url(const QString& path, const QList<std::pair<QString, QString>>& query = {}) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
