#pragma once
// What the SimpleSwap service answers, read without the client's network half: ranges, an estimate,
// a new exchange and an exchange's state.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qv::simpleswap {

// The "message" of an error answer; empty when there is none.
QString messageOf(const QByteArray& body);
Limits readLimits(const QByteArray& body);

// An estimate's text and its rate for the amount asked.
struct Estimate {
    QString text;
    double rate = 0;
};
// None for the body "null" (the service has no estimate); the answer is one JSON text.
std::optional<Estimate> readEstimate(const QByteArray& body, double amount);
// An exchange just created for the request.
NewTradeAnswer readNewExchange(const QByteArray& body, const TradeRequest& request, bool isSendAll);
// The exchange `id` as the service reports it.
Trade readExchange(const QByteArray& body, const QString& id);

} // namespace qv::simpleswap
