#include "exchange/provider/jupiter_answers.h"

#include "core/amount_text.h"
#include "exchange/exchange_errors.h"
#include "exchange/provider_answer_reading.h"

#include <QJsonObject>

#include <cmath>

namespace qv {

namespace {

// A fee member: a whole non-negative number of lamports; missing or null is 0.
qint64 lamportsMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return 0;
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 0 || number > 1e15 || std::floor(number) != number)
        throw ExchangeProviderResponseException(
            QStringLiteral("\"%1\" is not a number of lamports").arg(key));
    return qint64(number);
}

std::optional<QString> errorMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return valueText(value);
}

} // namespace

QString JupiterOrderAnswer::errorText() const {
    return QStringLiteral("Order error: ") + errorCode.value_or(QStringLiteral("null")) +
           QStringLiteral(" - ") + errorMessage.value_or(QStringLiteral("Unknown error"));
}

QString JupiterOrderAnswer::feeInSol() const {
    const qint64 lamports =
        signatureFeeLamports + prioritizationFeeLamports + rentFeeLamports + integratorFeeLamports;
    return AmountConverter::fromBaseUnits(QString::number(lamports), 9);
}

JupiterOrderAnswer readJupiterOrder(const QByteArray& body) {
    const QJsonObject object = answerObject(body);
    JupiterOrderAnswer answer;
    answer.errorCode = errorMember(object, QStringLiteral("errorCode"));
    answer.errorMessage = errorMember(object, QStringLiteral("errorMessage"));
    if (answer.failed())
        return answer;
    answer.transaction = optionalText(object, QStringLiteral("transaction")).value_or(QString());
    answer.requestId = optionalText(object, QStringLiteral("requestId")).value_or(QString());
    answer.outAmount = optionalText(object, QStringLiteral("outAmount"));
    answer.signatureFeeLamports = lamportsMember(object, QStringLiteral("signatureFeeLamports"));
    answer.prioritizationFeeLamports = lamportsMember(object, QStringLiteral("prioritizationFeeLamports"));
    answer.rentFeeLamports = lamportsMember(object, QStringLiteral("rentFeeLamports"));
    answer.integratorFeeLamports = lamportsMember(object, QStringLiteral("integratorFeeLamports"));
    return answer;
}

} // namespace qv
