#pragma once

#include "core/wallet_credentials.h"

#include <QString>

namespace qv {

// The credentials of a Monero wallet restored from its keys; the lifecycle makes them directly and the
// Monero wallet service reads them.
class MoneroRestoreWalletFromKeysCredentials : public WalletCredentials {
public:
    QString language = QStringLiteral("English");
    QString address;
    QString viewKey;
    QString spendKey;
};

} // namespace qv
