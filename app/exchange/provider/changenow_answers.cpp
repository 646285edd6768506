#include "exchange/provider/changenow_answers.h"

#include <QJsonObject>

#include <cmath>

namespace qv::changenow {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::changeNow();
}

// The value's text read as a real; none when it is no finite number.
std::optional<double> realOf(const QJsonValue& value) {
    const std::optional<double> number = realFromText(valueText(value));
    return number && std::isfinite(*number) ? number : std::nullopt;
}

std::optional<QString> presentText(const QJsonValue& value) {
    return value.isUndefined() || value.isNull() ? std::nullopt : std::optional<QString>(valueText(value));
}

} // namespace

std::optional<Limits> readRange(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    Limits range{realOf(answer.value(QStringLiteral("minAmount"))),
                 realOf(answer.value(QStringLiteral("maxAmount")))};
    if (range.max && *range.max == 0)
        return std::nullopt;
    return range;
}

QString readErrorText(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    return optionalText(answer, QStringLiteral("error")).value_or(QString()) + QLatin1Char('\n') +
           optionalText(answer, QStringLiteral("message")).value_or(QString());
}

QString readMessage(const QByteArray& body) {
    return optionalText(answerObject(body), QStringLiteral("message")).value_or(QString());
}

Estimate readEstimate(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    return {realOf(answer.value(QStringLiteral("fromAmount"))).value_or(0),
            realOf(answer.value(QStringLiteral("toAmount"))).value_or(0),
            optionalText(answer, QStringLiteral("rateId"))};
}

NewTradeAnswer readNewExchange(const QByteArray& body, const TradeRequest& request, bool isSendAll) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.inputAddress = requiredText(answer, QStringLiteral("payinAddress"));
    trade.refundAddress = requiredText(answer, QStringLiteral("refundAddress"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("payoutAddress"));
    trade.extraId = optionalText(answer, QStringLiteral("payinExtraId"));
    trade.amount = presentText(answer.value(QStringLiteral("fromAmount"))).value_or(request.fromAmount);
    trade.receiveAmount = presentText(answer.value(QStringLiteral("toAmount"))).value_or(request.toAmount);
    trade.createdAt = QDateTime::currentDateTime();
    trade.setState(TradeState::created());
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    return {trade, answer.toVariantMap()};
}

CryptoCurrency::Ptr answerCurrency(const QString& code, const std::optional<QString>& network) {
    std::optional<QString> tag;
    if (network) {
        const QString upper = network->toUpper();
        tag = upper == QLatin1String("POLY")       ? QStringLiteral("MATIC")
              : upper == QLatin1String("AVAXC")    ? QStringLiteral("CCHAIN")
              : upper == QLatin1String("ARBITRUM") ? QStringLiteral("ARB")
              : upper == QLatin1String("HOOD")     ? QStringLiteral("ROB")
                                                   : *network;
        // A coin on its own network is that network's native coin.
        if (code.toUpper() == tag->toUpper())
            tag.reset();
    }
    return currencyFromServiceCodes(code, tag);
}

Trade readExchange(const QByteArray& body, const QString& id) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = id;
    trade.setProvider(self());
    trade.amount = valueText(answer.value(QStringLiteral("expectedAmountFrom")));
    trade.from = answerCurrency(requiredText(answer, QStringLiteral("fromCurrency")),
                                optionalText(answer, QStringLiteral("fromNetwork")));
    trade.to = answerCurrency(requiredText(answer, QStringLiteral("toCurrency")),
                              optionalText(answer, QStringLiteral("toNetwork")));
    trade.payoutAddress = requiredText(answer, QStringLiteral("payoutAddress"));
    trade.inputAddress = requiredText(answer, QStringLiteral("payinAddress"));
    trade.setState(TradeState::deserialize(requiredText(answer, QStringLiteral("status"))));
    trade.extraId = optionalText(answer, QStringLiteral("payinExtraId"));
    trade.outputTransaction = optionalText(answer, QStringLiteral("payoutHash"));
    trade.expiredAt = isoDateTime(optionalText(answer, QStringLiteral("validUntil")));
    return trade;
}

} // namespace qv::changenow
