#include "exchange/provider/sideshift_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/sideshift_answers.h"

namespace qv {

using sideshift::errorMessage;

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::sideShift();
}

QString pairSegment(const CryptoCurrency& currency) {
    return pathSegment(providerCoinCode(currency)) + QLatin1Char('-') +
           pathSegment(SideShiftExchangeProvider::networkCode(currency));
}

} // namespace

SideShiftExchangeProvider::SideShiftExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)),
      m_http({m_endpoints.sideShiftAffiliateId}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& SideShiftExchangeProvider::description() const {
    return self();
}

QString SideShiftExchangeProvider::coinCode(const CryptoCurrency& currency) {
    if (currency.title().compare(QLatin1String("USDC.E"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("usdc");
    return providerCoinCode(currency);
}

QString SideShiftExchangeProvider::networkCode(const CryptoCurrency& currency) {
    static const std::map<QString, QString> table = {{QStringLiteral("ETH"), QStringLiteral("ethereum")},
                                                     {QStringLiteral("TRX"), QStringLiteral("tron")},
                                                     {QStringLiteral("LN"), QStringLiteral("lightning")},
                                                     {QStringLiteral("POL"), QStringLiteral("polygon")},
                                                     {QStringLiteral("ARB"), QStringLiteral("arbitrum")},
                                                     {QStringLiteral("ZEC"), QStringLiteral("zcash")},
                                                     {QStringLiteral("AVAXC"), QStringLiteral("avax")},
                                                     {QStringLiteral("ROB"), QStringLiteral("robinhood")}};
    return providerNetworkCode(currency, table, QStringLiteral("mainnet"));
}

QUrl SideShiftExchangeProvider::url(const QString& path,
                                    const QList<std::pair<QString, QString>>& query) const {
    return serviceUrl(m_endpoints.sideShiftHost, QStringLiteral("/api/v2") + path, query);
}

QCoro::Task<bool> SideShiftExchangeProvider::checkIsAvailable() {
    const QUrl target = url(QStringLiteral("/permissions"));
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 500)
        throw ExchangeProviderResponseCodeException(errorMessage(response.body));
    if (response.statusCode != 200)
        co_return false;
    co_return sideshift::readPermissions(response.body);
}

QCoro::Task<std::optional<Limits>> SideShiftExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                          CryptoCurrency::Ptr to,
                                                                          bool isFixedRateMode) {
    const CryptoCurrency& first = requiredCurrency(isFixedRateMode ? to : from);
    const CryptoCurrency& second = requiredCurrency(isFixedRateMode ? from : to);
    const QUrl target =
        url(QStringLiteral("/pair/") + pairSegment(first) + QLatin1Char('/') + pairSegment(second));
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 500)
        throw ExchangeProviderResponseCodeException(errorMessage(response.body));
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    // Asked for the reversed pair in fixed-rate mode: the limits come in the receive currency.
    co_return sideshift::readLimits(response.body, isFixedRateMode);
}

QCoro::Task<double> SideShiftExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                         double amount, bool isFixedRateMode,
                                                         bool isReceiveAmount) {
    if (amount == 0)
        co_return 0.0;
    QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                        {QStringLiteral("to"), currencyTitle(to)},
                        {QStringLiteral("amount"), amount},
                        {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                        {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        const QUrl target = url(QStringLiteral("/pair/") + pairSegment(requiredCurrency(from)) +
                                    QLatin1Char('/') + pairSegment(requiredCurrency(to)),
                                {{QStringLiteral("amount"), amountText(amount)}});
        QVariantMap withUrl = request;
        withUrl.insert(QStringLiteral("url"), m_http.redact(target.toString()));
        const HttpResponse response = co_await m_http.get(target);
        const QJsonObject answer = answerObject(response.body);
        if (response.statusCode == 200) {
            const double rate = sideshift::readRate(answer);
            ExchangeProviderLogger::logSuccess(
                QStringLiteral("fetchRate"), self(), withUrl,
                {{QStringLiteral("rate"), rate}, {QStringLiteral("statusCode"), response.statusCode}});
            co_return rate;
        }
        const QString failure =
            response.statusCode == 500
                ? QStringLiteral("SideShift Internal Server Error: ") + errorMessage(response.body)
                : unexpectedHttpStatus(response.statusCode);
        ExchangeProviderLogger::logError(failure, QStringLiteral("fetchRate"), &self(), withUrl);
        throw ExchangeProviderResponseCodeException(failure);
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("fetchRate"), &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> SideShiftExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                          bool isSendAll) {
    const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
    const CryptoCurrency& to = requiredCurrency(request.toCurrency);
    const QString affiliateId = m_endpoints.sideShiftAffiliateId;
    OrderedJson body = {{QStringLiteral("affiliateId"), affiliateId},
                        {QStringLiteral("settleAddress"), request.toAddress}};
    if (!request.toAddressExtraId.isEmpty())
        body.emplace_back(QStringLiteral("settleMemo"), request.toAddressExtraId);
    body.emplace_back(QStringLiteral("refundAddress"), request.refundAddress);
    const HttpHeaders json{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    QUrl target;
    if (isFixedRateMode) {
        const OrderedJson quote = {{QStringLiteral("depositCoin"), coinCode(from)},
                                   {QStringLiteral("settleCoin"), coinCode(to)},
                                   {QStringLiteral("affiliateId"), affiliateId},
                                   {QStringLiteral("settleAmount"), request.toAmount},
                                   {QStringLiteral("settleNetwork"), networkCode(to)},
                                   {QStringLiteral("depositNetwork"), networkCode(from)}};
        const QUrl quotes = url(QStringLiteral("/quotes"));
        const QByteArray quoteText = orderedJsonText(quote);
        const HttpResponse quoted = co_await m_http.post(quotes, quoteText, json);
        if (quoted.statusCode == 400)
            throw TradeNotCreatedException(self(), errorMessage(quoted.body));
        if (quoted.statusCode != 201)
            throw TradeNotCreatedException(self());
        body.emplace_back(QStringLiteral("quoteId"), sideshift::readQuoteId(quoted.body));
        target = url(QStringLiteral("/shifts/fixed"));
    } else {
        body.emplace_back(QStringLiteral("depositCoin"), coinCode(from));
        body.emplace_back(QStringLiteral("settleCoin"), coinCode(to));
        body.emplace_back(QStringLiteral("settleNetwork"), networkCode(to));
        body.emplace_back(QStringLiteral("depositNetwork"), networkCode(from));
        target = url(QStringLiteral("/shifts/variable"));
    }

    // What the log keeps of the request: no affiliate id.
    OrderedJson logged = body;
    std::erase_if(logged, [](const auto& member) { return member.first == QLatin1String("affiliateId"); });
    const QVariantMap requestData{{QStringLiteral("from"), from.title()},
                                  {QStringLiteral("to"), to.title()},
                                  {QStringLiteral("fromAmount"), request.fromAmount},
                                  {QStringLiteral("toAmount"), request.toAmount},
                                  {QStringLiteral("toAddress"), request.toAddress},
                                  {QStringLiteral("refundAddress"), request.refundAddress},
                                  {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                                  {QStringLiteral("isSendAll"), isSendAll},
                                  {QStringLiteral("url"), m_http.redact(target.toString())},
                                  {QStringLiteral("body"), orderedJsonMap(logged)}};

    const QByteArray text = orderedJsonText(body);
    const HttpResponse response = co_await m_http.post(target, text, json);
    if (response.statusCode != 201) {
        const TradeNotCreatedException refused(
            self(), response.statusCode == 400 ? errorMessage(response.body) : QString());
        ExchangeProviderLogger::logError(refused.message(), QStringLiteral("createTrade"), &self(),
                                         requestData);
        throw refused;
    }
    NewTradeAnswer made = sideshift::readNewShift(response.body, request, isSendAll);
    made.logged.insert(QStringLiteral("statusCode"), response.statusCode);
    ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), requestData, made.logged);
    co_return made.trade;
}

QCoro::Task<Trade> SideShiftExchangeProvider::findTradeById(QString id) {
    const QUrl target = url(QStringLiteral("/shifts/") + pathSegment(id));
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 404)
        throw TradeNotFoundException(id, self());
    if (response.statusCode == 400)
        throw ExchangeProviderResponseCodeException(errorMessage(response.body));
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    co_return sideshift::readShift(response.body, id);
}

} // namespace qv
