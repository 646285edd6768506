#include "exchange/provider/simpleswap_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/simpleswap_answers.h"

namespace qv {

using simpleswap::messageOf;

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::simpleSwap();
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QVariantMap queryMap(const QList<std::pair<QString, QString>>& query) {
    QVariantMap map;
    for (const auto& [key, value] : query)
        map.insert(key, value);
    return map;
}

} // namespace

SimpleSwapExchangeProvider::SimpleSwapExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({m_endpoints.simpleSwapApiKey}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& SimpleSwapExchangeProvider::description() const {
    return self();
}

QString SimpleSwapExchangeProvider::currencyCode(const CryptoCurrency& currency) {
    using namespace currency_raw;
    // Only the system's own currencies have these codes; a user's token falls to its title.
    static const std::map<int, QString> codes = {{zec, QStringLiteral("zec")},
                                                 {bnb, QStringLiteral("bsc")},
                                                 {usdterc20, QStringLiteral("usdterc20")},
                                                 {usdttrc20, QStringLiteral("usdttrc20")},
                                                 {usdcpoly, QStringLiteral("usdcpoly")},
                                                 {usdtpoly, QStringLiteral("usdtpoly")},
                                                 {usdcepoly, QStringLiteral("usdcepoly")},
                                                 {usdcsol, QStringLiteral("usdcspl")},
                                                 {matic, QStringLiteral("pol")},
                                                 {maticpoly, QStringLiteral("matic")}};
    const CryptoCurrency::Ptr builtIn = CryptoCurrency::safeDeserialize(currency.raw());
    if (builtIn.get() == &currency) {
        const auto found = codes.find(currency.raw());
        if (found != codes.end())
            return found->second;
    }
    return providerCoinCode(currency);
}

QString SimpleSwapExchangeProvider::normalizeAddress(const QString& address) {
    const QString prefix = QStringLiteral("bitcoincash:");
    return address.startsWith(prefix) ? address.mid(prefix.size()) : address;
}

QUrl SimpleSwapExchangeProvider::url(const QString& path, const Query& query) const {
    Query withKey{{QStringLiteral("api_key"), m_endpoints.simpleSwapApiKey}};
    withKey.append(query);
    return serviceUrl(m_endpoints.simpleSwapHost, path, withKey);
}

QString SimpleSwapExchangeProvider::loggedUrl(const QString& path, const Query& query) const {
    return serviceUrl(m_endpoints.simpleSwapHost, path, query).toString();
}

QCoro::Task<bool> SimpleSwapExchangeProvider::checkIsAvailable() {
    const QUrl target = url(QStringLiteral("/v1/get_estimated"), {});
    const HttpResponse response = co_await m_http.get(target);
    co_return response.statusCode != 403;
}

QCoro::Task<std::optional<Limits>> SimpleSwapExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                           CryptoCurrency::Ptr to,
                                                                           bool isFixedRateMode) {
    // Built before the request: a braced list inside the awaited call trips the compiler.
    const Query query{{QStringLiteral("fixed"), flag(isFixedRateMode)},
                      {QStringLiteral("currency_from"), currencyCode(requiredCurrency(from))},
                      {QStringLiteral("currency_to"), currencyCode(requiredCurrency(to))}};
    const QUrl target = url(QStringLiteral("/v1/get_ranges"), query);
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 500)
        throw ExchangeProviderResponseCodeException(messageOf(response.body));
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    co_return simpleswap::readLimits(response.body);
}

QCoro::Task<double> SimpleSwapExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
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
        const Query query{{QStringLiteral("currency_from"), currencyCode(requiredCurrency(from))},
                          {QStringLiteral("currency_to"), currencyCode(requiredCurrency(to))},
                          {QStringLiteral("amount"), amountText(amount)},
                          {QStringLiteral("fixed"), flag(isFixedRateMode)}};
        QVariantMap logged = request;
        logged.insert(QStringLiteral("params"), queryMap(query));
        logged.insert(QStringLiteral("url"), loggedUrl(QStringLiteral("/v1/get_estimated"), query));
        const QUrl target = url(QStringLiteral("/v1/get_estimated"), query);
        const HttpResponse response = co_await m_http.get(target);
        const std::optional<simpleswap::Estimate> estimate = simpleswap::readEstimate(response.body, amount);
        if (!estimate) {
            ExchangeProviderLogger::logError(QStringLiteral("Null response body"),
                                             QStringLiteral("fetchRate"), &self(), logged);
            co_return 0.0;
        }
        const double rate = estimate->rate;
        ExchangeProviderLogger::logSuccess(
            QStringLiteral("fetchRate"), self(), logged,
            {{QStringLiteral("data"), estimate->text},
             {QStringLiteral("rate"), rate},
             {QStringLiteral("statusCode"), response.statusCode},
             {QStringLiteral("responseBody"), QString::fromUtf8(response.body)}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("fetchRate"), &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> SimpleSwapExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                           bool isSendAll) {
    const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
    const CryptoCurrency& to = requiredCurrency(request.toCurrency);
    OrderedJson body = {{QStringLiteral("currency_from"), currencyCode(from)},
                        {QStringLiteral("currency_to"), currencyCode(to)},
                        {QStringLiteral("amount"), request.fromAmount},
                        {QStringLiteral("fixed"), isFixedRateMode},
                        {QStringLiteral("user_refund_address"), normalizeAddress(request.refundAddress)},
                        {QStringLiteral("address_to"), normalizeAddress(request.toAddress)}};
    if (!request.toAddressExtraId.isEmpty())
        body.emplace_back(QStringLiteral("extra_id_to"), request.toAddressExtraId);
    const QVariantMap requestData{
        {QStringLiteral("from"), from.title()},
        {QStringLiteral("to"), to.title()},
        {QStringLiteral("fromAmount"), request.fromAmount},
        {QStringLiteral("toAmount"), request.toAmount},
        {QStringLiteral("toAddress"), request.toAddress},
        {QStringLiteral("refundAddress"), request.refundAddress},
        {QStringLiteral("isFixedRateMode"), isFixedRateMode},
        {QStringLiteral("isSendAll"), isSendAll},
        {QStringLiteral("body"), orderedJsonMap(body)},
        {QStringLiteral("url"), loggedUrl(QStringLiteral("/v1/create_exchange"), {})}};
    const QUrl target = url(QStringLiteral("/v1/create_exchange"), {});
    const HttpHeaders json{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const QByteArray text = orderedJsonText(body);
    const HttpResponse response = co_await m_http.post(target, text, json);
    if (response.statusCode != 200 && response.statusCode != 201) {
        const TradeNotCreatedException refused(self(), response.statusCode == 400 ? messageOf(response.body)
                                                                                  : QString());
        ExchangeProviderLogger::logError(refused.message(), QStringLiteral("createTrade"), &self(),
                                         requestData);
        throw refused;
    }
    NewTradeAnswer made = simpleswap::readNewExchange(response.body, request, isSendAll);
    made.logged.insert(QStringLiteral("statusCode"), response.statusCode);
    ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), requestData, made.logged);
    co_return made.trade;
}

QCoro::Task<Trade> SimpleSwapExchangeProvider::findTradeById(QString id) {
    const QUrl target = url(QStringLiteral("/v1/get_exchange"), Query{{QStringLiteral("id"), id}});
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 400)
        throw ExchangeProviderResponseCodeException(messageOf(response.body));
    if (response.statusCode == 404)
        throw TradeNotFoundException(id, self());
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    co_return simpleswap::readExchange(response.body, id);
}

} // namespace qv
