#include "exchange/exchange_provider_log_entry.h"

#include "exchange/provider_conventions.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

namespace {

QJsonValue textOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue();
}

QString compact(const QVariantMap& map) {
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

} // namespace

QString ExchangeProviderLogEntry::isoText(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QByteArray ExchangeProviderLogEntry::toJson() const {
    return orderedJsonText({
        {QStringLiteral("timestamp"), isoText(timestamp)},
        {QStringLiteral("provider"), provider ? QJsonValue(provider->title()) : QJsonValue()},
        {QStringLiteral("function"), function},
        {QStringLiteral("error"), textOrNull(error)},
        {QStringLiteral("stackTrace"), textOrNull(stackTrace)},
        {QStringLiteral("callStack"), textOrNull(callStack)},
        {QStringLiteral("requestData"), QJsonObject::fromVariantMap(requestData)},
        {QStringLiteral("responseData"),
         responseData ? QJsonValue(QJsonObject::fromVariantMap(*responseData)) : QJsonValue()},
        {QStringLiteral("isSuccess"), isSuccess},
    });
}

QString ExchangeProviderLogEntry::toLogString() const {
    QString out;
    const auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
    line(QStringLiteral("Provider: ") + (provider ? provider->title() : QStringLiteral("Unknown/Empty")));
    line(QStringLiteral("Function: ") + function);
    line(QStringLiteral("Timestamp: ") + isoText(timestamp));
    line(QStringLiteral("Success: ") + (isSuccess ? QStringLiteral("true") : QStringLiteral("false")));
    if (error)
        line(QStringLiteral("Error: ") + *error);
    if (stackTrace)
        line(QStringLiteral("StackTrace: ") + *stackTrace);
    line(QStringLiteral("Request: ") + compact(requestData));
    if (responseData)
        line(QStringLiteral("Response: ") + compact(*responseData));
    line(QStringLiteral("---"));
    return out;
}

} // namespace qv
