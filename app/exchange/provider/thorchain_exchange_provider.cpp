#include "exchange/provider/thorchain_exchange_provider.h"

#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/thorchain_answers.h"
#include "exchange/thor_name_lookup.h"

#include <cmath>

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::thorChain();
}

const QString kAffiliate = QStringLiteral("qovawallet");
const QString kAffiliateBps = QStringLiteral("175");
using thorchain::kBaseUnits;

QVariantMap queryMap(const QList<std::pair<QString, QString>>& query) {
    QVariantMap map;
    for (const auto& [key, value] : query)
        map.insert(key, value);
    return map;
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
    return thorchain::stateFromStages(stages);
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
    if (const std::optional<QString> failure = thorchain::quoteRefusal(response.body)) {
        ExchangeProviderLogger::logError(*failure, QStringLiteral("_getSwapQuote"), &self(), logged);
        throw ExchangeProviderResponseException(*failure);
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
    co_return thorchain::readLimits(quote);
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
        const thorchain::QuotedRate quoted = thorchain::readRate(quote, amount);
        const double rate = quoted.rate;
        QVariantMap logged = request;
        logged.insert(QStringLiteral("params"), queryMap(query));
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), logged,
                                           {{QStringLiteral("expectedAmountOut"), quoted.expectedOut},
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
    const NewTradeAnswer made = thorchain::readNewTrade(quote, request, isSendAll);
    ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(),
                                       {{QStringLiteral("from"), from.title()},
                                        {QStringLiteral("to"), to.title()},
                                        {QStringLiteral("fromAmount"), request.fromAmount},
                                        {QStringLiteral("toAmount"), request.toAmount},
                                        {QStringLiteral("toAddress"), request.toAddress},
                                        {QStringLiteral("refundAddress"), request.refundAddress},
                                        {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                                        {QStringLiteral("isSendAll"), isSendAll},
                                        {QStringLiteral("params"), queryMap(query)}},
                                       made.logged);
    co_return made.trade;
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
    co_return thorchain::readStatus(response.body, id);
}

QCoro::Task<std::optional<QHash<QString, QString>>>
ThorChainExchangeProvider::lookupAddressByName(QString name) const {
    const ThorNameLookup lookup(m_endpoints.thorChainMidgardHost, m_endpoints.requestTimeout);
    co_return co_await lookup.lookupAddressByName(name);
}

} // namespace qv
