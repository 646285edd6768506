#include "exchange/provider/stealthex_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"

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

QJsonObject objectMember(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        throw ExchangeProviderResponseException(QStringLiteral("\"%1\" is not an object").arg(key));
    return value.toObject();
}

QString amountTextOf(const QJsonObject& side) {
    const std::optional<double> amount = tolerantNumber(side.value(QStringLiteral("amount")));
    if (!amount)
        throw ExchangeProviderResponseException(QStringLiteral("\"amount\" is not a number"));
    return amountText(*amount);
}

// The request's own currency when it is a tagged one of that symbol, else the system's currency of it.
CryptoCurrency::Ptr tradeCurrency(const CryptoCurrency::Ptr& asked, const QString& symbol) {
    if (asked && asked->tag() && asked->title().toLower() == symbol)
        return asked;
    try {
        return CryptoCurrency::fromString(symbol);
    } catch (const DeserializeException&) {
        throw CurrencyParseException(QStringLiteral("Unknown symbol ") + symbol);
    }
}

CryptoCurrency::Ptr statusCurrency(const QJsonObject& side) {
    const QString network = requiredText(side, QStringLiteral("network"));
    return CryptoCurrency::safeParseCurrencyFromString(
        requiredText(side, QStringLiteral("symbol")),
        network == QLatin1String("mainnet") ? std::nullopt : std::optional<QString>(network));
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
        const QJsonObject answer = answerObject(response.body);
        QVariantMap result;
        // Only a real with a fraction, or null, is an estimate; a whole number is refused.
        const QJsonValue estimated = answer.value(QStringLiteral("estimated_amount"));
        if (estimated.isDouble()) {
            const std::optional<QByteArray> token =
                topLevelNumberToken(response.body, QStringLiteral("estimated_amount"));
            if (!token || !(token->contains('.') || token->contains('e') || token->contains('E')))
                co_return QVariantMap();
            result.insert(QStringLiteral("estimated_amount"), estimated.toDouble());
        } else if (estimated.isNull()) {
            result.insert(QStringLiteral("estimated_amount"), QVariant());
        } else {
            co_return QVariantMap();
        }
        const QJsonValue rate = answer.value(QStringLiteral("rate"));
        if (rate.isObject()) {
            const QJsonObject r = rate.toObject();
            const std::optional<QString> validUntil = optionalText(r, QStringLiteral("valid_until"));
            const std::optional<QString> id = optionalText(r, QStringLiteral("id"));
            result.insert(QStringLiteral("valid_until"), validUntil ? QVariant(*validUntil) : QVariant());
            result.insert(QStringLiteral("rate_id"), id ? QVariant(*id) : QVariant());
        }
        co_return result;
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
        const QJsonObject answer = answerObject(response.body);
        co_return Limits{tolerantNumber(answer.value(QStringLiteral("min_amount"))),
                         tolerantNumber(answer.value(QStringLiteral("max_amount")))};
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
        const QJsonObject answer = answerObject(response.body);
        const QJsonObject deposit = objectMember(answer, QStringLiteral("deposit"));
        const QJsonObject withdrawal = objectMember(answer, QStringLiteral("withdrawal"));
        Trade trade;
        trade.id = requiredText(answer, QStringLiteral("id"));
        trade.from = tradeCurrency(request.fromCurrency, requiredText(deposit, QStringLiteral("symbol")));
        trade.to = tradeCurrency(request.toCurrency, requiredText(withdrawal, QStringLiteral("symbol")));
        trade.setProvider(self());
        trade.amount = amountTextOf(deposit);
        trade.receiveAmount = amountTextOf(withdrawal);
        trade.inputAddress = requiredText(deposit, QStringLiteral("address"));
        trade.extraId = optionalText(deposit, QStringLiteral("extra_id"));
        trade.payoutAddress = requiredText(withdrawal, QStringLiteral("address"));
        trade.refundAddress = optionalText(answer, QStringLiteral("refund_address"));
        trade.setState(TradeState::deserialize(requiredText(answer, QStringLiteral("status"))));
        trade.createdAt = isoDateTime(requiredText(answer, QStringLiteral("created_at")));
        // A floating rate holds for five minutes; a fixed one until its quote ends.
        trade.expiredAt = isFixedRateMode ? validUntil : QDateTime::currentDateTime().addSecs(5 * 60);
        trade.isSendAll = isSendAll;
        trade.toAddressExtraId = request.toAddressExtraId;
        const auto orNull = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
        ExchangeProviderLogger::logSuccess(
            QStringLiteral("createTrade"), self(), fullData,
            {{QStringLiteral("id"), trade.id},
             {QStringLiteral("from"), deposit.value(QStringLiteral("symbol")).toString()},
             {QStringLiteral("to"), withdrawal.value(QStringLiteral("symbol")).toString()},
             {QStringLiteral("depositAddress"), *trade.inputAddress},
             {QStringLiteral("payoutAddress"), *trade.payoutAddress},
             {QStringLiteral("refundAddress"), orNull(trade.refundAddress)},
             {QStringLiteral("depositAmount"), trade.amount},
             {QStringLiteral("receiveAmount"), *trade.receiveAmount},
             {QStringLiteral("status"), trade.stateRaw},
             {QStringLiteral("createdAt"), answer.value(QStringLiteral("created_at")).toString()},
             {QStringLiteral("extraId"), orNull(trade.extraId)},
             {QStringLiteral("statusCode"), response.statusCode},
             {QStringLiteral("responseJSON"), answer.toVariantMap()}});
        co_return trade;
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
    const QJsonObject answer = answerObject(response.body);
    const QJsonObject deposit = objectMember(answer, QStringLiteral("deposit"));
    const QJsonObject withdrawal = objectMember(answer, QStringLiteral("withdrawal"));
    Trade trade;
    trade.id = requiredText(answer, QStringLiteral("id"));
    trade.from = statusCurrency(deposit);
    trade.to = statusCurrency(withdrawal);
    trade.setProvider(self());
    trade.amount = amountTextOf(deposit);
    trade.receiveAmount = amountTextOf(withdrawal);
    trade.inputAddress = requiredText(deposit, QStringLiteral("address"));
    trade.payoutAddress = requiredText(withdrawal, QStringLiteral("address"));
    trade.refundAddress = optionalText(answer, QStringLiteral("refund_address"));
    const QString status = requiredText(answer, QStringLiteral("status"));
    trade.setState(TradeState::deserialize(status));
    trade.isRefund = status == QLatin1String("refunded");
    const QString created = requiredText(answer, QStringLiteral("created_at"));
    trade.createdAt = isoDateTime(created);
    if (!trade.createdAt)
        throw ExchangeProviderResponseException(QStringLiteral("\"created_at\" is no date"));
    trade.extraId = optionalText(deposit, QStringLiteral("extra_id"));
    co_return trade;
}

} // namespace qv
