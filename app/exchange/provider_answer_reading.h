#pragma once
// How every swap service's answer is read: typed reads of its members, numbers as the service wrote
// them, dates and currencies. Qt Core and the core module only (no coroutine, network or logging
// header), so that the per-service readers built on it can be compiled on their own.

#include "core/crypto_currency.h"
#include "exchange/trade.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace qv {

// A new trade read from a service's answer, and what its log entry shows of the answer.
struct NewTradeAnswer {
    Trade trade;
    QVariantMap logged;
};

// One JSON value as compact text.
QByteArray jsonText(const QJsonValue& value);
// The text of a number member of the answer's top-level object exactly as the service wrote it
// ("5", "5.0", "1e-3"), so a whole number can be told from a real; none when the member is absent or
// no number. The body must be a valid JSON object.
std::optional<QByteArray> topLevelNumberToken(const QByteArray& body, const QString& key);
// Any JSON value as the text the service meant: texts as they are, whole numbers without a fraction,
// other numbers in their shortest form, absent and null as "null", lists and objects as compact JSON.
QString valueText(const QJsonValue& value);
// A number of an answer by the tolerant rule: a JSON number as it is, a text parsed, anything else none.
std::optional<double> tolerantNumber(const QJsonValue& value);

// The answer as a JSON object, or ExchangeProviderResponseException.
QJsonObject answerObject(const QByteArray& body);
// A text member: absent or null is none; another type fails with ExchangeProviderResponseException.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key);
// A text member that must be there.
QString requiredText(const QJsonObject& object, const QString& key);
std::optional<bool> optionalBool(const QJsonObject& object, const QString& key);
// A number member (a JSON number, not a text).
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key);
// An object member that must be there, or ExchangeProviderResponseException.
QJsonObject requiredObject(const QJsonObject& object, const QString& key);
// A text read as a real; none when it is no number.
std::optional<double> realFromText(const std::optional<QString>& text);

// The system currency that a service's code and network name, or null.
CryptoCurrency::Ptr currencyFromServiceCodes(const QString& code, const std::optional<QString>& network);
// A real as a request amount: its shortest round-trip decimal text.
QString amountText(double value);
// An ISO 8601 date-time of an answer in local time; none when unreadable.
std::optional<QDateTime> isoDateTime(const std::optional<QString>& text);
// An optional text as a log value: null when absent.
QVariant loggedText(const std::optional<QString>& value);

} // namespace qv
