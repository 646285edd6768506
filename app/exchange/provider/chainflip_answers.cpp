#include "exchange/provider/chainflip_answers.h"

#include "core/amount_text.h"
#include "core/number_text.h"
#include "core/qova_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <cmath>

namespace qv::chainflip {

namespace {

QJsonValue documentOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(QStringLiteral("The answer is no JSON"));
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    throw FormatException(QStringLiteral("The answer is no JSON"));
}

QJsonObject objectOf(const QByteArray& body) {
    const QJsonValue value = documentOf(body);
    if (!value.isObject())
        throw FormatException(QStringLiteral("The answer is not a JSON object"));
    return value.toObject();
}

bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        throw FormatException(QStringLiteral("\"%1\" is not a text").arg(key));
    return value.toString();
}

std::optional<QJsonObject> optionalObject(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isObject())
        throw FormatException(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

// A text as it is, a whole number as its digits (block heights and counts), a real in its shortest
// form; anything else fails.
QString textOf(const QJsonValue& value, const QString& key) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return shortestNumberText(number);
    }
    throw FormatException(QStringLiteral("\"%1\" is neither a text nor a number").arg(key));
}

// An amount of a status answer: copied as the broker writes it, "0.0" when missing.
QString amountOf(const std::optional<QJsonObject>& side) {
    if (!side)
        return QStringLiteral("0.0");
    const QJsonValue amount = side->value(QStringLiteral("amount"));
    if (isAbsent(amount))
        return QStringLiteral("0.0");
    if (amount.isString())
        return amount.toString();
    if (amount.isDouble())
        return shortestNumberText(amount.toDouble());
    throw FormatException(QStringLiteral("\"amount\" is neither a text nor a number"));
}

struct Entry {
    int raw;
    const char* assetId;
    bool readBack;
};

// The served currencies with their asset ids, in their fixed order.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = {
        {currency_raw::btc, "btc.btc", true},       {currency_raw::eth, "eth.eth", true},
        {currency_raw::usdc, "usdc.eth", true},     {currency_raw::usdterc20, "usdt.eth", true},
        {currency_raw::flip, "flip.eth", true},     {currency_raw::wbtc, "wbtc.eth", true},
        {currency_raw::sol, "sol.sol", true},       {currency_raw::usdcsol, "usdc.sol", true},
        {currency_raw::usdtsol, "usdt.sol", false}, {currency_raw::arbeth, "eth.arb", true},
        {currency_raw::usdcarb, "usdc.arb", true},  {currency_raw::usdtarb, "usdt.arb", true},
        {currency_raw::trx, "trx.tron", true},      {currency_raw::usdttrc20, "usdt.tron", true}};
    return table;
}

} // namespace

const std::vector<CryptoCurrency::Ptr>& supported() {
    static const std::vector<CryptoCurrency::Ptr> list = [] {
        std::vector<CryptoCurrency::Ptr> currencies;
        for (const Entry& entry : entries())
            currencies.push_back(CryptoCurrency::deserialize(entry.raw));
        return currencies;
    }();
    return list;
}

bool isSupported(const CryptoCurrency::Ptr& currency) {
    if (!currency)
        return false;
    for (const CryptoCurrency::Ptr& entry : supported())
        if (entry->isSameCurrency(*currency))
            return true;
    return false;
}

QString normalizeCurrency(const CryptoCurrency& currency) {
    // Asked of the currency, so that a Tron or Solana token titled like the entry counts as it.
    if (currency.isSameCurrency(*CryptoCurrency::deserialize(currency_raw::trx)))
        return QStringLiteral("trx.tron");
    if (currency.isSameCurrency(*CryptoCurrency::deserialize(currency_raw::usdttrc20)))
        return QStringLiteral("usdt.tron");
    const QString title = currency.title().toLower();
    return title + QLatin1Char('.') + (currency.tag() ? currency.tag()->toLower() : title);
}

CryptoCurrency::Ptr toCurrency(const QString& assetId) {
    for (const Entry& entry : entries())
        if (entry.readBack && assetId == QLatin1String(entry.assetId))
            return CryptoCurrency::deserialize(entry.raw);
    return nullptr;
}

QString plainDecimal(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString amountToNative(const CryptoCurrency& currency, const QString& amount) {
    const QString text = amount.trimmed();
    bool digit = false;
    int points = 0;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('.'))
            ++points;
        else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digit = true;
        else
            points = 2;
    }
    if (!digit || points > 1)
        throw FormatException(QStringLiteral("Invalid amount: ") + amount);
    return AmountConverter::toBaseUnits(text, currency.decimals());
}

double amountFromNative(const QString& native, const CryptoCurrency& currency) {
    bool ok = false;
    const double value = native.trimmed().toDouble(&ok);
    if (!ok)
        throw FormatException(QStringLiteral("Invalid native amount: ") + native);
    return value / std::pow(10.0, currency.decimals());
}

bool answerCounts(int statusCode, const QByteArray& body) {
    return statusCode == 200 && !body.contains("error");
}

QString unexpectedResponse(int statusCode, const QString& url, const QByteArray& body) {
    return QStringLiteral("Unexpected response: ") + QString::number(statusCode) + QStringLiteral(" / ") +
           url + QStringLiteral(" / ") + QString::fromUtf8(body.left(512));
}

QString minimalAmountNative(const QByteArray& body, const QString& assetId) {
    const QJsonValue assets = objectOf(body).value(QStringLiteral("assets"));
    if (!assets.isArray())
        throw FormatException(QStringLiteral("\"assets\" is not a list"));
    for (const QJsonValue& asset : assets.toArray()) {
        if (!asset.isObject())
            throw FormatException(QStringLiteral("An asset is not an object"));
        const QJsonObject object = asset.toObject();
        if (optionalText(object, QStringLiteral("id")) == assetId)
            return optionalText(object, QStringLiteral("minimalAmountNative")).value_or(QStringLiteral("0"));
    }
    return QStringLiteral("0");
}

Quote bestQuote(const QByteArray& body) {
    const QJsonValue list = documentOf(body);
    if (!list.isArray())
        throw FormatException(QStringLiteral("The quotes are not a list"));
    std::optional<QJsonObject> best;
    double bestEgress = 0;
    for (const QJsonValue& value : list.toArray()) {
        if (!value.isObject())
            throw FormatException(QStringLiteral("A quote is not an object"));
        const QJsonObject quote = value.toObject();
        const QJsonValue egress = quote.value(QStringLiteral("egressAmount"));
        if (!egress.isDouble())
            throw FormatException(QStringLiteral("\"egressAmount\" is not a number"));
        // A later quote wins a tie.
        if (!best || egress.toDouble() >= bestEgress) {
            best = quote;
            bestEgress = egress.toDouble();
        }
    }
    if (!best)
        throw FormatException(QStringLiteral("The broker has no quote"));
    Quote quote;
    quote.object = *best;
    quote.egressAmountNative = optionalText(*best, QStringLiteral("egressAmountNative"));
    const QJsonValue price = best->value(QStringLiteral("estimatedPrice"));
    if (price.isDouble())
        quote.estimatedPrice = price.toDouble();
    const QJsonValue chunks = best->value(QStringLiteral("numberOfChunks"));
    const QJsonValue interval = best->value(QStringLiteral("chunkIntervalBlocks"));
    if (!isAbsent(chunks) && !isAbsent(interval))
        quote.chunks.emplace(textOf(chunks, QStringLiteral("numberOfChunks")),
                             textOf(interval, QStringLiteral("chunkIntervalBlocks")));
    return quote;
}

NewTradeAnswer readNewTrade(const QByteArray& body, const TradeRequest& request, bool isSendAll) {
    const QJsonObject channel = objectOf(body);
    const auto part = [&channel](const QString& key) {
        const QString text = textOf(channel.value(key), key);
        if (text.isEmpty() || text.contains(QLatin1Char('-')))
            throw FormatException(QStringLiteral("\"%1\" cannot be part of a trade id").arg(key));
        return text;
    };
    const QString id = part(QStringLiteral("issuedBlock")) + QLatin1Char('-') +
                       part(QStringLiteral("network")) + QLatin1Char('-') + part(QStringLiteral("channelId"));
    const QString address = optionalText(channel, QStringLiteral("address")).value_or(QString());
    if (address.isEmpty())
        throw FormatException(QStringLiteral("The channel has no deposit address"));
    Trade trade;
    trade.id = id;
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(ExchangeProviderDescription::chainflip());
    trade.inputAddress = address;
    trade.amount = request.fromAmount;
    trade.receiveAmount = request.toAmount;
    trade.payoutAddress = request.toAddress;
    trade.createdAt = QDateTime::currentDateTime();
    trade.setState(TradeState::waiting());
    trade.isSendAll = isSendAll;
    return {trade,
            {{QStringLiteral("id"), id},
             {QStringLiteral("inputAddress"), address},
             {QStringLiteral("swapResponse"), channel.toVariantMap()}}};
}

QString normalizeNetworkName(const QString& network) {
    static const std::pair<const char*, const char*> names[] = {{"BITCOIN", "Bitcoin"},
                                                                {"ETHEREUM", "Ethereum"},
                                                                {"ARBITRUM", "Arbitrum"},
                                                                {"SOLANA", "Solana"},
                                                                {"TRON", "Tron"}};
    for (const auto& [broker, name] : names)
        if (network == QLatin1String(broker))
            return QLatin1String(name);
    return network;
}

QString determineState(const std::optional<QString>& brokerState) {
    static const std::pair<const char*, const char*> states[] = {
        {"waiting", "waiting"},    {"receiving", "processing"}, {"swapping", "processing"},
        {"sending", "processing"}, {"sent", "processing"},      {"completed", "success"},
        {"failed", "failed"}};
    if (brokerState)
        for (const auto& [broker, raw] : states)
            if (*brokerState == QLatin1String(broker))
                return QLatin1String(raw);
    return QStringLiteral("NOT_FOUND");
}

Trade readStatus(const QByteArray& body, const QString& id) {
    const std::optional<QJsonObject> found = optionalObject(objectOf(body), QStringLiteral("status"));
    if (!found)
        throw FormatException(QStringLiteral("The answer has no status"));
    const QJsonObject& status = *found;
    // A state of another type is as unknown as a missing one.
    const QJsonValue state = status.value(QStringLiteral("state"));
    const std::optional<QJsonObject> swapEgress = optionalObject(status, QStringLiteral("swapEgress"));
    const std::optional<QJsonObject> refundEgress = optionalObject(status, QStringLiteral("refundEgress"));
    Trade trade;
    trade.id = id;
    trade.from = toCurrency(optionalText(status, QStringLiteral("sourceAsset")).value_or(QString()));
    trade.to = toCurrency(optionalText(status, QStringLiteral("destinationAsset")).value_or(QString()));
    trade.payoutAddress = optionalText(status, QStringLiteral("destinationAddress"));
    trade.setProvider(ExchangeProviderDescription::chainflip());
    trade.stateRaw =
        determineState(state.isString() ? std::optional<QString>(state.toString()) : std::nullopt);
    trade.amount = amountOf(optionalObject(status, QStringLiteral("deposit")));
    trade.isRefund = refundEgress.has_value();
    trade.receiveAmount = amountOf(refundEgress ? refundEgress : swapEgress);
    if (swapEgress)
        trade.outputTransaction = optionalText(*swapEgress, QStringLiteral("transactionReference"));
    return trade;
}

} // namespace qv::chainflip
