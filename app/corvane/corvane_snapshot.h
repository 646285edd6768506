#pragma once
// One wallet's programme state read at one block, and a withdrawal quote as `withdraw` takes it back.

#include "corvane/corvane_call.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace qv {

struct CorvaneSnapshot {
    ChainBlock block;
    // The programme constants and member values under their getters' names, and the derived keys
    // "frlpPaused", "terms" (three seconds), "paymentDecimals", "paymentBalance", "capitalDecimals",
    // "capitalBalance", "bnbBalance" and "bnbRewards".
    QVariantMap values;
    // The requested page's deposit positions, at most 10, in ascending id: the capital lot's fields and
    // "id", "due", "frlp" (the gateway's record) and "maturesAt".
    QList<QVariantMap> positions;
    // Kind 2, then kind 1: the grant's fields and "kind", "principal", "due".
    QList<QVariantMap> grants;

    // std::invalid_argument when the key holds no integer.
    BigInt number(const QString& key) const;
    // True only for the boolean true; a missing key is false.
    bool flag(const QString& key) const;
    // The sponsor ("sponsorOf").
    QString address() const;
};

struct WithdrawalQuote {
    BigInt creditUsd;       // 18 decimals
    BigInt expected;        // in the paid asset's units
    BigInt minimumReceived; // the same unit
    qint64 deadline = 0;    // Unix seconds of the chain
    bool inToken = true;    // true: paid in KVN, false: in USDT
    int decimals = 18;      // of the paid asset
};

} // namespace qv
