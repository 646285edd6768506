#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// The account a wallet offers to dapps on a set of chains.
struct ChainKeyModel {
    QStringList chains; // CAIP-2 identifiers
    QString privateKey; // hexadecimal; empty when the wallet holds no private key
    QString publicKey;  // the address as dapps see it, the tail of its CAIP-10 accounts

    // For diagnostics: {"chains": [...], "publicKey": "..."}; the private key never goes into it.
    QString toString() const;

    bool operator==(const ChainKeyModel&) const = default;
};

} // namespace qv
