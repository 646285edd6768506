#pragma once
// A signed Solana transfer waiting for its broadcast; its id is the signature once committed.

#include "core/pending_transaction.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace qv {

class PendingSolanaTransaction : public PendingTransaction {
public:
    using SendOperation = std::function<QCoro::Task<QString>()>;

    PendingSolanaTransaction(Money amount, Money fee, QString serializedTransaction,
                             SendOperation sendTransaction,
                             std::optional<Money> recipientAccountRent = std::nullopt)
        : m_amount(std::move(amount)), m_fee(std::move(fee)),
          m_serializedTransaction(std::move(serializedTransaction)),
          m_sendTransaction(std::move(sendTransaction)),
          m_recipientAccountRent(std::move(recipientAccountRent)) {}

    QString id() const override { return m_signature.value_or(QString()); }
    Money amount() const override { return m_amount; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return m_amount.toString(); }
    // The signed transaction as broadcast: base58 text (a prepared swap's: Base64, as its service takes it).
    QString hex() const override { return m_serializedTransaction; }
    const QString& serializedTransaction() const { return m_serializedTransaction; }
    const std::optional<QString>& signature() const { return m_signature; }
    const std::optional<Money>& recipientAccountRent() const { return m_recipientAccountRent; }
    // The rent of the recipient's token account that this transfer creates, paid beside the fee.
    std::optional<Money> additionalCost() const override { return m_recipientAccountRent; }

    // Broadcasts; the node's refusal propagates and leaves the signature absent.
    QCoro::Task<void> commit() override;
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override;

private:
    Money m_amount;
    Money m_fee;
    QString m_serializedTransaction;
    SendOperation m_sendTransaction;
    std::optional<Money> m_recipientAccountRent;
    std::optional<QString> m_signature;
};

} // namespace qv
