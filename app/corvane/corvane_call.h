#pragma once
// A prepared contract call, the pre-flight's answer and one block of the chain as the client reads it.

#include "core/big_int.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace qv {

struct CorvaneCall {
    QString to;          // "0x" and 40 hex digits
    QString function;    // the contract function, or the page's label of a plain transfer
    QString data;        // "0x" and hex ("0x" alone for a plain transfer)
    QString description; // the lines the confirmation dialogs show
    QVariantList arguments;
    std::optional<qint64> deadline; // Unix seconds; refused once the latest block's time reaches it
    std::optional<BigInt> value;    // wei sent with the call; none is 0

    // The JSON-RPC transaction object: exactly "to", "data" and "value" (lower-case hex, "0x0" for 0).
    QJsonObject rpc() const;
};

struct CorvanePreview {
    CorvaneCall call;
    BigInt fee; // wei
};

struct ChainBlock {
    QString number; // as the node wrote it: the block tag of later reads at the same block
    qint64 timestamp = 0;
};

// "0x" and the lower-case hex digits without leading zeros ("0x0" for 0).
QString hexQuantity(const BigInt& value);
// A node's "0x" quantity; std::invalid_argument for anything else.
BigInt parseHexQuantity(const QJsonValue& value);

} // namespace qv
