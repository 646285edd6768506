#pragma once
// Turns the methods a dapp asks for into the permission rows a person reads before approving: always the
// view of balance and activity, then transactions, signing and chain switching when asked for, then every
// other method by name, in the current language of the text table.

#include "web3/wallet_connect/bottom_sheet_service.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

struct WCPermission {
    QString iconPath; // an asset path
    QString label;
    bool operator==(const WCPermission&) const = default;
};

class WCPermissionsMapper {
public:
    // The methods that move funds, that sign messages or typed data, and that switch or add chains.
    static const QStringList& transactionMethods();
    static const QStringList& signingMethods();
    static const QStringList& chainSwitchMethods();

    // Rows in the order view balance, transactions, signing, chains, then the other methods in ascending
    // order; a method named by several namespaces counts once; events, chains and accounts add nothing.
    static QList<WCPermission> fromGeneratedNamespaces(const WCNamespaces& namespaces);
};

} // namespace qv
