#include "exchange/provider/simpleswap_answers.h"

#include "exchange/exchange_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace qv::simpleswap {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::simpleSwap();
}

} // namespace

QString messageOf(const QByteArray& body) {
    try {
        return optionalText(answerObject(body), QStringLiteral("message")).value_or(QString());
    } catch (const ExchangeProviderResponseException&) {
        return QString();
    }
}

Limits readLimits(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    return Limits{realFromText(optionalText(answer, QStringLiteral("min"))),
                  realFromText(optionalText(answer, QStringLiteral("max")))};
}

std::optional<Estimate> readEstimate(const QByteArray& body, double amount) {
    if (body == "null")
        return std::nullopt;
    QJsonParseError error{};
    // The answer is one JSON text, not an object.
    const QJsonDocument document = QJsonDocument::fromJson("[" + body + "]", &error);
    const QJsonArray items = document.array();
    if (error.error != QJsonParseError::NoError || items.size() != 1 || !items.first().isString())
        throw ExchangeProviderResponseException(QStringLiteral("The estimate is not a text"));
    const QJsonValue value = items.first();
    const std::optional<double> estimate = realFromText(value.toString());
    if (!estimate)
        throw ExchangeProviderResponseException(QStringLiteral("The estimate is not a number"));
    return Estimate{value.toString(), *estimate / amount};
}

NewTradeAnswer readNewExchange(const QByteArray& body, const TradeRequest& request, bool isSendAll) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.inputAddress = requiredText(answer, QStringLiteral("address_from"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("address_to"));
    trade.refundAddress = requiredText(answer, QStringLiteral("user_refund_address"));
    trade.extraId = optionalText(answer, QStringLiteral("extra_id_from"));
    const std::optional<QString> amountTo = optionalText(answer, QStringLiteral("amount_to"));
    const QVariantMap logged{{QStringLiteral("id"), trade.id},
                             {QStringLiteral("inputAddress"), *trade.inputAddress},
                             {QStringLiteral("payoutAddress"), *trade.payoutAddress},
                             {QStringLiteral("settleAddress"), *trade.refundAddress},
                             {QStringLiteral("extraId"), loggedText(trade.extraId)},
                             {QStringLiteral("receiveAmount"), loggedText(amountTo)},
                             {QStringLiteral("responseJSON"), answer.toVariantMap()}};
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.amount = request.fromAmount;
    trade.receiveAmount = amountTo.value_or(request.toAmount);
    trade.setState(TradeState::created());
    trade.createdAt = QDateTime::currentDateTime();
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    return {std::move(trade), logged};
}

Trade readExchange(const QByteArray& body, const QString& id) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = id;
    trade.setProvider(self());
    trade.from =
        currencyFromServiceCodes(requiredText(answer, QStringLiteral("currency_from")), std::nullopt);
    trade.to = currencyFromServiceCodes(requiredText(answer, QStringLiteral("currency_to")), std::nullopt);
    trade.inputAddress = requiredText(answer, QStringLiteral("address_from"));
    trade.setState(TradeState::deserialize(requiredText(answer, QStringLiteral("status"))));
    trade.payoutAddress = requiredText(answer, QStringLiteral("address_to"));
    trade.extraId = optionalText(answer, QStringLiteral("extra_id_from"));
    // Whatever JSON value the service gives, as its text.
    const QJsonValue expected = answer.value(QStringLiteral("expected_amount"));
    if (expected.isString())
        trade.amount = expected.toString();
    else if (expected.isDouble()) {
        // A whole number is written as the service wrote it, without a fraction.
        const double number = expected.toDouble();
        trade.amount = number == std::floor(number) && std::fabs(number) < 1e15
                           ? QString::number(qint64(number))
                           : amountText(number);
    } else if (expected.isBool())
        trade.amount = expected.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (expected.isUndefined() || expected.isNull())
        trade.amount = QStringLiteral("null");
    else {
        const QJsonDocument nested =
            expected.isArray() ? QJsonDocument(expected.toArray()) : QJsonDocument(expected.toObject());
        trade.amount = QString::fromUtf8(nested.toJson(QJsonDocument::Compact));
    }
    return trade;
}

} // namespace qv::simpleswap
