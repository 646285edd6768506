#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace qv {

// One named account of a wallet; (walletInfoId, accountIndex) is the key.
class WalletInfoAccount {
public:
    qint64 walletInfoId = 0;
    int accountIndex = 0;
    QString label;

    QVariantMap toJson() const;
    static WalletInfoAccount fromJson(const QVariantMap& row);

    // In one transaction: relabels the account, or adds it when it does not exist. Returns the number
    // of updated rows, or the row id of the inserted row.
    static qint64 insertOrUpdate(qint64 walletInfoId, int accountIndex, const QString& label);
    // By ascending account index.
    static QList<WalletInfoAccount> selectList(qint64 walletInfoId);
};

} // namespace qv
