#pragma once
// The send request of a Bitcoin-family wallet, as the coin proxy builds it.

#include "core/output_info.h"
#include "core/transaction_priority.h"
#include "core/wallet_credentials.h"
#include "core/wallet_enums.h"

#include <QString>

#include <optional>
#include <vector>

namespace qv {

class BitcoinTransactionCredentials : public TransactionCredentials {
public:
    std::vector<OutputInfo> outputs;
    // Null reads as no priority: its rate is 0 unless feeRate is given.
    const BitcoinTransactionPriority* priority = nullptr;
    // The user's own rate in sat/vB; replaces the priority's.
    std::optional<int> feeRate;
    UnspentCoinType coinTypeToSpendFrom = UnspentCoinType::any;
    // Read by the Bitcoin wallet only.
    std::optional<QString> payjoinUri;
};

} // namespace qv
