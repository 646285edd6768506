#pragma once
// Small helpers the DEX pages share: what a "MAX" of native BNB leaves for fees, what a balance has left
// beside an untouchable amount, the most a wallet can put into an operation, the editable starting price
// offered from the backend's ticker, percentages typed in hundredths, and dates in the user's language.

#include "core/big_int.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace qv {

class CorvaneClient;

// 0.005 BNB in wei.
extern const BigInt dexBnbReserve;

// balance − reserved, or 0 when nothing is left; CorvaneException "Invalid available balance." for a
// negative value.
BigInt dexAvailable(const BigInt& balance, const BigInt& reserved);
// Without a token, the native balance less dexBnbReserve; with one, the whole token balance. Both at
// "latest", between two checks that the visit is still current.
QCoro::Task<BigInt> dexMaxBalance(CorvaneClient& client, std::optional<QString> token = std::nullopt);
// The ticker's price with the premium, truncated to 18 decimals; none for a missing, stale or unreadable
// ticker, a premium outside 0-10000, or a price that is not positive and below 2^256.
std::optional<QString> dexSuggestedPrice(const std::optional<QJsonObject>& ticker, int premiumBps = 0);
// "1.5" is 150: hundredths of a percent, within [min, max]; CorvaneException with the form's or the
// range's message.
int dexPercent(const QString& text, int min, int max);
// The Unix time as local time: the language's short date, ", ", the 24-hour time of day.
QString dexDate(const QString& languageCode, qint64 seconds);

} // namespace qv
