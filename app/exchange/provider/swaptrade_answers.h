#pragma once
// What the SwapTrade service answers, read without the client's network half: every answer is a JSON
// object judged by its "success" flag, with its content under "data". An answer without what a reader
// needs fails with ExchangeProviderResponseException.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"
#include "exchange/trade_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace qv::swaptrade {

// "success" is exactly true.
bool isSuccess(const QJsonObject& answer);
// The error text of a failed answer: the first "errors" entry's "msg", else "msg", else "message",
// else the whole answer.
QString errorMessage(const QJsonObject& answer);

struct Coins {
    QJsonArray coins;
    // Coin id in upper case -> its network names in upper case.
    std::map<QString, QStringList> networks;
};
// The coin list; a failed answer fails with QovaException of its error text.
Coins readCoins(const QJsonObject& answer);
// The range of the first coin whose id is the title (in any case); none when its maximum is 0. Fails
// when no coin has that id.
std::optional<Limits> rangeOf(const QJsonArray& coins, const QString& title);
// The "price" of a successful rate answer: what the given amount receives; 0 when it is no number.
double readPrice(const QJsonObject& answer);
// A successful order answer for the request; the receive amount is the requested one when the answer
// names none.
NewTradeAnswer readNewOrder(const QJsonObject& answer, const TradeRequest& request, bool isSendAll);
// A successful order status answer.
Trade readOrder(const QJsonObject& answer);
TradeState tradeState(const QString& status);

} // namespace qv::swaptrade
