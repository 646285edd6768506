#pragma once
// A swap service's client as the rest of the application uses it. Each service's own client comes with
// that service; here are only the operations that the trade details and the trade refreshes need.

#include "exchange/exchange_provider_description.h"
#include "exchange/trade.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace qv {

// The providers that the swap page treats apart: their quotes take longer, so typed amounts wait longer.
enum class ExchangeProviderKind { other, thorChain, chainflip };

class ExchangeProvider {
public:
    virtual ~ExchangeProvider() = default;
    virtual const ExchangeProviderDescription& description() const = 0;
    QString title() const { return description().title(); }
    // False where the provider is blocked for the user: it may then not be switched on or off.
    virtual bool isAvailable() const { return true; }
    virtual ExchangeProviderKind kind() const {
        if (&description() == &ExchangeProviderDescription::thorChain())
            return ExchangeProviderKind::thorChain;
        if (&description() == &ExchangeProviderDescription::chainflip())
            return ExchangeProviderKind::chainflip;
        return ExchangeProviderKind::other;
    }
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
