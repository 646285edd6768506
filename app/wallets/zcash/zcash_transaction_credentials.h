#pragma once
// What a Zcash send takes: the outputs of the send form and the priority, which the engine does not use.

#include "core/output_info.h"
#include "core/transaction_priority.h"
#include "core/wallet_credentials.h"

#include <QList>

namespace qv::zcashwallet {

class ZcashTransactionCredentials final : public TransactionCredentials {
public:
    ZcashTransactionCredentials(QList<OutputInfo> outputs, const TransactionPriority* priority)
        : outputs(std::move(outputs)), priority(priority) {}
    QList<OutputInfo> outputs;
    const TransactionPriority* priority;
};

} // namespace qv::zcashwallet
