#pragma once
// One EVM network the recipient of an EVM address may be paid on, as the network sheets and their rows
// list it.

#include <QString>

namespace qv {

struct RecipientNetworkItem {
    qint64 chainId = 0;
    QString name;
    QString iconPath;
    // When given, a row of the EVM address sheet shows it instead of iconPath.
    QString symbolIconPath;
};

} // namespace qv
