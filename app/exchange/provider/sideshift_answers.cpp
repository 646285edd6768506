#include "exchange/provider/sideshift_answers.h"

#include "exchange/exchange_errors.h"

namespace qv::sideshift {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::sideShift();
}

} // namespace

QString errorMessage(const QByteArray& body) {
    try {
        const QJsonValue error = answerObject(body).value(QStringLiteral("error"));
        return error.isObject() ? error.toObject().value(QStringLiteral("message")).toString() : QString();
    } catch (const ExchangeProviderResponseException&) {
        return QString();
    }
}

bool readPermissions(const QByteArray& body) {
    const std::optional<bool> allowed = optionalBool(answerObject(body), QStringLiteral("createShift"));
    if (!allowed)
        throw ExchangeProviderResponseException(QStringLiteral("\"createShift\" is missing"));
    return *allowed;
}

Limits readLimits(const QByteArray& body, bool isFixedRateMode) {
    const QJsonObject answer = answerObject(body);
    Limits limits{realFromText(optionalText(answer, QStringLiteral("min"))),
                  realFromText(optionalText(answer, QStringLiteral("max")))};
    if (isFixedRateMode) {
        const std::optional<double> rate = realFromText(optionalText(answer, QStringLiteral("rate")));
        if (!rate)
            throw ExchangeProviderResponseException(QStringLiteral("\"rate\" is not a number"));
        if (limits.min)
            *limits.min *= *rate;
        if (limits.max)
            *limits.max *= *rate;
    }
    return limits;
}

double readRate(const QJsonObject& answer) {
    const std::optional<double> rate = realFromText(optionalText(answer, QStringLiteral("rate")));
    if (!rate)
        throw ExchangeProviderResponseException(QStringLiteral("\"rate\" is not a number"));
    return *rate;
}

QString readQuoteId(const QByteArray& body) {
    return requiredText(answerObject(body), QStringLiteral("id"));
}

NewTradeAnswer readNewShift(const QByteArray& body, const TradeRequest& request, bool isSendAll) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.inputAddress = requiredText(answer, QStringLiteral("depositAddress"));
    const QString settleAddress = requiredText(answer, QStringLiteral("settleAddress"));
    const std::optional<QString> depositAmount = optionalText(answer, QStringLiteral("depositAmount"));
    const std::optional<QString> depositMemo = optionalText(answer, QStringLiteral("depositMemo"));
    const QVariantMap logged{{QStringLiteral("id"), trade.id},
                             {QStringLiteral("inputAddress"), *trade.inputAddress},
                             {QStringLiteral("settleAddress"), settleAddress},
                             {QStringLiteral("depositAmount"), loggedText(depositAmount)},
                             {QStringLiteral("depositMemo"), loggedText(depositMemo)}};
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.amount = depositAmount.value_or(request.fromAmount);
    trade.receiveAmount = request.toAmount;
    trade.payoutAddress = settleAddress;
    trade.refundAddress = settleAddress;
    trade.extraId = depositMemo;
    trade.setState(TradeState::created());
    trade.createdAt = QDateTime::currentDateTime();
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    return {std::move(trade), logged};
}

Trade readShift(const QByteArray& body, const QString& id) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = id;
    trade.setProvider(self());
    const QString depositCoin = requiredText(answer, QStringLiteral("depositCoin"));
    const QString settleCoin = requiredText(answer, QStringLiteral("settleCoin"));
    trade.inputAddress = requiredText(answer, QStringLiteral("depositAddress"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("settleAddress"));
    const QString type = requiredText(answer, QStringLiteral("type"));
    const QString expiresAt = requiredText(answer, QStringLiteral("expiresAt"));
    trade.from =
        currencyFromServiceCodes(depositCoin, optionalText(answer, QStringLiteral("depositNetwork")));
    trade.to = currencyFromServiceCodes(settleCoin, optionalText(answer, QStringLiteral("settleNetwork")));
    trade.amount = optionalText(answer, QStringLiteral("depositAmount")).value_or(QString());
    trade.setState(TradeState::deserialize(
        optionalText(answer, QStringLiteral("status")).value_or(TradeState::created().raw())));
    // A floating shift's deposit window is open-ended.
    if (type != QLatin1String("variable"))
        trade.expiredAt = isoDateTime(expiresAt);
    trade.extraId = optionalText(answer, QStringLiteral("depositMemo"));
    return trade;
}

} // namespace qv::sideshift
