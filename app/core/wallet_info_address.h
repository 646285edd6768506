#pragma once

#include "wallet_enums.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace qv {

// One address in one of a wallet's used, hidden and manual lists.
class WalletInfoAddress {
public:
    qint64 walletInfoAddressId = 0;
    qint64 walletInfoId = 0;
    WalletInfoAddressType type = WalletInfoAddressType::used;
    QString address;

    static QString selfIdColumn() { return QStringLiteral("walletInfoAddressId"); }
    QVariantMap toJson() const;
    static WalletInfoAddress fromJson(const QVariantMap& row);

    // Stores the address once per list: an existing row's id is returned and nothing is inserted.
    static qint64 insert(qint64 walletInfoId, WalletInfoAddressType type, const QString& address);
    static QList<WalletInfoAddress> selectList(qint64 walletInfoId, WalletInfoAddressType type);
    static int deleteByType(qint64 walletInfoId, WalletInfoAddressType type);
};

} // namespace qv
