#pragma once
// The services that can look a stored order up again: the old on-ramp's order tracking and the
// gift-card service. Their clients come with those services; here is what the order details need.

#include "buy/order.h"
#include "core/qova_exception.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class WalletBase;

// One card line of a gift-card order.
struct OrderCard {
    std::optional<QString> name;
    std::optional<QString> cardImageUrl;
    friend bool operator==(const OrderCard&, const OrderCard&) = default;
};

// The gift-card service rejected the user's session (no token, or an answer 401).
class QovaPayUnauthorizedException : public QovaException {
public:
    using QovaException::QovaException;
};

struct FoundOrder {
    Order order;
    std::vector<OrderCard> cards; // gift-card orders only
};

class OrderProviderAdapter {
public:
    virtual ~OrderProviderAdapter() = default;
    virtual QString title() const = 0;
    // The base of the service's tracking page; empty when it has none.
    virtual QString trackUrl() const = 0;
    // The order as the service holds it now. Fails with the service's error;
    // QovaPayUnauthorizedException when the gift-card service rejected the session.
    virtual QCoro::Task<FoundOrder> findOrderById(QString id) = 0;
};

// Makes the adapters for a wallet; null when the service is not available.
class OrderProviderAdapters {
public:
    virtual ~OrderProviderAdapters() = default;
    virtual std::shared_ptr<OrderProviderAdapter> wyre(std::shared_ptr<WalletBase> wallet) = 0;
    virtual std::shared_ptr<OrderProviderAdapter> qovaPay(std::shared_ptr<WalletBase> wallet) = 0;
};

} // namespace qv
