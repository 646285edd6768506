#pragma once
// What the LetsExchange service answers, read without the client's network half: an info answer's
// limits, amount and rate id, a new transaction and a transaction's state.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace qv::letsexchange {

// A network name of the service as a tag of the system's currencies.
QString normalizeNetworkType(const QString& network);

Limits readLimits(const QJsonObject& info);
// The amount an info answer prices the swap at; 0 when it has none.
double readInfoAmount(const QJsonObject& info);
// The rate id a new transaction carries; empty when the info answer has none.
QString readRateId(const QJsonObject& info);
// A transaction just created for the request.
NewTradeAnswer readNewTransaction(const QByteArray& body, const TradeRequest& request, bool isSendAll);
// The transaction `id` as the service reports it.
Trade readTransaction(const QByteArray& body, const QString& id);

} // namespace qv::letsexchange
