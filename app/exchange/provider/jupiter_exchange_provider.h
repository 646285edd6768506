#pragma once
// The Jupiter swap aggregator on Solana. A trade is no deposit: the order answers an unsigned
// transaction and a request id, the wallet signs that transaction through the Solana proxy, and
// executeSwap hands it back for the service to submit. Only the service's answer and the chain tell a
// swap's outcome: there is no status look-up. Amounts on the wire are base units as decimal text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"
#include "proxies/solana/jupiter_swap_execution.h"

namespace qv {

class JupiterExchangeProvider : public ExchangeProvider, public JupiterSwapExecution {
public:
    // The wrapped-SOL mint, which stands for SOL in orders.
    static constexpr const char* wrappedSolMint = "So11111111111111111111111111111111111111112";

    explicit JupiterExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    const ExchangeProviderDescription& description() const override;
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
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    // Always fails: a swap is followed on the chain by its signature.
    QCoro::Task<Trade> findTradeById(QString id) override;

    QCoro::Task<QJsonObject> executeSwap(QString requestId, QString signedTransaction) override;
    std::exception_ptr swapNotExecuted(QString description) const override;

    // SOL itself, a token titled "SOL", or any currency on the Solana network.
    static bool _isSolanaCurrency(const CryptoCurrency& currency);
    // The mint an order names for the currency; BadCurrencyException when it has none.
    static QString _getTokenMint(const CryptoCurrency& currency);

private:
    struct ReferralFeeConfig {
        QString fee;
        QString account;
    };
    std::optional<ReferralFeeConfig> _getReferralFeeConfig() const;
    QUrl orderUrl(const CryptoCurrency& from, const CryptoCurrency& to, const QString& amount,
                  const std::optional<std::pair<QString, QString>>& takerAndReceiver) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
};

} // namespace qv
