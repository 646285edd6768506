#pragma once
// What the SideShift service answers, read without the client's network half: permissions, a pair's
// limits and rate, a quote, a new shift and a shift's state.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace qv::sideshift {

// The "message" of an error answer's "error" object; empty when the answer has none.
QString errorMessage(const QByteArray& body);
// May shifts be created from here ("createShift").
bool readPermissions(const QByteArray& body);
// A pair's limits; in fixed-rate mode the pair was asked reversed, so they are scaled by its rate.
Limits readLimits(const QByteArray& body, bool isFixedRateMode);
// A pair's "rate".
double readRate(const QJsonObject& answer);
// The id of a fixed-rate quote.
QString readQuoteId(const QByteArray& body);
// A shift just created for the request.
NewTradeAnswer readNewShift(const QByteArray& body, const TradeRequest& request, bool isSendAll);
// The shift `id` as the service reports it.
Trade readShift(const QByteArray& body, const QString& id);

} // namespace qv::sideshift
