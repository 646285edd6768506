#include "exchange/provider/letsexchange_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/letsexchange_answers.h"

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::letsExchange();
}

QString floatFlag(bool isFixedRateMode) {
    return isFixedRateMode ? QStringLiteral("false") : QStringLiteral("true");
}

} // namespace

LetsExchangeExchangeProvider::LetsExchangeExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)),
      m_http({m_endpoints.letsExchangeApiKey, m_endpoints.letsExchangeAffiliateId},
             m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& LetsExchangeExchangeProvider::description() const {
    return self();
}

QString LetsExchangeExchangeProvider::networkType(const CryptoCurrency& currency) {
    const QString tag = currency.tag().value_or(QString());
    if (tag == QLatin1String("TRX"))
        return QStringLiteral("TRC20");
    if (tag == QLatin1String("ETH"))
        return QStringLiteral("ERC20");
    if (tag == QLatin1String("BSC"))
        return QStringLiteral("BEP20");
    if (tag == QLatin1String("ARB"))
        return QStringLiteral("ARBITRUM");
    if (!tag.isEmpty())
        return tag;
    if (currency.title().toUpper() == QLatin1String("ARB"))
        return QStringLiteral("ARBITRUM");
    return currency.title();
}

QString LetsExchangeExchangeProvider::normalizeNetworkType(const QString& network) {
    return letsexchange::normalizeNetworkType(network);
}

QString LetsExchangeExchangeProvider::normalizeBchAddress(const QString& address) {
    const QString prefix = QStringLiteral("bitcoincash:");
    return address.startsWith(prefix) ? address.mid(prefix.size()) : address;
}

HttpHeaders LetsExchangeExchangeProvider::headers() const {
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("Accept"), QStringLiteral("application/json")},
            {QStringLiteral("Authorization"), m_endpoints.letsExchangeApiKey}};
}

OrderedJson LetsExchangeExchangeProvider::infoBody(const CryptoCurrency& from, const CryptoCurrency& to,
                                                   const QString& amount, bool isFixedRateMode) const {
    return {{QStringLiteral("from"), from.title()},
            {QStringLiteral("to"), to.title()},
            {QStringLiteral("network_from"), networkType(from)},
            {QStringLiteral("network_to"), networkType(to)},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("affiliate_id"), m_endpoints.letsExchangeAffiliateId},
            {QStringLiteral("float"), floatFlag(isFixedRateMode)}};
}

QCoro::Task<QJsonObject> LetsExchangeExchangeProvider::getInfo(OrderedJson body, bool isFixedRateMode) {
    const QString path =
        isFixedRateMode ? QStringLiteral("/api/v1/info-revert") : QStringLiteral("/api/v1/info");
    QString failure;
    try {
        const QUrl target = serviceUrl(m_endpoints.letsExchangeHost, path);
        const QByteArray text = orderedJsonText(body);
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.post(target, text, sent);
        if (response.statusCode != 200)
            throw ExchangeProviderResponseException(QStringLiteral("LetsExchange fetch info failed: ") +
                                                    QString::fromUtf8(response.body.left(512)));
        co_return answerObject(response.body);
    } catch (...) {
        failure = m_http.redact(describeError(std::current_exception()));
    }
    throw ExchangeProviderResponseException(QStringLiteral("LetsExchange failed to fetch info ") + failure);
}

QCoro::Task<std::optional<Limits>> LetsExchangeExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                             CryptoCurrency::Ptr to,
                                                                             bool isFixedRateMode) {
    try {
        OrderedJson body =
            infoBody(requiredCurrency(from), requiredCurrency(to), QStringLiteral("1"), isFixedRateMode);
        const QJsonObject info = co_await getInfo(std::move(body), isFixedRateMode);
        co_return letsexchange::readLimits(info);
    } catch (...) {
    }
    throw ExchangeProviderResponseException(QStringLiteral("Failed to fetch limits"));
}

QCoro::Task<double> LetsExchangeExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                            double amount, bool isFixedRateMode,
                                                            bool isReceiveAmount) {
    QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                        {QStringLiteral("to"), currencyTitle(to)},
                        {QStringLiteral("amount"), amount},
                        {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                        {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        request.insert(QStringLiteral("networkFrom"), networkType(requiredCurrency(from)));
        request.insert(QStringLiteral("networkTo"), networkType(requiredCurrency(to)));
        OrderedJson body = infoBody(*from, *to, amountText(amount), isFixedRateMode);
        const QJsonObject info = co_await getInfo(body, isFixedRateMode);
        const double value = letsexchange::readInfoAmount(info);
        if (value == 0)
            co_return 0.0;
        // A reverted info answers the deposit for the amount to receive.
        const double rate = isFixedRateMode ? amount / value : value / amount;
        std::erase_if(body, [](const auto& member) { return member.first == QLatin1String("affiliate_id"); });
        QVariantMap logged = request;
        logged.insert(QStringLiteral("params"), orderedJsonMap(body));
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), logged,
                                           {{QStringLiteral("amountToGet"), value},
                                            {QStringLiteral("rate"), rate},
                                            {QStringLiteral("responseJSON"), info.toVariantMap()}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("fetchRate"), &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> LetsExchangeExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                             bool isSendAll) {
    QVariantMap requestData{{QStringLiteral("from"), currencyTitle(request.fromCurrency)},
                            {QStringLiteral("to"), currencyTitle(request.toCurrency)},
                            {QStringLiteral("fromAmount"), request.fromAmount},
                            {QStringLiteral("toAmount"), request.toAmount},
                            {QStringLiteral("toAddress"), request.toAddress},
                            {QStringLiteral("refundAddress"), request.refundAddress},
                            {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                            {QStringLiteral("isSendAll"), isSendAll}};
    try {
        const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
        const CryptoCurrency& to = requiredCurrency(request.toCurrency);
        requestData.insert(QStringLiteral("networkFrom"), networkType(from));
        requestData.insert(QStringLiteral("networkTo"), networkType(to));
        OrderedJson asked =
            infoBody(from, to, isFixedRateMode ? request.toAmount : request.fromAmount, isFixedRateMode);
        const QJsonObject info = co_await getInfo(std::move(asked), isFixedRateMode);
        OrderedJson body = {{QStringLiteral("coin_from"), from.title()},
                            {QStringLiteral("coin_to"), to.title()}};
        if (!isFixedRateMode)
            body.emplace_back(QStringLiteral("deposit_amount"), request.fromAmount);
        body.emplace_back(QStringLiteral("withdrawal"), normalizeBchAddress(request.toAddress));
        if (isFixedRateMode)
            body.emplace_back(QStringLiteral("withdrawal_amount"), request.toAmount);
        body.emplace_back(QStringLiteral("withdrawal_extra_id"), request.toAddressExtraId);
        body.emplace_back(QStringLiteral("return"), normalizeBchAddress(request.refundAddress));
        body.emplace_back(QStringLiteral("rate_id"), letsexchange::readRateId(info));
        body.emplace_back(QStringLiteral("network_from"), networkType(from));
        body.emplace_back(QStringLiteral("network_to"), networkType(to));
        body.emplace_back(QStringLiteral("affiliate_id"), m_endpoints.letsExchangeAffiliateId);
        body.emplace_back(QStringLiteral("float"), floatFlag(isFixedRateMode));
        const QUrl target = serviceUrl(m_endpoints.letsExchangeHost,
                                       isFixedRateMode ? QStringLiteral("/api/v1/transaction-revert")
                                                       : QStringLiteral("/api/v1/transaction"));
        OrderedJson logged = body;
        std::erase_if(logged,
                      [](const auto& member) { return member.first == QLatin1String("affiliate_id"); });
        QVariantMap fullData = requestData;
        fullData.insert(QStringLiteral("tradeParams"), orderedJsonMap(logged));
        fullData.insert(QStringLiteral("url"), target.toString());

        const QByteArray text = orderedJsonText(body);
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.post(target, text, sent);
        if (response.statusCode != 200) {
            const QString refused = QStringLiteral("LetsExchange create trade failed: ") +
                                    m_http.redact(QString::fromUtf8(response.body.left(512)));
            ExchangeProviderLogger::logError(refused, QStringLiteral("createTrade"), &self(), fullData);
            throw ExchangeProviderResponseCodeException(refused);
        }
        NewTradeAnswer made = letsexchange::readNewTransaction(response.body, request, isSendAll);
        made.logged.insert(QStringLiteral("statusCode"), response.statusCode);
        ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), fullData, made.logged);
        co_return made.trade;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("createTrade"), &self(), requestData);
    }
    throw TradeNotCreatedException(self());
}

QCoro::Task<Trade> LetsExchangeExchangeProvider::findTradeById(QString id) {
    const QUrl target =
        serviceUrl(m_endpoints.letsExchangeHost, QStringLiteral("/api/v1/transaction/") + pathSegment(id));
    const HttpHeaders sent = headers();
    const HttpResponse response = co_await m_http.get(target, sent);
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(
            QStringLiteral("LetsExchange fetch trade failed: ") +
            m_http.redact(QString::fromUtf8(response.body.left(512))));
    co_return letsexchange::readTransaction(response.body, id);
}

} // namespace qv
