#pragma once
// What an EVM node answers, read as hostile input: the JSON-RPC response and its quantities.

#include "core/big_int.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace qv::evmchain {

// The largest answer body taken.
inline constexpr qsizetype kMaxAnswerBytes = 16 * 1024 * 1024;

// The "result" of a JSON-RPC response body; EvmRpcError for an "error" member, EvmAnswerException for a
// body that is too large or no response object.
QJsonValue readRpcAnswer(const QByteArray& body, int httpStatus, const QString& method);

// A quantity: "0x" and 1 to 64 hex digits (at most 256 bits). EvmAnswerException otherwise.
BigInt parseQuantity(const QJsonValue& value);
// A decimal text of 1 to maxDigits ASCII digits; none for anything else. Leading zeros are zeros, never
// the octal prefix the big-integer parser would take them for.
std::optional<BigInt> readDecimalText(const QString& text, qsizetype maxDigits);
// "0x" and the minimal hex digits of a non-negative integer ("0x0" for zero).
QString toQuantity(const BigInt& value);

} // namespace qv::evmchain
