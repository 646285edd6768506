#include "wallets/zcash/zcash_transaction_info.h"

#include "wallets/zcash/zcash_autoshield_list.h"

namespace qv::zcashwallet {

ZcashTransactionInfo::ZcashTransactionInfo(Money amount, int confirmations, QDateTime date,
                                           TransactionDirection direction, Money fee, int height, QString id,
                                           bool isPending, std::optional<QString> memo, QString to,
                                           Flags flags) {
    setTxHash(id);
    setId(id);
    setAmount(std::move(amount));
    setFee(std::move(fee));
    setDirection(direction);
    setDate(std::move(date));
    setIsPending(isPending);
    setHeight(height);
    setConfirmations(confirmations);
    setTo(std::move(to));

    QVariantMap& info = additionalInfo();
    const bool autoShield = flags.isShieldAction || ZcashAutoshieldList::isAutoshieldTx(id);
    if (autoShield) {
        // A shielding row always explains itself, under whatever memo it carried.
        memo = (memo.value_or(QString()) +
                QStringLiteral("\nThis is an auto-shielding transaction. Enjoy default privacy!."))
                   .trimmed();
    }
    if (memo && !memo->isEmpty())
        info.insert(QStringLiteral("memo"), *memo);
    if (flags.txType)
        info.insert(QStringLiteral("txType"), txTypeName(*flags.txType));
    info.insert(QStringLiteral("isRotationReceive"), flags.isRotationReceive);
    info.insert(QStringLiteral("isAutoShield"), autoShield);
    info.insert(QStringLiteral("isIronwoodMigration"), flags.isIronwoodMigration);
}

std::optional<QString> ZcashTransactionInfo::memo() const {
    const auto it = additionalInfo().constFind(QStringLiteral("memo"));
    if (it == additionalInfo().constEnd())
        return std::nullopt;
    return it->toString();
}

} // namespace qv::zcashwallet
