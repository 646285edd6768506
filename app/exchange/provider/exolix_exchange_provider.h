#pragma once
// The Exolix service's client (JSON API version 2). Marked unavailable and not offered for new swaps;
// it refreshes trades made with it earlier, and offers every other operation all the same. The API key
// travels as "apiToken" and is kept out of every log entry and error text. A Zcash deposit always
// goes as shielded Zcash; a receive to a unified address too.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

#include <functional>

namespace qv {

class ExolixExchangeProvider : public ExchangeProvider {
public:
    // The BOLT11 invoice behind a Lightning address, or none.
    using LightningResolver = std::function<QCoro::Task<std::optional<QString>>(QString address)>;

    // Without a resolver a Lightning address is sent as it is.
    explicit ExolixExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current(),
                                    LightningResolver resolver = {});

    const ExchangeProviderDescription& description() const override;
    bool isAvailable() const override { return false; }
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

    static QString coinCode(const CryptoCurrency& currency);
    static QString networkFor(const CryptoCurrency& currency);
    static CryptoCurrency::Ptr overrideFrom(const CryptoCurrency::Ptr& currency);
    static CryptoCurrency::Ptr overrideTo(const CryptoCurrency::Ptr& currency, const QString& address);

private:
    using Query = QList<std::pair<QString, QString>>;
    QCoro::Task<QString> normalizeAddress(QString address);
    QString loggedUrl(const QString& path, const Query& query) const;

    ExchangeEndpoints m_endpoints;
    LightningResolver m_resolver;
    ProviderHttp m_http;
};

} // namespace qv
