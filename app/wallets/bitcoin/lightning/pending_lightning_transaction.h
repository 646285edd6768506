#pragma once
// A prepared Lightning (or SDK on-chain) payment waiting for its commit.

#include "core/money.h"
#include "core/pending_transaction.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace qv {

class PendingLightningTransaction final : public PendingTransaction {
public:
    using SendAction = std::function<QCoro::Task<QString>()>;
    PendingLightningTransaction(Money amount, Money fee, QString id, SendAction send)
        : m_amount(std::move(amount)), m_fee(std::move(fee)), m_id(std::move(id)), m_send(std::move(send)) {}

    // Before commit the invoice's payment hash (empty for an on-chain payment); after it the payment id.
    QString id() const override { return m_id; }
    Money amount() const override { return m_amount; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return m_amount.toStringWithSymbol(8); }
    QString hex() const override { return {}; }
    // Sends the payment, then runs the commit callbacks in order.
    QCoro::Task<void> commit() override;
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override;

    void addCommitCallback(std::function<void()> callback) { m_callbacks.push_back(std::move(callback)); }

private:
    Money m_amount;
    Money m_fee;
    QString m_id;
    SendAction m_send;
    std::vector<std::function<void()>> m_callbacks;
};

} // namespace qv
