#include "wallets/evm/clients/history_answers.h"

#include "wallets/evm/clients/rpc_answers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv::evmchain {

namespace {

// More records than any account of this wallet's users holds in one answer.
constexpr qsizetype kMaxHistoryRecords = 20000;
constexpr qsizetype kMaxItems = 500;

EvmHistoryFailure failureOfReason(const QString& reason) {
    if (reason.contains(QStringLiteral("rate limit")) || reason.contains(QStringLiteral("limit reached")))
        return EvmHistoryFailure::rateLimited;
    if (reason.contains(QStringLiteral("api key")) || reason.contains(QStringLiteral("api plan")) ||
        reason.contains(QStringLiteral("free api access")))
        return EvmHistoryFailure::accessDenied;
    return EvmHistoryFailure::unavailable;
}

bool isHash(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    return text.startsWith(QStringLiteral("0x")) && isHexDigits(text.mid(2), 64, false);
}

} // namespace

bool isHexDigits(const QString& text, qsizetype digits, bool lowerOnly) {
    if (text.size() != digits)
        return false;
    for (QChar c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool lower = c >= u'a' && c <= u'f';
        const bool upper = c >= u'A' && c <= u'F';
        if (!digit && !lower && !(upper && !lowerOnly))
            return false;
    }
    return true;
}

QList<QVariantMap> readExplorerAnswer(int statusCode, const QByteArray& body) {
    if (statusCode == 401 || statusCode == 403)
        throw EvmHistoryException(EvmHistoryFailure::accessDenied);
    if (statusCode == 429)
        throw EvmHistoryException(EvmHistoryFailure::rateLimited);
    if (statusCode < 200 || statusCode > 299 || body.size() > kMaxAnswerBytes)
        throw EvmHistoryException(EvmHistoryFailure::unavailable);
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        throw EvmHistoryException(EvmHistoryFailure::unavailable);
    const QJsonObject answer = doc.object();
    const QJsonValue result = answer.value(QStringLiteral("result"));
    const QJsonValue statusValue = answer.value(QStringLiteral("status"));
    const QString status = statusValue.isString()   ? statusValue.toString()
                           : statusValue.isDouble() ? QString::number(statusValue.toInt())
                                                    : QString();
    if (status == QStringLiteral("1") && result.isArray()) {
        const QJsonArray records = result.toArray();
        if (records.size() > kMaxHistoryRecords)
            throw EvmHistoryException(EvmHistoryFailure::unavailable);
        QList<QVariantMap> out;
        for (const QJsonValue& record : records)
            out.append(record.toObject().toVariantMap());
        return out;
    }
    if (status == QStringLiteral("0") &&
        answer.value(QStringLiteral("message")).toString() == QStringLiteral("No transactions found") &&
        result.isArray() && result.toArray().isEmpty())
        return {};
    throw EvmHistoryException(failureOfReason(result.isString() ? result.toString().toLower() : QString()));
}

HistoryServicePage readHistoryServicePage(int statusCode, const QByteArray& body, const QString& address,
                                          const QString& kind) {
    if (statusCode == 429)
        throw EvmHistoryException(EvmHistoryFailure::rateLimited);
    if (statusCode != 200 || body.size() > kMaxAnswerBytes)
        throw RefusedHistoryPage(QStringLiteral("an HTTP status"));
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        throw RefusedHistoryPage(QStringLiteral("no JSON object"));
    const QJsonObject answer = doc.object();
    const QJsonValue items = answer.value(QStringLiteral("items"));
    if (!answer.value(QStringLiteral("chainId")).isDouble() ||
        answer.value(QStringLiteral("chainId")).toDouble() != 56 ||
        answer.value(QStringLiteral("address")).toString() != address ||
        !answer.value(QStringLiteral("address")).isString() ||
        answer.value(QStringLiteral("kind")).toString() != kind ||
        !answer.value(QStringLiteral("stale")).isBool() || !items.isArray() ||
        items.toArray().size() > kMaxItems)
        throw RefusedHistoryPage(QStringLiteral("a page that fails its checks"));
    HistoryServicePage page;
    for (const QJsonValue& item : items.toArray()) {
        if (!item.isObject())
            throw RefusedHistoryPage(QStringLiteral("an item that is no object"));
        const QVariantMap row = item.toObject().toVariantMap();
        if (!isHash(row.value(QStringLiteral("hash"))))
            throw RefusedHistoryPage(QStringLiteral("an item without a transaction hash"));
        if (row.value(QStringLiteral("from")).toString().toLower() != address &&
            row.value(QStringLiteral("to")).toString().toLower() != address)
            throw RefusedHistoryPage(QStringLiteral("an item of other addresses"));
        page.rows.append(row);
    }
    page.stale = answer.value(QStringLiteral("stale")).toBool();
    const QJsonValue next = answer.value(QStringLiteral("nextCursor"));
    if (next.isNull())
        return page;
    const QString text = next.toString();
    if (!next.isString() || !isHexDigits(text, 64, true))
        throw RefusedHistoryPage(QStringLiteral("a malformed cursor"));
    page.nextCursor = text;
    return page;
}

} // namespace qv::evmchain
