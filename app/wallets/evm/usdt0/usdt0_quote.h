#pragma once
// The fee of a USDT0 transfer: wei of the source chain's coin, and units of the LayerZero token.

#include "core/big_int.h"

#include <QString>

namespace qv::evmchain {

struct USDT0Quote {
    BigInt nativeFee;
    BigInt lzTokenFee;

    QString toString() const {
        return QStringLiteral("USDT0Quote(nativeFee: %1, lzTokenFee: %2)")
            .arg(QString::fromStdString(nativeFee.str()), QString::fromStdString(lzTokenFee.str()));
    }
    bool operator==(const USDT0Quote&) const = default;
};

} // namespace qv::evmchain
