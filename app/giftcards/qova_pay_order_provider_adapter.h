#pragma once
// Refreshes a stored gift-card order from the gift-card service for the order details: the fresh order
// with the service's state mapped to a trade state, and the order's cards. The fresh order is not stored
// here; the details keep their stored record and take only its state.

#include "buy/order/order_provider.h"
#include "giftcards/qova_pay_endpoints.h"
#include "secrets/secure_storage.h"

#include <memory>

namespace qv {

class QovaPayOrderProviderAdapter : public OrderProvider {
public:
    QovaPayOrderProviderAdapter(std::shared_ptr<WalletBase> wallet, std::shared_ptr<SecureStorage> storage,
                                QovaPayEndpoints endpoints = QovaPayEndpoints::current());

    QString title() const override { return QStringLiteral("Qova Pay"); }
    // The service has no tracking page.
    QString trackUrl() const override { return {}; }
    // Fails as the session does: QovaPayUnauthorizedException when the service rejected it (signed out
    // locally by then).
    QCoro::Task<FoundOrder> findOrderById(QString id) override;

    // The trade state of a gift-card status (exact and case-sensitive); "Not found" for any other text.
    static TradeState determineState(const QString& status);

private:
    std::shared_ptr<WalletBase> m_wallet;
    std::shared_ptr<SecureStorage> m_storage;
    QovaPayEndpoints m_endpoints;
};

} // namespace qv
