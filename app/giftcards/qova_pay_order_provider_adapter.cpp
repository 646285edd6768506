#include "giftcards/qova_pay_order_provider_adapter.h"

#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "giftcards/qova_pay_service.h"

#include <map>

namespace qv {

QovaPayOrderProviderAdapter::QovaPayOrderProviderAdapter(std::shared_ptr<WalletBase> wallet,
                                                         std::shared_ptr<SecureStorage> storage,
                                                         QovaPayEndpoints endpoints)
    : m_wallet(std::move(wallet)), m_storage(std::move(storage)), m_endpoints(std::move(endpoints)) {}

TradeState QovaPayOrderProviderAdapter::determineState(const QString& status) {
    static const std::map<QString, QString> states = {
        {QStringLiteral("new"), QStringLiteral("pending")},
        {QStringLiteral("expired_but_still_pending"), QStringLiteral("overdue")},
        {QStringLiteral("expired"), QStringLiteral("expired")},
        {QStringLiteral("failed"), QStringLiteral("failed")},
        {QStringLiteral("paid"), QStringLiteral("PAID")},
        {QStringLiteral("paid_partial"), QStringLiteral("UNDERPAID")},
        {QStringLiteral("pending_purchase"), QStringLiteral("processing")},
        {QStringLiteral("purchase_processing"), QStringLiteral("processing")},
        {QStringLiteral("purchased"), QStringLiteral("confirmed")},
        {QStringLiteral("pending_email"), QStringLiteral("awaiting")},
        {QStringLiteral("complete"), QStringLiteral("complete")},
        {QStringLiteral("pending_refund"), QStringLiteral("refund")},
        {QStringLiteral("refunded"), QStringLiteral("refunded")},
    };
    const auto found = states.find(status);
    return found == states.end() ? TradeState::notFound() : TradeState::deserialize(found->second);
}

QCoro::Task<FoundOrder> QovaPayOrderProviderAdapter::findOrderById(QString id) {
    QovaPayService service(*m_storage, QovaPayApi(m_endpoints));
    const QovaPayOrder fresh = co_await service.findOrderById(id);
    Order order;
    order.id = fresh.orderId;
    order.transferId = QString();
    order.sourceCurrency = QString();
    order.destinationCurrency = fresh.currencyCode;
    order.stateRaw = determineState(fresh.status).raw();
    order.createdAt = QDateTime::currentDateTime();
    order.amount = QString();
    order.address = QString();
    order.walletId = m_wallet && m_wallet->walletInfo() ? m_wallet->walletInfo()->id : QString();
    order.providerRaw = OrderProviderDescription::qovaPay().raw;
    order.receiveAmount = fresh.subtotal;
    order.sourceRaw = OrderSourceDescription::order().raw;
    order.quantity = QString::number(fresh.quantity);
    co_return FoundOrder{std::move(order), fresh.cards};
}

} // namespace qv
