#pragma once
// One call to a swap service, or one failed trade attempt, as the in-memory provider-call log keeps it,
// with the two forms the developer page copies: JSON and text.

#include "exchange/exchange_provider_description.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace qv {

struct ExchangeProviderLogEntry {
    QDateTime timestamp; // local time
    // None for checks that concern no single provider.
    const ExchangeProviderDescription* provider = nullptr;
    QString function;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
    std::optional<QString> callStack;
    QVariantMap requestData;                 // JSON values only
    std::optional<QVariantMap> responseData; // JSON values only
    bool isSuccess = false;

    // A compact JSON object with every key, in the order "timestamp", "provider", "function", "error",
    // "stackTrace", "callStack", "requestData", "responseData", "isSuccess"; absent values as null.
    QByteArray toJson() const;
    // "Provider:", "Function:", "Timestamp:", "Success:" lines, "Error:" and "StackTrace:" when there
    // are such, "Request:", "Response:" when there is one, then "---"; every line ends in a line break.
    QString toLogString() const;
    // Local date and time with milliseconds and no zone, as both forms write it.
    static QString isoText(const QDateTime& time);
};

} // namespace qv
