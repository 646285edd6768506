#pragma once
// What the Exolix service answers, read without the client's network half: a rate with its limits, the
// minimum to ask again at, a new transaction, a transaction's state and the texts of refusals.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace qv::exolix {

// The values of an object's members as texts, joined by ", ".
QString joinedTexts(const QJsonValue& object);
// The answer's "message", or the fallback.
QString messageOr(const QJsonObject& answer, const QString& fallback);

// The limits of a rate answer (tolerant numbers).
Limits readLimits(const QByteArray& body);
// A 422 answer to a limits request: the minimum amount to ask again with, as the service wrote it.
// Without one, the error that names the service's message.
QString readRetryAmount(const QByteArray& body);
// The "rate" of a rate answer; 0 when it is no number.
double readRate(const QJsonObject& answer);
// The texts of a refused transaction's "error" object, or the fallback when the answer has none.
QString readRefusal(const QByteArray& body, const QString& fallback);
// The texts of a status answer's "errors" object; empty when unreadable.
QString readNotFoundDescription(const QByteArray& body);
// A transaction just created for the request.
NewTradeAnswer readNewTransaction(const QByteArray& body, const TradeRequest& request, bool isSendAll);
// The transaction `id` as the service reports it.
Trade readTransaction(const QByteArray& body, const QString& id);

} // namespace qv::exolix
