#include "wallets/bitcoin/lightning/pending_lightning_transaction.h"

#include "core/qova_exception.h"

namespace qv {

QCoro::Task<void> PendingLightningTransaction::commit() {
    m_id = co_await m_send();
    for (const auto& callback : m_callbacks)
        callback();
}

QCoro::Task<QMap<QString, QString>> PendingLightningTransaction::commitUR() {
    throw UnimplementedError(QStringLiteral("A Lightning payment has no air-gapped form"));
    co_return {};
}

} // namespace qv
