#include "exchange/provider_answer_reading.h"

#include "core/number_text.h"
#include "exchange/exchange_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cctype>
#include <cmath>

namespace qv {

QByteArray jsonText(const QJsonValue& value) {
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

QString valueText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number == std::floor(number) && std::fabs(number) < 1e15 ? QString::number(qint64(number))
                                                                        : amountText(number);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("null");
    return QString::fromUtf8(value.isArray()
                                 ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

std::optional<QByteArray> topLevelNumberToken(const QByteArray& body, const QString& key) {
    // A small scanner over text already known to be valid JSON: strings are skipped whole, and only
    // members of the outermost object are looked at.
    const QByteArray wanted = jsonText(key);
    int depth = 0;
    bool expectKey = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char ch = body[i];
        if (ch == '"') {
            const qsizetype start = i;
            for (++i; i < body.size() && body[i] != '"'; ++i)
                if (body[i] == '\\')
                    ++i;
            if (depth != 1 || !expectKey)
                continue;
            expectKey = false;
            if (body.mid(start, i - start + 1) != wanted)
                continue;
            qsizetype j = i + 1;
            while (j < body.size() && (body[j] == ' ' || body[j] == '\n' || body[j] == '\r' ||
                                       body[j] == '\t' || body[j] == ':'))
                ++j;
            qsizetype end = j;
            while (end < body.size() &&
                   (std::isdigit(static_cast<unsigned char>(body[end])) || body[end] == '-' ||
                    body[end] == '+' || body[end] == '.' || body[end] == 'e' || body[end] == 'E'))
                ++end;
            if (end == j)
                return std::nullopt;
            return body.mid(j, end - j);
        }
        if (ch == '{' || ch == '[') {
            ++depth;
            expectKey = depth == 1 && ch == '{';
        } else if (ch == '}' || ch == ']') {
            --depth;
        } else if (ch == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return std::nullopt;
}

std::optional<double> tolerantNumber(const QJsonValue& value) {
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return realFromText(value.toString());
    return std::nullopt;
}

QJsonObject answerObject(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ExchangeProviderResponseException(QStringLiteral("The answer is not a JSON object"));
    return document.object();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not a text").arg(key));
    return value.toString();
}

QString requiredText(const QJsonObject& object, const QString& key) {
    const std::optional<QString> value = optionalText(object, key);
    if (!value)
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is missing").arg(key));
    return *value;
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not a boolean").arg(key));
    return value.toBool();
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not a number").arg(key));
    return value.toDouble();
}

QJsonObject requiredObject(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

std::optional<double> realFromText(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

CryptoCurrency::Ptr currencyFromServiceCodes(const QString& code, const std::optional<QString>& network) {
    return CryptoCurrency::safeParseCurrencyFromString(code, network);
}

QString amountText(double value) {
    return shortestNumberText(value);
}

std::optional<QDateTime> isoDateTime(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toLocalTime();
}

QVariant loggedText(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace qv
