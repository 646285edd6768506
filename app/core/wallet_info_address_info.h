#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace qv {

// One labelled address of a wallet, filed under a numeric key (the account index the engine groups by).
class WalletInfoAddressInfo {
public:
    qint64 walletInfoAddressInfoId = 0;
    qint64 walletInfoId = 0;
    int mapKey = 0;
    int mapValueAccountIndex = 0;
    QString mapValueAddress;
    QString mapValueLabel;

    static QString selfIdColumn() { return QStringLiteral("walletInfoAddressInfoId"); }
    QVariantMap toJson() const;
    static WalletInfoAddressInfo fromJson(const QVariantMap& row);

    static qint64 insert(qint64 walletInfoId, int mapKey, int accountIndex, const QString& address,
                         const QString& label);
    static QList<WalletInfoAddressInfo> selectList(qint64 walletInfoId);
    static int deleteByWalletInfoId(qint64 walletInfoId);
};

} // namespace qv
