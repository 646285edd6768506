#pragma once
// What the StealthEX service answers, read without the client's network half: an estimate with its
// fixed rate, a range, a new exchange and an exchange's state.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace qv::stealthex {

// "estimated_amount" (a real with a fraction, or null; a whole number is refused), and "valid_until"
// and "rate_id" when the answer has a rate; empty for an answer that gives none of that.
QVariantMap readEstimate(const QByteArray& body);
// A range's limits (tolerant numbers).
Limits readRange(const QByteArray& body);
// An exchange just created for the request; a fixed rate's trade ends when its quote does.
NewTradeAnswer readNewExchange(const QByteArray& body, const TradeRequest& request, bool isFixedRateMode,
                               const std::optional<QDateTime>& validUntil, bool isSendAll);
// An exchange as the service reports it.
Trade readExchange(const QByteArray& body);

} // namespace qv::stealthex
