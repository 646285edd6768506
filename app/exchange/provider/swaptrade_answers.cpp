#include "exchange/provider/swaptrade_answers.h"

#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"

#include <cmath>

namespace qv::swaptrade {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::swapTrade();
}

bool present(const QJsonValue& value) {
    return !value.isUndefined() && !value.isNull();
}

double realOf(const QJsonValue& value) {
    const std::optional<double> number = realFromText(valueText(value));
    return number && std::isfinite(*number) ? *number : 0;
}

std::optional<QString> textOf(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return present(value) ? std::optional<QString>(valueText(value)) : std::nullopt;
}

std::optional<QString> nonEmptyText(const QJsonObject& object, const QString& key) {
    std::optional<QString> text = textOf(object, key);
    return text && !text->isEmpty() ? text : std::nullopt;
}

CryptoCurrency::Ptr currencyOf(const QJsonObject& data, const QString& codeKey, const QString& networkKey) {
    const QString code = requiredText(data, codeKey);
    std::optional<QString> network = textOf(data, networkKey);
    if (network == code)
        network.reset();
    return currencyFromServiceCodes(code, network);
}

std::optional<QDateTime> dateTimeOf(std::optional<QString> text) {
    // "2026-03-01 12:00:00" is read like its ISO form.
    if (text && text->size() > 10 && text->at(10) == QLatin1Char(' '))
        (*text)[10] = QLatin1Char('T');
    return isoDateTime(text);
}

} // namespace

bool isSuccess(const QJsonObject& answer) {
    const QJsonValue success = answer.value(QStringLiteral("success"));
    return success.isBool() && success.toBool();
}

QString errorMessage(const QJsonObject& answer) {
    const QJsonValue errors = answer.value(QStringLiteral("errors"));
    if (errors.isArray() && !errors.toArray().isEmpty()) {
        const QJsonValue first = errors.toArray().first();
        return valueText(first.isObject() ? first.toObject().value(QStringLiteral("msg")) : first);
    }
    for (const QString& key : {QStringLiteral("msg"), QStringLiteral("message")})
        if (present(answer.value(key)))
            return valueText(answer.value(key));
    return valueText(answer);
}

Coins readCoins(const QJsonObject& answer) {
    if (!isSuccess(answer))
        throw QovaException(errorMessage(answer));
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isArray())
        throw ExchangeProviderResponseException(QStringLiteral("\"data\" is not a list"));
    Coins coins{data.toArray(), {}};
    for (const QJsonValue& value : coins.coins) {
        const QJsonObject coin = value.toObject();
        QStringList networks =
            valueText(coin.value(QStringLiteral("network"))).toUpper().split(QLatin1Char(','));
        for (QString& network : networks)
            network = network.trimmed();
        coins.networks[valueText(coin.value(QStringLiteral("id"))).toUpper()] = networks;
    }
    return coins;
}

std::optional<Limits> rangeOf(const QJsonArray& coins, const QString& title) {
    for (const QJsonValue& value : coins) {
        const QJsonObject coin = value.toObject();
        if (valueText(coin.value(QStringLiteral("id"))).toUpper() != title.toUpper())
            continue;
        const double max = realOf(coin.value(QStringLiteral("max")));
        if (max == 0)
            return std::nullopt;
        return Limits{realOf(coin.value(QStringLiteral("min"))), max};
    }
    throw ExchangeProviderResponseException(QStringLiteral("No coin ") + title);
}

double readPrice(const QJsonObject& answer) {
    return realOf(requiredObject(answer, QStringLiteral("data")).value(QStringLiteral("price")));
}

NewTradeAnswer readNewOrder(const QJsonObject& answer, const TradeRequest& request, bool isSendAll) {
    const QJsonObject data = requiredObject(answer, QStringLiteral("data"));
    Trade trade;
    const std::optional<QString> id = nonEmptyText(data, QStringLiteral("order_id"));
    if (!id)
        throw ExchangeProviderResponseException(QStringLiteral("\"order_id\" is missing"));
    trade.id = *id;
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.inputAddress = requiredText(data, QStringLiteral("server_address"));
    trade.amount = request.fromAmount;
    trade.receiveAmount = textOf(data, QStringLiteral("amount_receive")).value_or(request.toAmount);
    trade.payoutAddress = request.toAddress;
    trade.createdAt = QDateTime::currentDateTime();
    trade.setState(TradeState::created());
    trade.isSendAll = isSendAll;
    return {trade, answer.toVariantMap()};
}

Trade readOrder(const QJsonObject& answer) {
    const QJsonObject data = requiredObject(answer, QStringLiteral("data"));
    const QString status = valueText(data.value(QStringLiteral("status")));
    Trade trade;
    trade.id = valueText(data.value(QStringLiteral("order_id")));
    trade.setProvider(self());
    trade.from = currencyOf(data, QStringLiteral("coin_send"), QStringLiteral("coin_send_network_name"));
    trade.to = currencyOf(data, QStringLiteral("coin_receive"), QStringLiteral("coin_receive_network_name"));
    trade.amount = valueText(data.value(QStringLiteral("amount_send")));
    trade.receiveAmount = textOf(data, QStringLiteral("amount_receive"));
    trade.inputAddress = textOf(data, QStringLiteral("server_address"));
    trade.payoutAddress = textOf(data, QStringLiteral("recipient"));
    trade.setState(tradeState(status));
    trade.isRefund = status == QLatin1String("12");
    trade.memo = textOf(data, QStringLiteral("memo"));
    trade.createdAt = dateTimeOf(textOf(data, QStringLiteral("created_at")));
    trade.refundAddress = nonEmptyText(data, QStringLiteral("refund_address"));
    trade.outputTransaction = nonEmptyText(data, QStringLiteral("outgoing_tx"));
    return trade;
}

TradeState tradeState(const QString& status) {
    static const std::map<QString, QString> table{{QStringLiteral("1"), QStringLiteral("waitingPayment")},
                                                  {QStringLiteral("2"), QStringLiteral("confirming")},
                                                  {QStringLiteral("3"), QStringLiteral("processing")},
                                                  {QStringLiteral("13"), QStringLiteral("processing")},
                                                  {QStringLiteral("4"), QStringLiteral("exchanging")},
                                                  {QStringLiteral("5"), QStringLiteral("exchanging")},
                                                  {QStringLiteral("6"), QStringLiteral("sending")},
                                                  {QStringLiteral("7"), QStringLiteral("sending")},
                                                  {QStringLiteral("8"), QStringLiteral("completed")},
                                                  {QStringLiteral("9"), QStringLiteral("expired")},
                                                  {QStringLiteral("10"), QStringLiteral("UNDERPAID")},
                                                  {QStringLiteral("11"), QStringLiteral("pending")},
                                                  {QStringLiteral("12"), QStringLiteral("refunded")}};
    const auto found = table.find(status);
    return TradeState::deserialize(found == table.end() ? status : found->second);
}

} // namespace qv::swaptrade
