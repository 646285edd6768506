#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace qv {

// One entry of a wallet's address map (address key to address).
class WalletInfoAddressMap {
public:
    qint64 walletInfoAddressMapId = 0;
    qint64 walletInfoId = 0;
    QString addressKey;
    QString addressValue;

    static QString selfIdColumn() { return QStringLiteral("walletInfoAddressMapId"); }
    QVariantMap toJson() const;
    static WalletInfoAddressMap fromJson(const QVariantMap& row);

    static qint64 insert(qint64 walletInfoId, const QString& addressKey, const QString& addressValue);
    static QList<WalletInfoAddressMap> selectList(qint64 walletInfoId);
    static int deleteByWalletInfoId(qint64 walletInfoId);
};

} // namespace qv
