#pragma once
// What the coin families tell the settings about fee priorities. The coin proxies provide it; a family
// that is not part of the build answers none.

#include "core/transaction_priority.h"
#include "core/wallet_type.h"

namespace qv {

class FeePriorityDecoder {
public:
    virtual ~FeePriorityDecoder() = default;
    // The priority of the wallet type's family with this stored raw code; a code the family does not
    // know reads as its Medium.
    virtual const TransactionPriority* decode(WalletType type, qint64 code) const = 0;
    // The family's priority for a wallet type that has none stored yet.
    virtual const TransactionPriority* defaultPriority(WalletType type) const = 0;
};

} // namespace qv
