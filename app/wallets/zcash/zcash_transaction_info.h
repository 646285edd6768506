#pragma once
// One row of a Zcash wallet's history, with the facts the history pages read from "additionalInfo":
// its type, whether it is a shielding, a receipt on a disposable address or a migration.

#include "core/transaction_info.h"
#include "wallets/zcash/zenvik_api_tx.h"

#include <optional>

namespace qv::zcashwallet {

class ZcashTransactionInfo final : public TransactionInfo {
public:
    struct Flags {
        std::optional<TxType> txType;
        bool isRotationReceive = false;
        bool isShieldAction = false;
        bool isIronwoodMigration = false;
    };

    ZcashTransactionInfo(Money amount, int confirmations, QDateTime date, TransactionDirection direction,
                         Money fee, int height, QString id, bool isPending, std::optional<QString> memo,
                         QString to, Flags flags);

    bool isAutoShield() const { return additionalInfo().value(QStringLiteral("isAutoShield")).toBool(); }
    bool isRotationReceive() const {
        return additionalInfo().value(QStringLiteral("isRotationReceive")).toBool();
    }
    bool isIronwoodMigration() const {
        return additionalInfo().value(QStringLiteral("isIronwoodMigration")).toBool();
    }
    std::optional<QString> memo() const;
};

} // namespace qv::zcashwallet
