#include "wallets/solana/pending_solana_transaction.h"

namespace qv {

QCoro::Task<void> PendingSolanaTransaction::commit() {
    const QString signature = co_await m_sendTransaction();
    m_signature = signature;
}

QCoro::Task<QMap<QString, QString>> PendingSolanaTransaction::commitUR() {
    co_return QMap<QString, QString>{};
}

} // namespace qv
