#pragma once

#include "wallet_enums.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace qv {

// How a wallet's keys are derived; one row of WalletInfoDerivationInfo per wallet.
class DerivationInfo {
public:
    qint64 walletInfoDerivationInfoId = 0; // 0 before the first save
    QString address;
    QString balance;
    int transactionsCount = 0;
    // Empty cannot be saved: the column is required and has no default.
    std::optional<DerivationType> derivationType = DerivationType::unknown;
    std::optional<QString> derivationPath;
    std::optional<QString> scriptType;
    std::optional<QString> description;

    static QString selfIdColumn() { return QStringLiteral("walletInfoDerivationInfoId"); }

    QVariantMap toJson() const;
    // Throws DeserializeException for a derivation type outside the enumeration.
    static DerivationInfo fromJson(const QVariantMap& row);

    // Insert-or-replace; a key of 0 lets the database assign one. Returns the key and keeps it.
    qint64 save();
    // Deletes the row of this key; the number of rows deleted.
    static int delete_(qint64 walletInfoDerivationInfoId);
    // The rows whose key is the first argument (every row when there is none).
    static QList<std::shared_ptr<DerivationInfo>> selectList(const QVariantList& args);
};

} // namespace qv
