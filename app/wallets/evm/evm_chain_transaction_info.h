#pragma once
// One row of an EVM wallet's history, and its stored JSON form.

#include "core/big_int.h"
#include "core/transaction_info.h"

#include <QJsonObject>

namespace qv::evmchain {

class EVMChainTransactionInfo final : public TransactionInfo {
public:
    int exponent = 18;
    QString tokenSymbol;
    std::optional<QString> contractAddress;
    int chainId = 1;
    // The nonce of a transaction the wallet sent, while it is followed on the node.
    std::optional<BigInt> nonce;

    // The keys in their stored order; "nonce", "isFailed" and "isDropped" (from `additionalInfo`) follow
    // only when a followed transaction has them.
    QString toJson() const;
    // Takes `chainId` rather than the stored one; FormatException for a row that lacks a required key
    // or holds a value of the wrong kind.
    static std::shared_ptr<EVMChainTransactionInfo> fromJson(const QJsonObject& row, int chainId);
};

} // namespace qv::evmchain
