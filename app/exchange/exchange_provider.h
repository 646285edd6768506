#pragma once
// A swap service's client as the rest of the application uses it: the swap page asks it for limits,
// rates and new trades, the trade pages and the trade monitor for the state of stored trades.

#include "exchange/exchange_provider_description.h"
#include "exchange/exchange_request.h"
#include "exchange/trade.h"

#include "core/crypto_currency.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace qv {

// The providers that the swap page treats apart: their quotes take longer, so typed amounts wait longer.
enum class ExchangeProviderKind { other, thorChain, chainflip };

class ExchangeProvider {
public:
    virtual ~ExchangeProvider() = default;
    virtual const ExchangeProviderDescription& description() const = 0;
    // The provider's own name, the key of the stored selection; two spell it apart from their description.
    virtual QString title() const { return description().title(); }
    QString toString() const { return title(); }
    // False where the provider is blocked for the user: it may then not be switched on or off.
    virtual bool isAvailable() const { return true; }
    // Selected when the user's stored selection says nothing about it.
    virtual bool isEnabled() const = 0;
    virtual bool supportsFixedRate() const = 0;
    // Can pay to an address that needs a memo, tag or extra id.
    virtual bool supportsReceiveExtraId() const = 0;
    virtual ExchangeProviderKind kind() const {
        if (&description() == &ExchangeProviderDescription::thorChain())
            return ExchangeProviderKind::thorChain;
        if (&description() == &ExchangeProviderDescription::chainflip())
            return ExchangeProviderKind::chainflip;
        return ExchangeProviderKind::other;
    }

    // Asked just before a trade is created with this provider; false skips it.
    virtual QCoro::Task<bool> checkIsAvailable() = 0;
    // None, or fails with the reason (an unexpected HTTP status as unexpectedHttpStatus()).
    virtual QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                           bool isFixedRateMode) = 0;
    // Units of `to` per unit of `from`; never fails: every failure is logged and answered with 0.
    virtual QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                          bool isFixedRateMode, bool isReceiveAmount) = 0;
    // A new, unstored trade of this provider; a refusal fails with TradeNotCreatedException or
    // ExchangeProviderResponseCodeException.
    virtual QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) = 0;
    // The trade as the service reports it now, its state mapped to a stored state text. Fails with the
    // service's or the network's error.
    virtual QCoro::Task<Trade> findTradeById(QString id) = 0;
    // The service can be reached at an onion address; only such services are asked while the exchange
    // API goes through Tor only.
    virtual bool supportsOnionAddress() const { return false; }
};

// Makes the client of a service; null for a service that has none (any more).
class ExchangeProviderClients {
public:
    virtual ~ExchangeProviderClients() = default;
    virtual std::shared_ptr<ExchangeProvider> clientFor(const ExchangeProviderDescription& provider) = 0;
};

// The clients by provider number, as the services' clients register; until one registers for a number,
// its trades have no client. XMR.TO, MorphToken and "All trades" never have one.
class ExchangeProviderFactory : public ExchangeProviderClients {
public:
    using Make = std::function<std::shared_ptr<ExchangeProvider>()>;

    // A new client on every call, or null.
    std::shared_ptr<ExchangeProvider> clientFor(const ExchangeProviderDescription& provider) override;
    void registerClient(const ExchangeProviderDescription& provider, Make make);

private:
    std::map<int, Make> m_clients;
};

} // namespace qv
