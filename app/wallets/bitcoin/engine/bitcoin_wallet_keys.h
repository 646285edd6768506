#pragma once
// The keys of a Bitcoin-family wallet as the keys page shows and exports them. Secrets: never log.

#include <QJsonObject>
#include <QString>

namespace qv {

struct BitcoinWalletKeys {
    QString wif;
    QString privateKey;
    QString publicKey;
    QString xpub;
    QString masterFingerprint;

    // Exactly the five keys "wif", "privateKey", "publicKey", "xpub", "masterFingerprint".
    QJsonObject toJson() const;
};

} // namespace qv
