#include "exchange/provider/letsexchange_answers.h"

#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"

namespace qv::letsexchange {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::letsExchange();
}

// The deposit or receive currency of a new trade: the request's own when it is a tagged currency of
// that name, else the system currency of that name.
CryptoCurrency::Ptr tradeCurrency(const CryptoCurrency::Ptr& asked, const QString& coin) {
    if (asked && asked->tag() && asked->title() == coin)
        return asked;
    try {
        return CryptoCurrency::fromString(coin);
    } catch (const DeserializeException&) {
        throw CurrencyParseException(QStringLiteral("Unknown coin ") + coin);
    }
}

// "expired_at" may be given as an integer; whatever it is, it is only logged.
QVariant anyValue(const QJsonObject& object, const QString& key) {
    return object.value(key).toVariant();
}

} // namespace

QString normalizeNetworkType(const QString& network) {
    const QString upper = network.toUpper();
    if (upper == QLatin1String("ERC20"))
        return QStringLiteral("ETH");
    if (upper == QLatin1String("TRC20"))
        return QStringLiteral("TRX");
    if (upper == QLatin1String("BEP20"))
        return QStringLiteral("BSC");
    if (upper == QLatin1String("ARBITRUM"))
        return QStringLiteral("ARB");
    return network;
}

Limits readLimits(const QJsonObject& info) {
    return Limits{realFromText(optionalText(info, QStringLiteral("min_amount"))),
                  realFromText(optionalText(info, QStringLiteral("max_amount")))};
}

double readInfoAmount(const QJsonObject& info) {
    return realFromText(optionalText(info, QStringLiteral("amount"))).value_or(0);
}

QString readRateId(const QJsonObject& info) {
    return optionalText(info, QStringLiteral("rate_id")).value_or(QString());
}

NewTradeAnswer readNewTransaction(const QByteArray& body, const TradeRequest& request, bool isSendAll) {
    const QJsonObject answer = answerObject(body);
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("transaction_id"));
    trade.from = tradeCurrency(request.fromCurrency, requiredText(answer, QStringLiteral("coin_from")));
    trade.to = tradeCurrency(request.toCurrency, requiredText(answer, QStringLiteral("coin_to")));
    trade.setProvider(self());
    trade.amount = requiredText(answer, QStringLiteral("deposit_amount"));
    trade.receiveAmount = requiredText(answer, QStringLiteral("withdrawal_amount"));
    trade.inputAddress = requiredText(answer, QStringLiteral("deposit"));
    trade.extraId = optionalText(answer, QStringLiteral("deposit_extra_id"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("withdrawal"));
    trade.refundAddress = requiredText(answer, QStringLiteral("return"));
    trade.setState(TradeState::deserialize(requiredText(answer, QStringLiteral("status"))));
    const QDateTime now = QDateTime::currentDateTime();
    trade.createdAt = now;
    // The service's own expiry is only logged: the deposit window shown is half an hour.
    trade.expiredAt = now.addSecs(30 * 60);
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    const QVariantMap logged{{QStringLiteral("id"), trade.id},
                             {QStringLiteral("from"), trade.from->title()},
                             {QStringLiteral("to"), trade.to->title()},
                             {QStringLiteral("depositAddress"), *trade.inputAddress},
                             {QStringLiteral("payoutAddress"), *trade.payoutAddress},
                             {QStringLiteral("refundAddress"), *trade.refundAddress},
                             {QStringLiteral("depositAmount"), trade.amount},
                             {QStringLiteral("receiveAmount"), *trade.receiveAmount},
                             {QStringLiteral("status"), trade.stateRaw},
                             {QStringLiteral("createdAt"), anyValue(answer, QStringLiteral("created_at"))},
                             {QStringLiteral("expiredAt"), anyValue(answer, QStringLiteral("expired_at"))},
                             {QStringLiteral("extraId"), loggedText(trade.extraId)}};
    return {std::move(trade), logged};
}

Trade readTransaction(const QByteArray& body, const QString& id) {
    const QJsonObject answer = answerObject(body);
    const auto currency = [&answer](const QString& coinKey, const QString& networkKey) {
        const QString coin = requiredText(answer, coinKey);
        QString tag = normalizeNetworkType(optionalText(answer, networkKey).value_or(QString()));
        if (tag == coin)
            tag.clear();
        return CryptoCurrency::safeParseCurrencyFromString(coin, tag.isEmpty() ? std::nullopt
                                                                               : std::optional<QString>(tag));
    };
    Trade trade;
    trade.id = id;
    trade.from = currency(QStringLiteral("coin_from"), QStringLiteral("coin_from_network"));
    trade.to = currency(QStringLiteral("coin_to"), QStringLiteral("coin_to_network"));
    trade.setProvider(self());
    trade.amount = requiredText(answer, QStringLiteral("deposit_amount"));
    trade.receiveAmount = requiredText(answer, QStringLiteral("withdrawal_amount"));
    trade.inputAddress = requiredText(answer, QStringLiteral("deposit"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("withdrawal"));
    trade.refundAddress = requiredText(answer, QStringLiteral("return"));
    const QString status = requiredText(answer, QStringLiteral("status"));
    trade.setState(TradeState::deserialize(status));
    trade.isRefund = status == QLatin1String("refund");
    trade.extraId = optionalText(answer, QStringLiteral("deposit_extra_id"));
    return trade;
}

} // namespace qv::letsexchange
