#pragma once
// The Chainflip broker's asset ids and amounts, and the reading of its answers: the asset list, the
// quotes, a new deposit channel and a channel's status. Plain functions over the answer text, with no
// network and no logging; an answer of the wrong shape fails with FormatException.

#include "core/crypto_currency.h"
#include "exchange/exchange_request.h"
#include "exchange/provider_answer_reading.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qv::chainflip {

// The fourteen currencies the broker swaps, in their fixed order. Only these table entries themselves
// are members; a token a user added never is, whatever its title.
const std::vector<CryptoCurrency::Ptr>& supported();
bool isSupported(const CryptoCurrency::Ptr& currency);

// The broker's asset id: "btc.btc", "usdc.eth", "trx.tron", "usdt.tron".
QString normalizeCurrency(const CryptoCurrency& currency);
// The currency of an asset id the wallet reads back, or null ("usdt.sol" is quoted but never read back).
CryptoCurrency::Ptr toCurrency(const QString& assetId);

// A real as plain decimal digits: its shortest round-trip form, never with an exponent. Infinite and
// NaN values read as "inf" and "nan", which no amount accepts.
QString plainDecimal(double value);
// A decimal amount text ("1.15") in integer base units of the currency, digit by digit: the fraction
// past the currency's decimals is cut off. Anything but digits with at most one "." fails.
QString amountToNative(const CryptoCurrency& currency, const QString& amount);
// Base units read as a real and divided by 10^decimals of the currency.
double amountFromNative(const QString& native, const CryptoCurrency& currency);

// An answer counts only with status 200 and no "error" anywhere in its body (the broker reports some
// refusals with 200).
bool answerCounts(int statusCode, const QByteArray& body);
// The failure text of an answer that does not count; the body is cut to its first 512 bytes.
QString unexpectedResponse(int statusCode, const QString& url, const QByteArray& body);

// The "minimalAmountNative" of the first listed asset of this id; "0" when the asset or its minimum
// is missing.
QString minimalAmountNative(const QByteArray& body, const QString& assetId);

struct Quote {
    QJsonObject object;
    std::optional<QString> egressAmountNative;
    // None when missing or not a number.
    std::optional<double> estimatedPrice;
    // "numberOfChunks" and "chunkIntervalBlocks" as texts, only when the quote has both.
    std::optional<std::pair<QString, QString>> chunks;
};
// The quote with the largest "egressAmount"; of equal ones the later. An empty list fails.
Quote bestQuote(const QByteArray& body);

// The trade of a new deposit channel: its id is the channel's issued block, network and channel id
// joined by "-" (each must be there and free of "-", so the id splits back), its deposit address the
// channel's, the rest the request's.
NewTradeAnswer readNewTrade(const QByteArray& body, const TradeRequest& request, bool isSendAll);

// The network part of a trade id as the broker names it ("ETHEREUM" is "Ethereum"); others unchanged.
QString normalizeNetworkName(const QString& network);
// The stored state text of a broker state; "NOT_FOUND" for an unknown or missing one.
QString determineState(const std::optional<QString>& brokerState);
// The trade `id` as the "status" object of a status answer reports it; a refund shows as the refunded
// amount received. Amounts are copied as the broker writes them.
Trade readStatus(const QByteArray& body, const QString& id);

} // namespace qv::chainflip
