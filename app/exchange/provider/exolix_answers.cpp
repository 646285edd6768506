#include "exchange/provider/exolix_answers.h"

#include "exchange/exchange_errors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace qv::exolix {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::exolix();
}

} // namespace

QString joinedTexts(const QJsonValue& object) {
    QStringList texts;
    for (const QJsonValue& v : object.toObject())
        texts << valueText(v);
    return texts.join(QStringLiteral(", "));
}

QString messageOr(const QJsonObject& answer, const QString& fallback) {
    return optionalText(answer, QStringLiteral("message")).value_or(fallback);
}

Limits readLimits(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    return Limits{tolerantNumber(answer.value(QStringLiteral("minAmount"))),
                  tolerantNumber(answer.value(QStringLiteral("maxAmount")))};
}

QString readRetryAmount(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    if (!answer.contains(QStringLiteral("minAmount")))
        throw ExchangeProviderResponseCodeException(QStringLiteral("Error 422: ") +
                                                    messageOr(answer, QStringLiteral("Unknown error")));
    return valueText(answer.value(QStringLiteral("minAmount")));
}

double readRate(const QJsonObject& answer) {
    return realFromText(valueText(answer.value(QStringLiteral("rate")))).value_or(0);
}

QString readRefusal(const QByteArray& body, const QString& fallback) {
    try {
        return joinedTexts(answerObject(body).value(QStringLiteral("error")));
    } catch (const ExchangeProviderResponseException&) {
        return fallback;
    }
}

QString readNotFoundDescription(const QByteArray& body) {
    try {
        return joinedTexts(answerObject(body).value(QStringLiteral("errors")));
    } catch (const ExchangeProviderResponseException&) {
        return QString();
    }
}

NewTradeAnswer readNewTransaction(const QByteArray& body, const TradeRequest& request, bool isSendAll) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.inputAddress = requiredText(answer, QStringLiteral("depositAddress"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("withdrawalAddress"));
    trade.refundAddress = optionalText(answer, QStringLiteral("refundAddress"));
    trade.extraId = optionalText(answer, QStringLiteral("depositExtraId"));
    trade.amount = valueText(answer.value(QStringLiteral("amount")));
    const QJsonValue amountTo = answer.value(QStringLiteral("amountTo"));
    trade.receiveAmount =
        amountTo.isUndefined() || amountTo.isNull() ? request.toAmount : valueText(amountTo);
    const QVariantMap logged{{QStringLiteral("id"), trade.id},
                             {QStringLiteral("inputAddress"), *trade.inputAddress},
                             {QStringLiteral("refundAddress"), loggedText(trade.refundAddress)},
                             {QStringLiteral("extraId"), loggedText(trade.extraId)},
                             {QStringLiteral("payoutAddress"), *trade.payoutAddress},
                             {QStringLiteral("amount"), trade.amount},
                             {QStringLiteral("receiveAmount"), *trade.receiveAmount},
                             {QStringLiteral("responseJSON"), answer.toVariantMap()}};
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.createdAt = QDateTime::currentDateTime();
    trade.setState(TradeState::created());
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    return {std::move(trade), logged};
}

Trade readTransaction(const QByteArray& body, const QString& id) {
    const QJsonObject answer = answerObject(body);
    const auto currency = [&answer](const QString& key) {
        const QJsonObject side = requiredObject(answer, key);
        const QString code = requiredText(side, QStringLiteral("coinCode"));
        const std::optional<QString> network = optionalText(side, QStringLiteral("network"));
        const QString compared = network && network->toUpper() == QLatin1String("ARBITRUM")
                                     ? QStringLiteral("ARB")
                                     : network.value_or(QString());
        // A coin on its own network is that network's native coin: no tag.
        if (code.toUpper() == compared.toUpper())
            return CryptoCurrency::safeParseCurrencyFromString(code, std::nullopt);
        return CryptoCurrency::safeParseCurrencyFromString(code, network);
    };
    Trade trade;
    trade.id = id;
    trade.from = currency(QStringLiteral("coinFrom"));
    trade.to = currency(QStringLiteral("coinTo"));
    trade.setProvider(self());
    trade.amount = valueText(answer.value(QStringLiteral("amount")));
    trade.inputAddress = requiredText(answer, QStringLiteral("depositAddress"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("withdrawalAddress"));
    trade.extraId = optionalText(answer, QStringLiteral("depositExtraId"));
    trade.outputTransaction =
        optionalText(requiredObject(answer, QStringLiteral("hashOut")), QStringLiteral("hash"));
    QString status = requiredText(answer, QStringLiteral("status"));
    if (status == QLatin1String("deleted") || status == QLatin1String("error"))
        status = TradeState::overdue().raw();
    trade.setState(TradeState::deserialize(status));
    return trade;
}

} // namespace qv::exolix
