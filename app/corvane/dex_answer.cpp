#include "corvane/dex_answer.h"

#include "corvane/corvane_exception.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qv {

namespace {

constexpr int kMaxDepth = 64;

// Whether the value nests deeper than the bound; stops descending as soon as it does.
bool tooDeep(const QJsonValue& value, int depth) {
    if (depth > kMaxDepth)
        return true;
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            if (tooDeep(item, depth + 1))
                return true;
    } else if (value.isObject()) {
        for (const QJsonValue& item : value.toObject())
            if (tooDeep(item, depth + 1))
                return true;
    }
    return false;
}

} // namespace

QJsonObject dexAnswer(int statusCode, const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || document.isNull() ||
        tooDeep(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), 0))
        throw DexApiException(statusCode, QStringLiteral("DEX response unavailable"));
    QJsonObject answer;
    if (document.isArray())
        answer.insert(QStringLiteral("items"), document.array());
    else
        answer = document.object();
    if (statusCode < 200 || statusCode > 299) {
        const QJsonValue reason = answer.value(QStringLiteral("reason"));
        const QJsonValue detail = answer.value(QStringLiteral("detail"));
        throw DexApiException(statusCode, reason.isString()   ? reason.toString()
                                          : detail.isString() ? detail.toString()
                                                              : QStringLiteral("DEX request failed"));
    }
    return answer;
}

} // namespace qv
