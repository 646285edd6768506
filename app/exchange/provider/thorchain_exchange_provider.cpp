#include "exchange/provider/thorchain_exchange_provider.h"

#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/thor_name_lookup.h"

#include <QJsonArray>

#include <cmath>

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::thorChain();
}

const QString kAffiliate = QStringLiteral("qovawallet");
const QString kAffiliateBps = QStringLiteral("175");
constexpr double kBaseUnits = 100000000.0;

QVariantMap queryMap(const QList<std::pair<QString, QString>>& query) {
    QVariantMap map;
    for (const auto& [key, value] : query)
        map.insert(key, value);
    return map;
}

QJsonObject objectOf(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

} // namespace

ThorChainExchangeProvider::ThorChainExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& ThorChainExchangeProvider::description() const {
    return self();
}

QString ThorChainExchangeProvider::doubleToThorChainString(double amount) {
    // The floating-point product truncated, as the network's own clients do: 1.15 is 114999999.
    return QString::number(qint64(std::trunc(amount * kBaseUnits)));
}

QString ThorChainExchangeProvider::normalizeCurrency(const CryptoCurrency& currency) {
    return currency.tag().value_or(currency.title()) + QLatin1Char('.') + currency.title();
}

QString ThorChainExchangeProvider::normalizeAddress(const QString& address) {
    const QString prefix = QStringLiteral("bitcoincash:");
    return address.startsWith(prefix) ? address.mid(prefix.size()) : address;
}

std::optional<QString> ThorChainExchangeProvider::stateFromStages(const QJsonObject& stages) {
    static const std::pair<const char*, const char*> order[] = {{"inbound_observed", "confirmation"},
                                                                {"inbound_confirmation_counted", "confirmed"},
                                                                {"inbound_finalised", "processing"},
                                                                {"swap_finalised", "traded"},
                                                                {"outbound_signed", "success"}};
    std::optional<QString> state;
    for (const auto& [stage, raw] : order) {
        const QJsonObject s = objectOf(stages, QLatin1String(stage));
        if (s.value(QStringLiteral("completed")).toBool())
            state = QLatin1String(raw);
    }
    return state;
}

QCoro::Task<QJsonObject> ThorChainExchangeProvider::getSwapQuote(Query query) {
    const QUrl target =
        serviceUrl(m_endpoints.thorChainNodeHost, QStringLiteral("/thorchain/quote/swap"), query);
    const HttpResponse response = co_await m_http.get(target);
    const QVariantMap logged{{QStringLiteral("params"), queryMap(query)},
                             {QStringLiteral("url"), target.toString()}};
    if (response.statusCode != 200) {
        const QString failure =
            QStringLiteral("Unexpected HTTP status: ") + QString::number(response.statusCode);
        ExchangeProviderLogger::logError(failure, QStringLiteral("_getSwapQuote"), &self(), logged);
        throw ExchangeProviderResponseCodeException(failure);
    }
    // The node answers some refusals with 200 and an error text anywhere in the body.
    if (response.body.contains("error")) {
        const QString failure =
            QStringLiteral("Unexpected response: ") + QString::fromUtf8(response.body.left(512));
        ExchangeProviderLogger::logError(failure, QStringLiteral("_getSwapQuote"), &self(), logged);
        throw ExchangeProviderResponseException(failure);
    }
    co_return answerObject(response.body);
}

QCoro::Task<std::optional<Limits>> ThorChainExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                          CryptoCurrency::Ptr to, bool) {
    const Query query{{QStringLiteral("from_asset"), normalizeCurrency(requiredCurrency(from))},
                      {QStringLiteral("to_asset"), normalizeCurrency(requiredCurrency(to))},
                      {QStringLiteral("amount"), QStringLiteral("100000000")},
                      {QStringLiteral("affiliate"), kAffiliate},
                      {QStringLiteral("affiliate_bps"), kAffiliateBps}};
    const QJsonObject quote = co_await getSwapQuote(query);
    const std::optional<double> min = realFromText(
        optionalText(quote, QStringLiteral("recommended_min_amount_in")).value_or(QStringLiteral("0.0")));
    if (!min)
        throw ExchangeProviderResponseException(
            QStringLiteral("\"recommended_min_amount_in\" is not a number"));
    co_return Limits{*min / kBaseUnits, std::nullopt};
}

QCoro::Task<double> ThorChainExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                         double amount, bool isFixedRateMode,
                                                         bool isReceiveAmount) {
    if (amount == 0)
        co_return 0.0;
    const QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                              {QStringLiteral("to"), currencyTitle(to)},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                              {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        const Query query{{QStringLiteral("from_asset"), normalizeCurrency(requiredCurrency(from))},
                          {QStringLiteral("to_asset"), normalizeCurrency(requiredCurrency(to))},
                          {QStringLiteral("amount"), doubleToThorChainString(amount)},
                          {QStringLiteral("affiliate"), kAffiliate},
                          {QStringLiteral("affiliate_bps"), kAffiliateBps}};
        const QJsonObject quote = co_await getSwapQuote(query);
        const QString out =
            optionalText(quote, QStringLiteral("expected_amount_out")).value_or(QStringLiteral("0.0"));
        const std::optional<double> expected = realFromText(out);
        if (!expected)
            throw ExchangeProviderResponseException(
                QStringLiteral("\"expected_amount_out\" is not a number"));
        const double rate = *expected / kBaseUnits / amount;
        QVariantMap logged = request;
        logged.insert(QStringLiteral("params"), queryMap(query));
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), logged,
                                           {{QStringLiteral("expectedAmountOut"), out},
                                            {QStringLiteral("rate"), rate},
                                            {QStringLiteral("responseJSON"), quote.toVariantMap()}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(describeError(std::current_exception()), QStringLiteral("fetchRate"),
                                         &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> ThorChainExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                          bool isSendAll) {
    const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
    const CryptoCurrency& to = requiredCurrency(request.toCurrency);
    const std::optional<double> amount = realFromText(request.fromAmount);
    if (!amount)
        throw ArgumentException(QStringLiteral("The amount is not a number"));
    // Only an Ethereum deposit names where a refund goes.
    const bool refundable = request.fromCurrency == CryptoCurrency::deserialize(currency_raw::eth);
    const Query query{
        {QStringLiteral("from_asset"), normalizeCurrency(from)},
        {QStringLiteral("to_asset"), normalizeCurrency(to)},
        {QStringLiteral("amount"), doubleToThorChainString(*amount)},
        {QStringLiteral("destination"), normalizeAddress(request.toAddress)},
        {QStringLiteral("affiliate"), kAffiliate},
        {QStringLiteral("affiliate_bps"), kAffiliateBps},
        {QStringLiteral("refund_address"), refundable ? normalizeAddress(request.refundAddress) : QString()}};
    const QJsonObject quote = co_await getSwapQuote(query);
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
    ExchangeProviderLogger::logSuccess(
        QStringLiteral("createTrade"), self(),
        {{QStringLiteral("from"), from.title()},
         {QStringLiteral("to"), to.title()},
         {QStringLiteral("fromAmount"), request.fromAmount},
         {QStringLiteral("toAmount"), request.toAmount},
         {QStringLiteral("toAddress"), request.toAddress},
         {QStringLiteral("refundAddress"), request.refundAddress},
         {QStringLiteral("isFixedRateMode"), isFixedRateMode},
         {QStringLiteral("isSendAll"), isSendAll},
         {QStringLiteral("params"), queryMap(query)}},
        {{QStringLiteral("inputAddress"), *trade.inputAddress},
         {QStringLiteral("memo"), *trade.memo},
         {QStringLiteral("directAmountOutResponse"), out ? QVariant(*out) : QVariant()},
         {QStringLiteral("receiveAmount"), receiveAmount},
         {QStringLiteral("responseJSON"), quote.toVariantMap()}});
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
    co_return trade;
}

QCoro::Task<Trade> ThorChainExchangeProvider::findTradeById(QString id) {
    if (id.isEmpty())
        throw ArgumentException(QStringLiteral("Trade id is empty"));
    const QString hash = id.startsWith(QLatin1String("0x")) ? id.mid(2) : id;
    const QUrl target = serviceUrl(m_endpoints.thorChainNodeHost,
                                   QStringLiteral("/thorchain/tx/status/") + pathSegment(hash));
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 404)
        throw TradeNotFoundException(id, self(), QStringLiteral("Trade not found for id: ") + hash);
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(QStringLiteral("Unexpected HTTP status: ") +
                                                    QString::number(response.statusCode));
    const QJsonObject answer = answerObject(response.body);
    const QJsonObject stages = objectOf(answer, QStringLiteral("stages"));
    const QJsonValue observed = stages.value(QStringLiteral("inbound_observed"));
    if (observed.isObject() && observed.toObject().value(QStringLiteral("started")) == QJsonValue(false))
        throw TradeNotCreatedException(self(), QStringLiteral("Trade has not started for id: ") + hash);
    const std::optional<QString> state = stateFromStages(stages);

    const QJsonObject tx = objectOf(answer, QStringLiteral("tx"));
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
    co_return trade;
}

QCoro::Task<std::optional<QHash<QString, QString>>>
ThorChainExchangeProvider::lookupAddressByName(QString name) const {
    const ThorNameLookup lookup(m_endpoints.thorChainMidgardHost, m_endpoints.requestTimeout);
    co_return co_await lookup.lookupAddressByName(name);
}

} // namespace qv
