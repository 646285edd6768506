#pragma once
// The NEAR Intents one-click service's client: every swap is a quote. A dry quote prices the pair with
// stand-in addresses, a real one hands out a one-time deposit address (and a memo on memo chains) that is
// also the trade's id. Currencies are matched through the service's token list, loaded once per process.
// Amounts go out in base units computed from their decimal text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider/near_intents_answers.h"
#include "exchange/provider_conventions.h"

namespace qv {

class NearIntentsExchangeProvider : public ExchangeProvider {
public:
    explicit NearIntentsExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return true; }
    bool supportsReceiveExtraId() const override { return false; }
    bool supportsOnionAddress() const override { return false; }

    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    // Limits without bounds for a pair the service lists: its limits show only as refused quotes.
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    // By the trade's deposit address.
    QCoro::Task<Trade> findTradeById(QString id) override;

    // The quote answer object; none for any status but 201 and on any failure.
    QCoro::Task<std::optional<QJsonObject>> getSwapQuote(QString amount, QString depositMode,
                                                         QString destinationAsset, bool dry, bool exactOutput,
                                                         QString originAsset, QString recipient,
                                                         QString refundAddress);
    // The process-wide token list, asked for while it is empty; empty on any failure.
    QCoro::Task<std::vector<nearintents::Token>> getSupportedTokens();
    // Empties the process-wide token list, so that a test starts as the process does.
    static void forgetSupportedTokens();

private:
    HttpHeaders headers() const;
    QUrl url(const QString& path, const QList<std::pair<QString, QString>>& query = {}) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
