#include "wallets/evm/pending_evm_chain_transaction.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

namespace qv::evmchain {

PendingEVMChainTransaction::PendingEVMChainTransaction(SendAction send, qvcommon::Bytes signedBytes,
                                                       Money amount, Money fee, bool isInfiniteApproval)
    : m_send(std::move(send)), m_signedBytes(std::move(signedBytes)), m_amount(std::move(amount)),
      m_fee(std::move(fee)), m_isInfiniteApproval(isInfiniteApproval) {}

QString PendingEVMChainTransaction::id() const {
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(qvcommon::keccak256(m_signedBytes)));
}

QString PendingEVMChainTransaction::amountFormatted() const {
    return m_isInfiniteApproval ? QStringLiteral("∞") : m_amount.toString();
}

QString PendingEVMChainTransaction::feeFormatted() const {
    return m_fee.toStringWithSymbol(10);
}

QString PendingEVMChainTransaction::feeFormattedValue() const {
    return m_fee.toStringWithPrecision(10);
}

QString PendingEVMChainTransaction::hex() const {
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(m_signedBytes));
}

QCoro::Task<void> PendingEVMChainTransaction::commit() {
    co_await m_send();
}

// No animated-QR signer signs EVM transactions: there are no payloads to show.
QCoro::Task<QMap<QString, QString>> PendingEVMChainTransaction::commitUR() {
    co_return {};
}

} // namespace qv::evmchain
