#include "exchange/provider/sideshift_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::sideShift();
}

// The "message" of an error answer's "error" object; empty when the answer has none.
QString errorMessage(const QByteArray& body) {
    try {
        const QJsonValue error = answerObject(body).value(QStringLiteral("error"));
        return error.isObject() ? error.toObject().value(QStringLiteral("message")).toString() : QString();
    } catch (const ExchangeProviderResponseException&) {
        return QString();
    }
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
    const std::optional<bool> allowed =
        optionalBool(answerObject(response.body), QStringLiteral("createShift"));
    if (!allowed)
        throw ExchangeProviderResponseException(QStringLiteral("\"createShift\" is missing"));
    co_return *allowed;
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
    const QJsonObject answer = answerObject(response.body);
    Limits limits{realFromText(optionalText(answer, QStringLiteral("min"))),
                  realFromText(optionalText(answer, QStringLiteral("max")))};
    if (isFixedRateMode) {
        // Asked for the reversed pair: the limits come in the receive currency.
        const std::optional<double> rate = realFromText(optionalText(answer, QStringLiteral("rate")));
        if (!rate)
            throw ExchangeProviderResponseException(QStringLiteral("\"rate\" is not a number"));
        if (limits.min)
            *limits.min *= *rate;
        if (limits.max)
            *limits.max *= *rate;
    }
    co_return limits;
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
            const std::optional<double> rate = realFromText(optionalText(answer, QStringLiteral("rate")));
            if (!rate)
                throw ExchangeProviderResponseException(QStringLiteral("\"rate\" is not a number"));
            ExchangeProviderLogger::logSuccess(
                QStringLiteral("fetchRate"), self(), withUrl,
                {{QStringLiteral("rate"), *rate}, {QStringLiteral("statusCode"), response.statusCode}});
            co_return *rate;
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
        body.emplace_back(QStringLiteral("quoteId"),
                          requiredText(answerObject(quoted.body), QStringLiteral("id")));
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
    const QJsonObject answer = answerObject(response.body);
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.inputAddress = requiredText(answer, QStringLiteral("depositAddress"));
    const QString settleAddress = requiredText(answer, QStringLiteral("settleAddress"));
    const std::optional<QString> depositAmount = optionalText(answer, QStringLiteral("depositAmount"));
    const std::optional<QString> depositMemo = optionalText(answer, QStringLiteral("depositMemo"));
    ExchangeProviderLogger::logSuccess(
        QStringLiteral("createTrade"), self(), requestData,
        {{QStringLiteral("id"), trade.id},
         {QStringLiteral("inputAddress"), *trade.inputAddress},
         {QStringLiteral("settleAddress"), settleAddress},
         {QStringLiteral("depositAmount"), depositAmount ? QVariant(*depositAmount) : QVariant()},
         {QStringLiteral("depositMemo"), depositMemo ? QVariant(*depositMemo) : QVariant()},
         {QStringLiteral("statusCode"), response.statusCode}});
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.amount = depositAmount.value_or(request.fromAmount);
    trade.receiveAmount = request.toAmount;
    trade.payoutAddress = settleAddress;
    trade.refundAddress = settleAddress;
    trade.extraId = depositMemo;
    trade.setState(TradeState::created());
    trade.createdAt = QDateTime::currentDateTime();
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    co_return trade;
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
    const QJsonObject answer = answerObject(response.body);
    Trade trade;
    trade.id = id;
    trade.setProvider(self());
    const QString depositCoin = requiredText(answer, QStringLiteral("depositCoin"));
    const QString settleCoin = requiredText(answer, QStringLiteral("settleCoin"));
    trade.inputAddress = requiredText(answer, QStringLiteral("depositAddress"));
    trade.payoutAddress = requiredText(answer, QStringLiteral("settleAddress"));
    const QString type = requiredText(answer, QStringLiteral("type"));
    const QString expiresAt = requiredText(answer, QStringLiteral("expiresAt"));
    trade.from =
        currencyFromServiceCodes(depositCoin, optionalText(answer, QStringLiteral("depositNetwork")));
    trade.to = currencyFromServiceCodes(settleCoin, optionalText(answer, QStringLiteral("settleNetwork")));
    trade.amount = optionalText(answer, QStringLiteral("depositAmount")).value_or(QString());
    trade.setState(TradeState::deserialize(
        optionalText(answer, QStringLiteral("status")).value_or(TradeState::created().raw())));
    // A floating shift's deposit window is open-ended.
    if (type != QLatin1String("variable"))
        trade.expiredAt = isoDateTime(expiresAt);
    trade.extraId = optionalText(answer, QStringLiteral("depositMemo"));
    co_return trade;
}

} // namespace qv
