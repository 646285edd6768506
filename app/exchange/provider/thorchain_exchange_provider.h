#pragma once
// Swaps on THORChain through a node's public API. There is no order at a service: a quote names the
// inbound vault and a memo, the wallet's deposit carries the memo, and the swap is then followed by
// that deposit's hash, which becomes the trade's id. Not offered for new swaps; it refreshes trades
// made with it earlier. Amounts on the wire are integers of 10^-8 of a coin.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"

#include <QHash>

namespace qv {

class ThorChainExchangeProvider : public ExchangeProvider {
public:
    explicit ThorChainExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    // Its own spelling, not the description's "ThorChain".
    QString title() const override { return QStringLiteral("THORChain"); }
    bool isAvailable() const override { return true; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return false; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    // A trade with an empty id and the state "NOT_FOUND" until its deposit's hash becomes its id.
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;
    // A THORName's addresses by chain, through the Midgard host.
    QCoro::Task<std::optional<QHash<QString, QString>>> lookupAddressByName(QString name) const;

    static QString doubleToThorChainString(double amount);
    static QString normalizeCurrency(const CryptoCurrency& currency);
    static QString normalizeAddress(const QString& address);
    static std::optional<QString> stateFromStages(const QJsonObject& stages);

private:
    using Query = QList<std::pair<QString, QString>>;
    QCoro::Task<QJsonObject> getSwapQuote(Query query);

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
