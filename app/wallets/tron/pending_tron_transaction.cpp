#include "wallets/tron/pending_tron_transaction.h"

#include "qvcommon/encoding.h"

namespace qv::tronwallet {

PendingTronTransaction::PendingTronTransaction(SendAction send, qvcommon::Bytes signedTransaction,
                                               qvcommon::Bytes signature, Money amount, Money fee, QString id)
    : m_send(std::move(send)), m_signedTransaction(std::move(signedTransaction)),
      m_signature(std::move(signature)), m_amount(std::move(amount)), m_fee(std::move(fee)),
      m_id(std::move(id)) {}

QString PendingTronTransaction::hex() const {
    return QString::fromStdString(qvcommon::toHex(m_signedTransaction));
}

QCoro::Task<void> PendingTronTransaction::commit() {
    const QString id = co_await m_send();
    (void)id;
}

// No animated-QR signer signs Tron transfers: there are no payloads to show.
QCoro::Task<QMap<QString, QString>> PendingTronTransaction::commitUR() {
    co_return {};
}

} // namespace qv::tronwallet
