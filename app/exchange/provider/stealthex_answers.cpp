#include "exchange/provider/stealthex_answers.h"

#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"

namespace qv::stealthex {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::stealthEx();
}

QString amountTextOf(const QJsonObject& side) {
    const std::optional<double> amount = tolerantNumber(side.value(QStringLiteral("amount")));
    if (!amount)
        throw ExchangeProviderResponseException(QStringLiteral("\"amount\" is not a number"));
    return amountText(*amount);
}

// The request's own currency when it is a tagged one of that symbol, else the system's currency of it.
CryptoCurrency::Ptr tradeCurrency(const CryptoCurrency::Ptr& asked, const QString& symbol) {
    if (asked && asked->tag() && asked->title().toLower() == symbol)
        return asked;
    try {
        return CryptoCurrency::fromString(symbol);
    } catch (const DeserializeException&) {
        throw CurrencyParseException(QStringLiteral("Unknown symbol ") + symbol);
    }
}

CryptoCurrency::Ptr statusCurrency(const QJsonObject& side) {
    const QString network = requiredText(side, QStringLiteral("network"));
    return CryptoCurrency::safeParseCurrencyFromString(
        requiredText(side, QStringLiteral("symbol")),
        network == QLatin1String("mainnet") ? std::nullopt : std::optional<QString>(network));
}

} // namespace

QVariantMap readEstimate(const QByteArray& body) {
    try {
        const QJsonObject answer = answerObject(body);
        QVariantMap result;
        const QJsonValue estimated = answer.value(QStringLiteral("estimated_amount"));
        if (estimated.isDouble()) {
            const std::optional<QByteArray> token =
                topLevelNumberToken(body, QStringLiteral("estimated_amount"));
            if (!token || !(token->contains('.') || token->contains('e') || token->contains('E')))
                return QVariantMap();
            result.insert(QStringLiteral("estimated_amount"), estimated.toDouble());
        } else if (estimated.isNull()) {
            result.insert(QStringLiteral("estimated_amount"), QVariant());
        } else {
            return QVariantMap();
        }
        const QJsonValue rate = answer.value(QStringLiteral("rate"));
        if (rate.isObject()) {
            const QJsonObject r = rate.toObject();
            result.insert(QStringLiteral("valid_until"),
                          loggedText(optionalText(r, QStringLiteral("valid_until"))));
            result.insert(QStringLiteral("rate_id"), loggedText(optionalText(r, QStringLiteral("id"))));
        }
        return result;
    } catch (const ExchangeProviderResponseException&) {
        return QVariantMap();
    }
}

Limits readRange(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    return Limits{tolerantNumber(answer.value(QStringLiteral("min_amount"))),
                  tolerantNumber(answer.value(QStringLiteral("max_amount")))};
}

NewTradeAnswer readNewExchange(const QByteArray& body, const TradeRequest& request, bool isFixedRateMode,
                               const std::optional<QDateTime>& validUntil, bool isSendAll) {
    const QJsonObject answer = answerObject(body);
    const QJsonObject deposit = requiredObject(answer, QStringLiteral("deposit"));
    const QJsonObject withdrawal = requiredObject(answer, QStringLiteral("withdrawal"));
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.from = tradeCurrency(request.fromCurrency, requiredText(deposit, QStringLiteral("symbol")));
    trade.to = tradeCurrency(request.toCurrency, requiredText(withdrawal, QStringLiteral("symbol")));
    trade.setProvider(self());
    trade.amount = amountTextOf(deposit);
    trade.receiveAmount = amountTextOf(withdrawal);
    trade.inputAddress = requiredText(deposit, QStringLiteral("address"));
    trade.extraId = optionalText(deposit, QStringLiteral("extra_id"));
    trade.payoutAddress = requiredText(withdrawal, QStringLiteral("address"));
    trade.refundAddress = optionalText(answer, QStringLiteral("refund_address"));
    trade.setState(TradeState::deserialize(requiredText(answer, QStringLiteral("status"))));
    trade.createdAt = isoDateTime(requiredText(answer, QStringLiteral("created_at")));
    // A floating rate holds for five minutes; a fixed one until its quote ends.
    trade.expiredAt = isFixedRateMode ? validUntil : QDateTime::currentDateTime().addSecs(5 * 60);
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    const QVariantMap logged{
        {QStringLiteral("id"), trade.id},
        {QStringLiteral("from"), deposit.value(QStringLiteral("symbol")).toString()},
        {QStringLiteral("to"), withdrawal.value(QStringLiteral("symbol")).toString()},
        {QStringLiteral("depositAddress"), *trade.inputAddress},
        {QStringLiteral("payoutAddress"), *trade.payoutAddress},
        {QStringLiteral("refundAddress"), loggedText(trade.refundAddress)},
        {QStringLiteral("depositAmount"), trade.amount},
        {QStringLiteral("receiveAmount"), *trade.receiveAmount},
        {QStringLiteral("status"), trade.stateRaw},
        {QStringLiteral("createdAt"), answer.value(QStringLiteral("created_at")).toString()},
        {QStringLiteral("extraId"), loggedText(trade.extraId)},
        {QStringLiteral("responseJSON"), answer.toVariantMap()}};
    return {std::move(trade), logged};
}

Trade readExchange(const QByteArray& body) {
    const QJsonObject answer = answerObject(body);
    const QJsonObject deposit = requiredObject(answer, QStringLiteral("deposit"));
    const QJsonObject withdrawal = requiredObject(answer, QStringLiteral("withdrawal"));
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.from = statusCurrency(deposit);
    trade.to = statusCurrency(withdrawal);
    trade.setProvider(self());
    trade.amount = amountTextOf(deposit);
    trade.receiveAmount = amountTextOf(withdrawal);
    trade.inputAddress = requiredText(deposit, QStringLiteral("address"));
    trade.payoutAddress = requiredText(withdrawal, QStringLiteral("address"));
    trade.refundAddress = optionalText(answer, QStringLiteral("refund_address"));
    const QString status = requiredText(answer, QStringLiteral("status"));
    trade.setState(TradeState::deserialize(status));
    trade.isRefund = status == QLatin1String("refunded");
    const QString created = requiredText(answer, QStringLiteral("created_at"));
    trade.createdAt = isoDateTime(created);
    if (!trade.createdAt)
        throw ExchangeProviderResponseException(QStringLiteral("\"created_at\" is no date"));
    trade.extraId = optionalText(deposit, QStringLiteral("extra_id"));
    return trade;
}

} // namespace qv::stealthex
