#include "exchange/provider/swaptrade_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/swaptrade_answers.h"

#include <cmath>
#include <map>

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::swapTrade();
}

const QString kReferral = QStringLiteral("qova");

// The coin networks of the whole process, absent until the first coin list; the last list wins.
std::optional<std::map<QString, QStringList>>& coinNetworks() {
    static std::optional<std::map<QString, QStringList>> networks;
    return networks;
}

QString normalizeCurrency(const CryptoCurrency& currency) {
    return currency.title().toUpper();
}

bool isLightning(const CryptoCurrency& currency) {
    return currency.isSameCurrency(*CryptoCurrency::deserialize(currency_raw::btcln));
}

HttpHeaders jsonHeaders() {
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QString refusal(const HttpResponse& response, const QJsonObject& answer) {
    return unexpectedHttpStatus(response.statusCode) + QLatin1Char('\n') + self().title() +
           QStringLiteral(": ") + swaptrade::errorMessage(answer);
}

} // namespace

void SwapTradeExchangeProvider::forgetCoinNetworksForTests() {
    coinNetworks().reset();
}

SwapTradeExchangeProvider::SwapTradeExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& SwapTradeExchangeProvider::description() const {
    return self();
}

QUrl SwapTradeExchangeProvider::url(const QString& path) const {
    return serviceUrl(m_endpoints.swapTradeHost, path);
}

QCoro::Task<QJsonArray> SwapTradeExchangeProvider::fetchCoins() {
    const QUrl target = url(QStringLiteral("/api/swap/get-coins"));
    const HttpResponse response = co_await m_http.get(target);
    swaptrade::Coins coins = swaptrade::readCoins(answerObject(response.body));
    coinNetworks() = std::move(coins.networks);
    co_return coins.coins;
}

QCoro::Task<std::optional<QString>> SwapTradeExchangeProvider::networkFor(CryptoCurrency::Ptr currency) {
    const CryptoCurrency& c = requiredCurrency(currency);
    if (!coinNetworks())
        co_await fetchCoins();
    const QString wanted = c.network().toUpper();
    const auto found = coinNetworks()->find(c.title().toUpper());
    if (found != coinNetworks()->end() && found->second.contains(wanted))
        co_return wanted;
    co_return std::nullopt;
}

QCoro::Task<bool> SwapTradeExchangeProvider::isPairSupported(CryptoCurrency::Ptr from,
                                                             CryptoCurrency::Ptr to) {
    const std::optional<QString> fromNetwork = co_await networkFor(from);
    if (!fromNetwork)
        co_return false;
    const std::optional<QString> toNetwork = co_await networkFor(to);
    co_return toNetwork.has_value();
}

QCoro::Task<std::optional<Limits>> SwapTradeExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                          CryptoCurrency::Ptr to, bool) {
    // Every failure is no limits: the pair is then simply not offered.
    try {
        const QJsonArray coins = co_await fetchCoins();
        const bool supported = co_await isPairSupported(from, to);
        if (!supported)
            co_return std::nullopt;
        co_return swaptrade::rangeOf(coins, requiredCurrency(from).title());
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<double> SwapTradeExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                         double amount, bool isFixedRateMode,
                                                         bool isReceiveAmount) {
    const QVariantMap requestData{{QStringLiteral("from"), currencyTitle(from)},
                                  {QStringLiteral("to"), currencyTitle(to)},
                                  {QStringLiteral("amount"), amountText(amount)},
                                  {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                                  {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        // What needs no request is decided first: no amount, a fixed rate, Lightning on either side.
        if (amount == 0 || isFixedRateMode)
            co_return 0.0;
        if (isLightning(requiredCurrency(from)) || isLightning(requiredCurrency(to)))
            co_return 0.0;
        const bool supported = co_await isPairSupported(from, to);
        if (!supported)
            co_return 0.0;
        const OrderedJson body{{QStringLiteral("coin_send"), normalizeCurrency(*from)},
                               {QStringLiteral("coin_receive"), normalizeCurrency(*to)},
                               {QStringLiteral("amount"), amountText(amount)},
                               {QStringLiteral("ref"), kReferral}};
        const QUrl target = url(QStringLiteral("/api/swap/get-rate"));
        const QByteArray text = orderedJsonText(body);
        const HttpHeaders headers = jsonHeaders();
        const HttpResponse response = co_await m_http.post(target, text, headers);
        const QJsonObject answer = answerObject(response.body);
        QVariantMap logged = requestData;
        logged.insert(QStringLiteral("body"), orderedJsonMap(body));
        logged.insert(QStringLiteral("url"), target.toString());
        if (!swaptrade::isSuccess(answer)) {
            const QString failure = unexpectedHttpStatus(response.statusCode) + QLatin1Char('\n') +
                                    swaptrade::errorMessage(answer);
            logged.insert(QStringLiteral("responseBody"), answer.toVariantMap());
            ExchangeProviderLogger::logError(failure, QStringLiteral("fetchRate"), &self(), logged);
            throw ExchangeProviderResponseCodeException(failure);
        }
        const double price = swaptrade::readPrice(answer);
        const double rate = price > 0 ? price / amount : 0;
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), logged,
                                           {{QStringLiteral("rate"), price},
                                            {QStringLiteral("calculatedRate"), rate},
                                            {QStringLiteral("statusCode"), response.statusCode},
                                            {QStringLiteral("responseBody"), answer.toVariantMap()}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(describeError(std::current_exception()), QStringLiteral("fetchRate"),
                                         &self(), requestData);
    }
    co_return 0.0;
}

QCoro::Task<Trade> SwapTradeExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                          bool isSendAll) {
    const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
    const CryptoCurrency& to = requiredCurrency(request.toCurrency);
    // A missing network and a failed coin list pass as they are: no order was asked for.
    const std::optional<QString> fromNetwork = co_await networkFor(request.fromCurrency);
    const std::optional<QString> toNetwork = co_await networkFor(request.toCurrency);
    if (!fromNetwork || !toNetwork)
        throw TradeNotCreatedException(
            self(), QStringLiteral("SwapTrade has no network for ") + from.title() + QLatin1Char(' ') +
                        from.tag().value_or(QString()) + QStringLiteral(" or ") + to.title() +
                        QLatin1Char(' ') + to.tag().value_or(QString()));
    const QVariantMap requestData{{QStringLiteral("from"), from.title()},
                                  {QStringLiteral("to"), to.title()},
                                  {QStringLiteral("fromAmount"), request.fromAmount},
                                  {QStringLiteral("toAmount"), request.toAmount},
                                  {QStringLiteral("toAddress"), request.toAddress},
                                  {QStringLiteral("refundAddress"), request.refundAddress},
                                  {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                                  {QStringLiteral("isSendAll"), isSendAll}};
    QString failure;
    try {
        double markupValue = realFromText(m_endpoints.swapTradeMarkup).value_or(0);
        if (!std::isfinite(markupValue))
            markupValue = 0;
        const OrderedJson body{{QStringLiteral("coin_send"), normalizeCurrency(from)},
                               {QStringLiteral("coin_send_network"), *fromNetwork},
                               {QStringLiteral("coin_receive"), normalizeCurrency(to)},
                               {QStringLiteral("coin_receive_network"), *toNetwork},
                               {QStringLiteral("amount_send"), request.fromAmount},
                               {QStringLiteral("recipient"), request.toAddress},
                               {QStringLiteral("ref"), kReferral},
                               {QStringLiteral("markup"), markupValue},
                               {QStringLiteral("refund_address"), request.refundAddress}};
        // The markup is a real, written with its fraction as every real of a request.
        std::vector<std::pair<QString, QByteArray>> members;
        for (const auto& [key, value] : body)
            members.emplace_back(key, key == QLatin1String("markup") ? amountText(markupValue).toUtf8()
                                                                     : jsonText(value));
        const QUrl target = url(QStringLiteral("/api/swap/create-order"));
        const QByteArray text = orderedJsonRaw(members);
        const HttpHeaders headers = jsonHeaders();
        const HttpResponse response = co_await m_http.post(target, text, headers);
        const QJsonObject answer = answerObject(response.body);
        if (!swaptrade::isSuccess(answer))
            throw QovaException(refusal(response, answer));
        const Trade trade = swaptrade::readNewOrder(answer, request, isSendAll).trade;
        QVariantMap logged = requestData;
        logged.insert(QStringLiteral("body"), orderedJsonMap(body));
        logged.insert(QStringLiteral("url"), target.toString());
        ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), logged,
                                           {{QStringLiteral("id"), trade.id},
                                            {QStringLiteral("inputAddress"), *trade.inputAddress},
                                            {QStringLiteral("receiveAmount"), *trade.receiveAmount},
                                            {QStringLiteral("statusCode"), response.statusCode},
                                            {QStringLiteral("responseBody"), answer.toVariantMap()}});
        co_return trade;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    ExchangeProviderLogger::logError(failure, QStringLiteral("createTrade"), &self(), requestData);
    throw TradeNotCreatedException(self(), failure);
}

QCoro::Task<Trade> SwapTradeExchangeProvider::findTradeById(QString id) {
    QString failure;
    try {
        const QUrl target = url(QStringLiteral("/api/swap/order"));
        const QByteArray text = orderedJsonText({{QStringLiteral("order_id"), id}});
        const HttpHeaders headers = jsonHeaders();
        const HttpResponse response = co_await m_http.post(target, text, headers);
        const QJsonObject answer = answerObject(response.body);
        if (!swaptrade::isSuccess(answer))
            throw QovaException(refusal(response, answer));
        co_return swaptrade::readOrder(answer);
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    throw TradeNotFoundException(id, self(), failure);
}

} // namespace qv
