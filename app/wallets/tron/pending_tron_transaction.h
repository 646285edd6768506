#pragma once
// A signed Tron transfer that waits for the user's confirmation; committing broadcasts it, as often as
// the send flow asks.

#include "core/pending_transaction.h"

#include "qvcommon/bytes.h"

#include <functional>

namespace qv::tronwallet {

class PendingTronTransaction final : public PendingTransaction {
public:
    using SendAction = std::function<QCoro::Task<QString>()>;

    // `signedTransaction` is the protocol-buffer form that is broadcast; `fee` is the fee limit in TRX.
    PendingTronTransaction(SendAction send, qvcommon::Bytes signedTransaction, qvcommon::Bytes signature,
                           Money amount, Money fee, QString id);

    QString id() const override { return m_id; }
    Money amount() const override { return m_amount; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return m_amount.toString(); }
    // The signed transaction's lower-case hex, as it is broadcast.
    QString hex() const override;
    QCoro::Task<void> commit() override;
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override;

    const qvcommon::Bytes& signedTransaction() const { return m_signedTransaction; }
    // The 65 bytes r || s || (recovery id + 27).
    const qvcommon::Bytes& signature() const { return m_signature; }

private:
    SendAction m_send;
    qvcommon::Bytes m_signedTransaction;
    qvcommon::Bytes m_signature;
    Money m_amount;
    Money m_fee;
    QString m_id;
};

} // namespace qv::tronwallet
