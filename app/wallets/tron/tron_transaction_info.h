#pragma once
// One row of a Tron wallet's history, and its stored JSON form.

#include "core/transaction_info.h"

#include <QJsonObject>

namespace qv::tronwallet {

class TronTransactionInfo final : public TransactionInfo {
public:
    // A plain currency for an amount read from the history file or the explorer: title and name the
    // symbol, raw number -1.
    static CryptoCurrency::Ptr plainCurrency(const QString& symbol, int decimals);

    // "isFailed" and "isDropped" (from `additionalInfo`) are written only when set.
    QJsonObject toJson() const;
    // FormatException for a row that lacks "id", "tronAmount", "direction", "blockTime", "isPending" or
    // "tokenSymbol", or holds one of them with the wrong type.
    static std::shared_ptr<TronTransactionInfo> fromJson(const QJsonObject& row);
    // The symbol of the amount's currency (for a plain currency, its title).
    QString tokenSymbol() const;
};

} // namespace qv::tronwallet
