#include "exchange/provider/exolix_exchange_provider.h"

#include "core_services/print_v.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/exolix_answers.h"

#include <QRegularExpression>

namespace qv {

using exolix::messageOr;

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::exolix();
}

bool isTable(const CryptoCurrency& currency, int raw) {
    return CryptoCurrency::safeDeserialize(raw).get() == &currency;
}

QString rateType(bool isFixedRateMode) {
    return isFixedRateMode ? QStringLiteral("fixed") : QStringLiteral("float");
}

QVariantMap queryMap(const QList<std::pair<QString, QString>>& query) {
    QVariantMap map;
    for (const auto& [key, value] : query)
        map.insert(key, value);
    return map;
}

} // namespace

ExolixExchangeProvider::ExolixExchangeProvider(ExchangeEndpoints endpoints, LightningResolver resolver)
    : m_endpoints(std::move(endpoints)), m_resolver(std::move(resolver)),
      m_http({m_endpoints.exolixApiKey}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& ExolixExchangeProvider::description() const {
    return self();
}

QString ExolixExchangeProvider::coinCode(const CryptoCurrency& currency) {
    if (isTable(currency, currency_raw::bttc))
        return QStringLiteral("BTT");
    if (isTable(currency, currency_raw::zaddr))
        return QStringLiteral("ZEC-SHIELDED");
    return currency.title();
}

QString ExolixExchangeProvider::networkFor(const CryptoCurrency& currency) {
    if (isTable(currency, currency_raw::arb))
        return QStringLiteral("ARBITRUM");
    const std::optional<QString>& tag = currency.tag();
    if (tag == QStringLiteral("LN"))
        return QStringLiteral("LIGHTNING");
    if (!tag)
        return currency.title();
    if (tag == QStringLiteral("POLY"))
        return QStringLiteral("Polygon");
    if (tag == QStringLiteral("ARB"))
        return QStringLiteral("Arbitrum");
    return *tag;
}

CryptoCurrency::Ptr ExolixExchangeProvider::overrideFrom(const CryptoCurrency::Ptr& currency) {
    if (currency && isTable(*currency, currency_raw::zec))
        return CryptoCurrency::deserialize(currency_raw::zaddr);
    return currency;
}

CryptoCurrency::Ptr ExolixExchangeProvider::overrideTo(const CryptoCurrency::Ptr& currency,
                                                       const QString& address) {
    static const QRegularExpression unified(QStringLiteral("u1[a-zA-Z0-9]{100,300}"));
    if (currency && isTable(*currency, currency_raw::zec) && unified.match(address).hasMatch())
        return CryptoCurrency::deserialize(currency_raw::zaddr);
    return currency;
}

QCoro::Task<QString> ExolixExchangeProvider::normalizeAddress(QString address) {
    const QString prefix = QStringLiteral("bitcoincash:");
    if (address.startsWith(prefix))
        co_return address.mid(prefix.size());
    if (address.contains(QLatin1Char('@')) && m_resolver) {
        const std::optional<QString> invoice = co_await m_resolver(address);
        if (invoice)
            co_return *invoice;
    }
    co_return address;
}

QString ExolixExchangeProvider::loggedUrl(const QString& path, const Query& query) const {
    Query shown;
    for (const auto& item : query)
        if (item.first != QLatin1String("apiToken"))
            shown.append(item);
    return serviceUrl(m_endpoints.exolixHost, path, shown).toString();
}

QCoro::Task<std::optional<Limits>>
ExolixExchangeProvider::fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, bool isFixedRateMode) {
    const CryptoCurrency& f = requiredCurrency(from);
    const CryptoCurrency& t = requiredCurrency(to);
    const QString fromCode = coinCode(*overrideFrom(from));
    Query query{{QStringLiteral("rateType"), rateType(isFixedRateMode)},
                {QStringLiteral("amount"), QStringLiteral("1")},
                {QStringLiteral("apiToken"), m_endpoints.exolixApiKey}};
    // In fixed-rate mode the limits are of the receive side: the pair is asked reversed.
    if (isFixedRateMode)
        query << std::pair{QStringLiteral("coinFrom"), coinCode(t)}
              << std::pair{QStringLiteral("coinTo"), fromCode}
              << std::pair{QStringLiteral("networkFrom"), networkFor(t)}
              << std::pair{QStringLiteral("networkTo"), networkFor(f)};
    else
        query << std::pair{QStringLiteral("coinFrom"), fromCode}
              << std::pair{QStringLiteral("coinTo"), coinCode(t)}
              << std::pair{QStringLiteral("networkFrom"), networkFor(f)}
              << std::pair{QStringLiteral("networkTo"), networkFor(t)};
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QUrl target = serviceUrl(m_endpoints.exolixHost, QStringLiteral("/api/v2/rate"), query);
        const HttpResponse response = co_await m_http.get(target);
        if (response.statusCode == 200)
            co_return exolix::readLimits(response.body);
        if (response.statusCode != 422)
            throw ExchangeProviderResponseCodeException(QStringLiteral("Unexpected HTTP status: ") +
                                                        QString::number(response.statusCode));
        // Asked below the minimum: once more at the minimum, in the amount's place.
        query[1].second = exolix::readRetryAmount(response.body);
    }
    throw ExchangeProviderResponseException(QStringLiteral("Failed to fetch limits after retrying."));
}

QCoro::Task<double> ExolixExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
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
        const Query query{{QStringLiteral("coinFrom"), coinCode(*overrideFrom(from))},
                          {QStringLiteral("coinTo"), coinCode(requiredCurrency(to))},
                          {QStringLiteral("networkFrom"), networkFor(requiredCurrency(from))},
                          {QStringLiteral("networkTo"), networkFor(*to)},
                          {QStringLiteral("rateType"), rateType(isFixedRateMode)},
                          {QStringLiteral("apiToken"), m_endpoints.exolixApiKey},
                          {isReceiveAmount ? QStringLiteral("withdrawalAmount") : QStringLiteral("amount"),
                           amountText(amount)}};
        QVariantMap logged = request;
        QVariantMap params = queryMap(query);
        params.remove(QStringLiteral("apiToken"));
        logged.insert(QStringLiteral("params"), params);
        logged.insert(QStringLiteral("url"), loggedUrl(QStringLiteral("/api/v2/rate"), query));
        const QUrl target = serviceUrl(m_endpoints.exolixHost, QStringLiteral("/api/v2/rate"), query);
        const HttpResponse response = co_await m_http.get(target);
        const QJsonObject answer = answerObject(response.body);
        if (response.statusCode == 200) {
            const double rate = exolix::readRate(answer);
            ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), logged,
                                               {{QStringLiteral("rate"), rate},
                                                {QStringLiteral("statusCode"), response.statusCode},
                                                {QStringLiteral("responseJSON"), answer.toVariantMap()}});
            co_return rate;
        }
        ExchangeProviderLogger::logError(messageOr(answer, QStringLiteral("Unknown error")),
                                         QStringLiteral("fetchRate"), &self(), logged);
        throw ExchangeProviderResponseCodeException(messageOr(answer, QString()));
    } catch (...) {
        const QString failure = m_http.redact(describeError(std::current_exception()));
        ExchangeProviderLogger::logError(failure, QStringLiteral("fetchRate"), &self(), request);
        printV(QStringLiteral("Exolix rate failed: ") + failure);
    }
    co_return 0.0;
}

QCoro::Task<Trade> ExolixExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                       bool isSendAll) {
    const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
    const CryptoCurrency& to = requiredCurrency(request.toCurrency);
    const QString toAddress = co_await normalizeAddress(request.toAddress);
    const QString refundAddress = co_await normalizeAddress(request.refundAddress);
    OrderedJson body = {
        {QStringLiteral("coinFrom"), coinCode(*overrideFrom(request.fromCurrency))},
        {QStringLiteral("coinTo"), coinCode(*overrideTo(request.toCurrency, request.toAddress))},
        {QStringLiteral("networkFrom"), networkFor(from)},
        {QStringLiteral("networkTo"), networkFor(to)},
        {QStringLiteral("withdrawalAddress"), toAddress}};
    if (!request.toAddressExtraId.isEmpty())
        body.emplace_back(QStringLiteral("withdrawalExtraId"), request.toAddressExtraId);
    body.emplace_back(QStringLiteral("refundAddress"), refundAddress);
    body.emplace_back(QStringLiteral("rateType"), rateType(isFixedRateMode));
    body.emplace_back(QStringLiteral("apiToken"), m_endpoints.exolixApiKey);
    if (isFixedRateMode)
        body.emplace_back(QStringLiteral("withdrawalAmount"), request.toAmount);
    else
        body.emplace_back(QStringLiteral("amount"), request.fromAmount);

    OrderedJson logged = body;
    std::erase_if(logged, [](const auto& member) { return member.first == QLatin1String("apiToken"); });
    const QUrl target = serviceUrl(m_endpoints.exolixHost, QStringLiteral("/api/v2/transactions"));
    const QVariantMap requestData{{QStringLiteral("from"), from.title()},
                                  {QStringLiteral("to"), to.title()},
                                  {QStringLiteral("fromAmount"), request.fromAmount},
                                  {QStringLiteral("toAmount"), request.toAmount},
                                  {QStringLiteral("toAddress"), request.toAddress},
                                  {QStringLiteral("refundAddress"), request.refundAddress},
                                  {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                                  {QStringLiteral("isSendAll"), isSendAll},
                                  {QStringLiteral("body"), orderedJsonMap(logged)},
                                  {QStringLiteral("url"), target.toString()}};
    const QByteArray text = orderedJsonText(body);
    const HttpHeaders json{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const HttpResponse response = co_await m_http.post(target, text, json);
    if (response.statusCode != 200 && response.statusCode != 201) {
        QString failure = unexpectedHttpStatus(response.statusCode);
        if (response.statusCode == 400)
            failure = exolix::readRefusal(response.body, failure);
        failure = m_http.redact(failure);
        ExchangeProviderLogger::logError(failure, QStringLiteral("createTrade"), &self(), requestData);
        throw ExchangeProviderResponseCodeException(failure);
    }
    NewTradeAnswer made = exolix::readNewTransaction(response.body, request, isSendAll);
    made.logged.insert(QStringLiteral("statusCode"), response.statusCode);
    ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), requestData, made.logged);
    co_return made.trade;
}

QCoro::Task<Trade> ExolixExchangeProvider::findTradeById(QString id) {
    const QUrl target =
        serviceUrl(m_endpoints.exolixHost, QStringLiteral("/api/v2/transactions/") + pathSegment(id));
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 404)
        throw TradeNotFoundException(id, self());
    if (response.statusCode == 400)
        throw TradeNotFoundException(id, self(), exolix::readNotFoundDescription(response.body));
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    co_return exolix::readTransaction(response.body, id);
}

} // namespace qv
