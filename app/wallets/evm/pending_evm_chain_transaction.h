#pragma once
// A signed EVM transaction that waits for the user's confirmation; committing broadcasts it.

#include "core/pending_transaction.h"
#include "qvcommon/bytes.h"

#include <functional>

namespace qv::evmchain {

class PendingEVMChainTransaction final : public PendingTransaction {
public:
    using SendAction = std::function<QCoro::Task<QString>()>;

    // `signedBytes` in the form that is sent.
    PendingEVMChainTransaction(SendAction send, qvcommon::Bytes signedBytes, Money amount, Money fee,
                               bool isInfiniteApproval);

    // "0x" and the Keccak-256 of the sent bytes: the hash the node gives the transaction.
    QString id() const override;
    std::optional<QString> evmTxHashFromRawHex() const override { return id(); }
    Money amount() const override { return m_amount; }
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override;
    QString feeFormatted() const override;
    QString feeFormattedValue() const override;
    QString hex() const override;
    QCoro::Task<void> commit() override;
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override;

    bool isInfiniteApproval() const { return m_isInfiniteApproval; }
    const qvcommon::Bytes& signedBytes() const { return m_signedBytes; }

private:
    SendAction m_send;
    qvcommon::Bytes m_signedBytes;
    Money m_amount;
    Money m_fee;
    bool m_isInfiniteApproval;
};

} // namespace qv::evmchain
