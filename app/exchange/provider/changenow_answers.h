#pragma once
// What the ChangeNOW service answers, read without the client's network half: ranges, estimates, new
// exchanges, an exchange's state and the texts of refusals. A body that is no JSON object, or that lacks
// a required text, fails with ExchangeProviderResponseException.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace qv::changenow {

struct Estimate {
    double fromAmount = 0; // 0 when the answer's text is no number
    double toAmount = 0;
    std::optional<QString> rateId;
};

// The 200 answer of a range request; none when the maximum is 0 (the pair has no range).
std::optional<Limits> readRange(const QByteArray& body);
// The "error" and "message" of a refusal, on two lines.
QString readErrorText(const QByteArray& body);
// The "message" of a refusal; empty when there is none.
QString readMessage(const QByteArray& body);
Estimate readEstimate(const QByteArray& body);
// An exchange just created for the request; an amount the answer leaves out is the requested one.
NewTradeAnswer readNewExchange(const QByteArray& body, const TradeRequest& request, bool isSendAll);
// The exchange `id` as the service reports it.
Trade readExchange(const QByteArray& body, const QString& id);
// The system currency of an answer's currency code and network, or null.
CryptoCurrency::Ptr answerCurrency(const QString& code, const std::optional<QString>& network);

} // namespace qv::changenow
