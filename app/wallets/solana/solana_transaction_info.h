#pragma once
// One row of a Solana wallet's history and its stored JSON form. A swap gives two rows whose ids are the
// signature followed by "_outgoing" and "_incoming"; both show the one signature as their hash.

#include "core/transaction_info.h"

#include <QDateTime>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace qv {

class SolanaTransactionInfo : public TransactionInfo {
public:
    SolanaTransactionInfo(QString id, Money solAmount, Money txFee, TransactionDirection direction,
                          QDateTime blockTime, bool isPending, std::optional<QString> to = std::nullopt,
                          std::optional<QString> from = std::nullopt);

    const Money& solAmount() const { return amount(); }
    const Money& txFee() const { return *fee(); }
    const QDateTime& blockTime() const { return date(); }

    // "blockTime" in milliseconds since the epoch.
    QJsonObject toJson() const;
    // Throws for a record it cannot read; a record without "tokenDecimals" takes 9 for "SOL" and 6 for
    // any other symbol, so that an older SOL row is not read 1000 times too large.
    static std::shared_ptr<SolanaTransactionInfo> fromJson(const QJsonObject& json);
};

} // namespace qv
