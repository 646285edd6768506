#pragma once
// The ChangeNOW service's client (JSON API version 2), first among the providers of new swaps. The
// quote id of the last estimate that carried one is kept for the next fixed-rate trade, which is
// quoted afresh first. The API key travels in the "x-changenow-api-key" header and is kept out of
// every log entry and error text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

#include <memory>

namespace qv {

class SettingsStore;

class ChangeNowExchangeProvider : public ExchangeProvider {
public:
    // The settings give the application version that trades report.
    explicit ChangeNowExchangeProvider(std::shared_ptr<const SettingsStore> settings,
                                       ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    QString title() const override { return QStringLiteral("ChangeNOW"); }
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

    // The quote id of the last estimate that had one; empty until then.
    const QString& rateId() const { return m_rateId; }

    // The service's code of a currency; native USDC on Polygon fails with BadCurrencyException.
    static QString currencyCode(const CryptoCurrency& currency);
    static QString networkCode(const CryptoCurrency& currency);
    // A version text without its points as a number: "4.28.1" is 4281; 0 when that is no number.
    static qint64 versionNumber(const QString& version);

private:
    HttpHeaders headers() const;

    std::shared_ptr<const SettingsStore> m_settings;
    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
    QString m_rateId;
};

} // namespace qv
