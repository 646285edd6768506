#pragma once
// The Swaps.XYZ routing service's client: swaps and bridges between EVM chains and other virtual
// machines. A trade is mostly a transaction to build: the service names the contract to call, the call
// data, the native value and the token to approve, and the wallet's send builds and signs that call.
// Transactions on another virtual machine are registered with the service by their hash afterwards.
// The chain list is fetched once per process, the tokens reachable on a chain once per client. The
// service key travels in the "x-api-key" header and is kept out of every error text.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider/swapsxyz_answers.h"
#include "exchange/provider_conventions.h"

namespace qv {

class SwapsXyzExchangeProvider : public ExchangeProvider {
public:
    explicit SwapsXyzExchangeProvider(ExchangeEndpoints endpoints = ExchangeEndpoints::current());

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
    // Refuses a transaction that would move more than the request, or another asset than its source.
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;

    // Tells the service the hash of a transaction sent on another virtual machine; true when it
    // confirms. Never fails.
    static QCoro::Task<bool> registerAltVmTx(int chainId, QString txHash, QString txId, QString vmId,
                                             ExchangeEndpoints endpoints = ExchangeEndpoints::current());

    // Where this client goes; the registration of a trade's transaction goes there too.
    const ExchangeEndpoints& endpoints() const { return m_endpoints; }

    // The pairs never quoted: Solana's coin, and the table's Solana and BNB Smart Chain entries.
    static bool isNotSupportedAsSourceToken(const CryptoCurrency::Ptr& currency);
    // The process-wide chain list is kept once loaded; tests start each case without one.
    static void forgetSupportedChainsForTests();

private:
    using Query = QList<std::pair<QString, QString>>;
    struct Side {
        swapsxyz::Chain chain;
        QString token; // the token address, or the symbol when the service's tokens are not known
    };
    struct Pair {
        Side source;
        Side destination;
    };

    HttpHeaders headers() const;
    QUrl url(const QString& path, const Query& query) const;
    QCoro::Task<HttpResponse> get(QString path, Query query);
    QCoro::Task<std::vector<swapsxyz::Chain>> supportedChains();
    QCoro::Task<void> ensureTokensCached(int sourceChainId, int destinationChainId);
    QCoro::Task<void> fetchAndCacheTokens(int chainId);
    // Chains, tokens and token addresses of both currencies.
    QCoro::Task<Pair> pairOf(CryptoCurrency::Ptr source, CryptoCurrency::Ptr destination,
                             std::vector<swapsxyz::Chain> chains);
    QString tokenAddressOf(int chainId, const CryptoCurrency& currency) const;

    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
    swapsxyz::TokenCache m_tokens;
};

} // namespace qv
