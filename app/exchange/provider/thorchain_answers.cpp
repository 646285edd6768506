#include "exchange/provider/thorchain_answers.h"

#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"

#include <QJsonArray>

namespace qv::thorchain {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::thorChain();
}

} // namespace

std::optional<QString> quoteRefusal(const QByteArray& body) {
    if (!body.contains("error"))
        return std::nullopt;
    return QStringLiteral("Unexpected response: ") + QString::fromUtf8(body.left(512));
}

Limits readLimits(const QJsonObject& quote) {
    const std::optional<double> min = realFromText(
        optionalText(quote, QStringLiteral("recommended_min_amount_in")).value_or(QStringLiteral("0.0")));
    if (!min)
        throw ExchangeProviderResponseException(
            QStringLiteral("\"recommended_min_amount_in\" is not a number"));
    return Limits{*min / kBaseUnits, std::nullopt};
}

QuotedRate readRate(const QJsonObject& quote, double amount) {
    const QString out =
        optionalText(quote, QStringLiteral("expected_amount_out")).value_or(QStringLiteral("0.0"));
    const std::optional<double> expected = realFromText(out);
    if (!expected)
        throw ExchangeProviderResponseException(QStringLiteral("\"expected_amount_out\" is not a number"));
    return {out, *expected / kBaseUnits / amount};
}

NewTradeAnswer readNewTrade(const QJsonObject& quote, const TradeRequest& request, bool isSendAll) {
    const std::optional<QString> out = optionalText(quote, QStringLiteral("expected_amount_out"));
    QString receiveAmount = request.toAmount;
    if (out) {
        const std::optional<double> expected = realFromText(out);
        if (!expected)
            throw ExchangeProviderResponseException(
                QStringLiteral("\"expected_amount_out\" is not a number"));
        receiveAmount = amountText(*expected / kBaseUnits);
    }
    Trade trade;
    trade.inputAddress = requiredText(quote, QStringLiteral("inbound_address"));
    trade.memo = requiredText(quote, QStringLiteral("memo"));
    const QVariantMap logged{{QStringLiteral("inputAddress"), *trade.inputAddress},
                             {QStringLiteral("memo"), *trade.memo},
                             {QStringLiteral("directAmountOutResponse"), loggedText(out)},
                             {QStringLiteral("receiveAmount"), receiveAmount},
                             {QStringLiteral("responseJSON"), quote.toVariantMap()}};
    trade.id = QString();
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.amount = request.fromAmount;
    trade.receiveAmount = receiveAmount;
    trade.payoutAddress = request.toAddress;
    trade.createdAt = QDateTime::currentDateTime();
    trade.stateRaw = QStringLiteral("NOT_FOUND");
    trade.isSendAll = isSendAll;
    return {std::move(trade), logged};
}

std::optional<QString> stateFromStages(const QJsonObject& stages) {
    static const std::pair<const char*, const char*> order[] = {{"inbound_observed", "confirmation"},
                                                                {"inbound_confirmation_counted", "confirmed"},
                                                                {"inbound_finalised", "processing"},
                                                                {"swap_finalised", "traded"},
                                                                {"outbound_signed", "success"}};
    std::optional<QString> state;
    for (const auto& [stage, raw] : order) {
        const QJsonObject s = requiredObject(stages, QLatin1String(stage));
        if (s.value(QStringLiteral("completed")).toBool())
            state = QLatin1String(raw);
    }
    return state;
}

Trade readStatus(const QByteArray& body, const QString& id) {
    const QString hash = id.startsWith(QLatin1String("0x")) ? id.mid(2) : id;
    const QJsonObject answer = answerObject(body);
    const QJsonObject stages = requiredObject(answer, QStringLiteral("stages"));
    const QJsonValue observed = stages.value(QStringLiteral("inbound_observed"));
    if (observed.isObject() && observed.toObject().value(QStringLiteral("started")) == QJsonValue(false))
        throw TradeNotCreatedException(self(), QStringLiteral("Trade has not started for id: ") + hash);
    const std::optional<QString> state = stateFromStages(stages);

    const QJsonObject tx = requiredObject(answer, QStringLiteral("tx"));
    const QString memo = optionalText(tx, QStringLiteral("memo")).value_or(QString());
    // The memo names what is received: "=:ETH.USDT-0x...:destination" is USDT on ETH.
    const QStringList parts = memo.split(QLatin1Char(':'));
    QString chain;
    QString symbol;
    if (parts.size() >= 2) {
        const QStringList asset = parts[1].split(QLatin1Char('.'));
        chain = asset[0];
        if (asset.size() >= 2)
            symbol = parts[1].mid(chain.size() + 1).section(QLatin1Char('-'), 0, 0);
    }
    CryptoCurrency::Ptr chainCurrency;
    try {
        chainCurrency = chain.isEmpty() ? nullptr : CryptoCurrency::fromString(chain);
    } catch (const DeserializeException&) {
    }
    const CryptoCurrency::Ptr received =
        CryptoCurrency::safeParseCurrencyFromString(symbol, std::nullopt, chainCurrency);
    const CryptoCurrency::Ptr deposited =
        CryptoCurrency::fromString(optionalText(tx, QStringLiteral("chain")).value_or(QString()));

    const QJsonArray coins = tx.value(QStringLiteral("coins")).toArray();
    if (tx.contains(QStringLiteral("coins")) && coins.isEmpty())
        throw ExchangeProviderResponseException(QStringLiteral("The deposit names no coin"));
    bool refunded = false;
    for (const QJsonValue& out : answer.value(QStringLiteral("planned_out_txs")).toArray())
        refunded = refunded || out.toObject().value(QStringLiteral("refund")).toBool();

    Trade trade;
    trade.id = id;
    trade.from = deposited;
    trade.to = received;
    trade.setProvider(self());
    trade.amount = coins.isEmpty() ? QStringLiteral("0.0")
                                   : optionalText(coins.first().toObject(), QStringLiteral("amount"))
                                         .value_or(QStringLiteral("0.0"));
    trade.payoutAddress = optionalText(tx, QStringLiteral("to_address")).value_or(QString());
    trade.inputAddress = optionalText(tx, QStringLiteral("from_address")).value_or(QString());
    trade.stateRaw = state.value_or(QStringLiteral("NOT_FOUND"));
    trade.memo = memo;
    trade.isRefund = refunded;
    return trade;
}

} // namespace qv::thorchain
