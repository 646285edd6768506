#include "exchange/provider/stealthex_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/stealthex_answers.h"

#include <QJsonDocument>

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::stealthEx();
}

bool isTableCurrency(const CryptoCurrency& currency, int raw) {
    return CryptoCurrency::safeDeserialize(raw).get() == &currency;
}

QString estimationOf(bool isFixedRateMode) {
    return isFixedRateMode ? QStringLiteral("reversed") : QStringLiteral("direct");
}

QString rateOf(bool isFixedRateMode) {
    return isFixedRateMode ? QStringLiteral("fixed") : QStringLiteral("floating");
}

QString withoutCashPrefix(const QString& address) {
    const QString prefix = QStringLiteral("bitcoincash:");
    return address.startsWith(prefix) ? address.mid(prefix.size()) : address;
}

} // namespace

StealthExExchangeProvider::StealthExExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({m_endpoints.stealthExApiKey}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& StealthExExchangeProvider::description() const {
    return self();
}

QString StealthExExchangeProvider::symbolOf(const CryptoCurrency& currency) {
    if (isTableCurrency(currency, currency_raw::usdcepoly))
        return QStringLiteral("usdce");
    return currency.title().toLower();
}

QString StealthExExchangeProvider::networkOf(const CryptoCurrency& currency) {
    if (isTableCurrency(currency, currency_raw::arb))
        return QStringLiteral("arbitrum");
    const std::optional<QString>& tag = currency.tag();
    if (tag == QStringLiteral("ARB"))
        return QStringLiteral("arbitrum");
    if (!tag)
        return QStringLiteral("mainnet");
    if (isTableCurrency(currency, currency_raw::maticpoly))
        return QStringLiteral("mainnet");
    if (tag == QStringLiteral("POLY"))
        return QStringLiteral("matic");
    return tag->toLower();
}

QByteArray StealthExExchangeProvider::route(const CryptoCurrency& from, const CryptoCurrency& to) const {
    const auto asset = [](const CryptoCurrency& c) {
        return orderedJsonText(
            {{QStringLiteral("symbol"), symbolOf(c)}, {QStringLiteral("network"), networkOf(c)}});
    };
    return orderedJsonRaw({{QStringLiteral("from"), asset(from)}, {QStringLiteral("to"), asset(to)}});
}

QJsonValue StealthExExchangeProvider::additionalFeePercent() const {
    const std::optional<double> fee = realFromText(m_endpoints.stealthExAdditionalFeePercent);
    return fee ? QJsonValue(*fee) : QJsonValue();
}

HttpHeaders StealthExExchangeProvider::headers() const {
    return {{QStringLiteral("Authorization"), m_endpoints.stealthExApiKey},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QUrl StealthExExchangeProvider::url(const QString& path) const {
    return serviceUrl(m_endpoints.stealthExHost, path);
}

QCoro::Task<QVariantMap> StealthExExchangeProvider::getEstimatedExchangeAmount(CryptoCurrency::Ptr from,
                                                                               bool isFixedRateMode,
                                                                               CryptoCurrency::Ptr to,
                                                                               double amount) {
    try {
        const QByteArray body =
            orderedJsonRaw({{QStringLiteral("route"), route(requiredCurrency(from), requiredCurrency(to))},
                            {QStringLiteral("estimation"), jsonText(estimationOf(isFixedRateMode))},
                            {QStringLiteral("rate"), jsonText(rateOf(isFixedRateMode))},
                            {QStringLiteral("amount"), jsonText(amount)},
                            {QStringLiteral("additional_fee_percent"), jsonText(additionalFeePercent())}});
        const QUrl target = url(QStringLiteral("/v4/rates/estimated-amount"));
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.post(target, body, sent);
        if (response.statusCode != 200)
            co_return QVariantMap();
        co_return stealthex::readEstimate(response.body);
    } catch (...) {
    }
    co_return QVariantMap();
}

QCoro::Task<std::optional<Limits>> StealthExExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                          CryptoCurrency::Ptr to,
                                                                          bool isFixedRateMode) {
    try {
        const QByteArray body = orderedJsonRaw(
            {{QStringLiteral("route"), isFixedRateMode ? route(requiredCurrency(to), requiredCurrency(from))
                                                       : route(requiredCurrency(from), requiredCurrency(to))},
             {QStringLiteral("estimation"), jsonText(estimationOf(isFixedRateMode))},
             {QStringLiteral("rate"), jsonText(rateOf(isFixedRateMode))},
             {QStringLiteral("additional_fee_percent"), jsonText(additionalFeePercent())}});
        const QUrl target = url(QStringLiteral("/v4/rates/range"));
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.post(target, body, sent);
        if (response.statusCode != 200)
            throw ExchangeProviderResponseException(QStringLiteral("StealthEx fetch limits failed: ") +
                                                    QString::fromUtf8(response.body.left(512)));
        co_return stealthex::readRange(response.body);
    } catch (...) {
    }
    throw ExchangeProviderResponseException(QStringLiteral("StealthEx failed to fetch limits"));
}

QCoro::Task<double> StealthExExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                         double amount, bool isFixedRateMode,
                                                         bool isReceiveAmount) {
    const QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                              {QStringLiteral("to"), currencyTitle(to)},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                              {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        const QVariantMap estimate = co_await getEstimatedExchangeAmount(from, isFixedRateMode, to, amount);
        const QVariant value = estimate.value(QStringLiteral("estimated_amount"));
        const double estimated = value.isNull() ? 0.0 : value.toDouble();
        if (estimated <= 0) {
            ExchangeProviderLogger::logError(QStringLiteral("Invalid estimated amount: ") +
                                                 amountText(estimated),
                                             QStringLiteral("fetchRate"), &self(), request);
            co_return 0.0;
        }
        // In fixed-rate mode the amount is what the user receives and the estimate the deposit.
        const double rate = isFixedRateMode ? amount / estimated : estimated / amount;
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), request,
                                           {{QStringLiteral("estimatedAmount"), estimated},
                                            {QStringLiteral("rate"), rate},
                                            {QStringLiteral("response"), estimate}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("fetchRate"), &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> StealthExExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                          bool isSendAll) {
    const QVariantMap requestData{{QStringLiteral("from"), currencyTitle(request.fromCurrency)},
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
        const std::optional<double> amount =
            realFromText(isFixedRateMode ? request.toAmount : request.fromAmount);
        if (!amount)
            throw ExchangeProviderResponseException(QStringLiteral("The amount is not a number"));
        QString rateId;
        std::optional<QDateTime> validUntil;
        if (isFixedRateMode) {
            const QVariantMap estimate =
                co_await getEstimatedExchangeAmount(request.fromCurrency, true, request.toCurrency, *amount);
            rateId = estimate.value(QStringLiteral("rate_id")).toString();
            if (rateId.isEmpty())
                throw ExchangeProviderResponseException(QStringLiteral("No fixed rate was quoted"));
            validUntil = isoDateTime(estimate.value(QStringLiteral("valid_until")).toString());
        }
        std::vector<std::pair<QString, QByteArray>> members = {
            {QStringLiteral("route"), route(from, to)},
            {QStringLiteral("estimation"), jsonText(estimationOf(isFixedRateMode))},
            {QStringLiteral("rate"), jsonText(rateOf(isFixedRateMode))}};
        if (isFixedRateMode)
            members.emplace_back(QStringLiteral("rate_id"), jsonText(rateId));
        members.emplace_back(QStringLiteral("amount"), jsonText(*amount));
        members.emplace_back(QStringLiteral("address"), jsonText(withoutCashPrefix(request.toAddress)));
        if (!request.toAddressExtraId.isEmpty())
            members.emplace_back(QStringLiteral("extra_id"), jsonText(request.toAddressExtraId));
        members.emplace_back(QStringLiteral("refund_address"),
                             jsonText(withoutCashPrefix(request.refundAddress)));
        members.emplace_back(QStringLiteral("additional_fee_percent"), jsonText(additionalFeePercent()));
        const QByteArray body = orderedJsonRaw(members);
        QVariantMap fullData = requestData;
        fullData.insert(QStringLiteral("body"), QJsonDocument::fromJson(body).object().toVariantMap());
        fullData.insert(QStringLiteral("rateId"), rateId);

        const QUrl target = url(QStringLiteral("/v4/exchanges"));
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.post(target, body, sent);
        if (response.statusCode != 201) {
            const QString refused = QStringLiteral("StealthEx create trade failed: ") +
                                    m_http.redact(QString::fromUtf8(response.body.left(512)));
            ExchangeProviderLogger::logError(refused, QStringLiteral("createTrade"), &self(), fullData);
            throw ExchangeProviderResponseCodeException(refused);
        }
        NewTradeAnswer made =
            stealthex::readNewExchange(response.body, request, isFixedRateMode, validUntil, isSendAll);
        made.logged.insert(QStringLiteral("statusCode"), response.statusCode);
        ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), fullData, made.logged);
        co_return made.trade;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("createTrade"), &self(), requestData);
    }
    throw TradeNotCreatedException(self());
}

QCoro::Task<Trade> StealthExExchangeProvider::findTradeById(QString id) {
    const QUrl target = url(QStringLiteral("/v4/exchanges/") + pathSegment(id));
    const HttpHeaders sent = headers();
    const HttpResponse response = co_await m_http.get(target, sent);
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(
            QStringLiteral("StealthEx fetch trade failed: ") +
            m_http.redact(QString::fromUtf8(response.body.left(512))));
    co_return stealthex::readExchange(response.body);
}

} // namespace qv
