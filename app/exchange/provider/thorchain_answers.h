#pragma once
// What a THORChain node answers, read without the client's network half: a swap quote (its minimum,
// its expected output, its vault and memo) and a deposit's status with its stages. Amounts on the wire
// are integers of 10^-8 of a coin.

#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qv::thorchain {

inline constexpr double kBaseUnits = 100000000.0;

// The node answers some refusals with 200 and an error text anywhere in the body: the failure text
// for such a body, else none.
std::optional<QString> quoteRefusal(const QByteArray& body);
// A quote's minimum deposit, in coins.
Limits readLimits(const QJsonObject& quote);

// A quote's expected output as the node wrote it, and the rate for the amount asked.
struct QuotedRate {
    QString expectedOut;
    double rate = 0;
};
QuotedRate readRate(const QJsonObject& quote, double amount);
// The trade that the wallet's deposit with the quote's memo makes: no id until the deposit is sent.
NewTradeAnswer readNewTrade(const QJsonObject& quote, const TradeRequest& request, bool isSendAll);
// The state of the latest completed stage, or none before the first.
std::optional<QString> stateFromStages(const QJsonObject& stages);
// The deposit `id` as the node reports it.
Trade readStatus(const QByteArray& body, const QString& id);

} // namespace qv::thorchain
