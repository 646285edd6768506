#include "exchange/provider/xoswap_exchange_provider.h"

#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"

#include <QJsonDocument>

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::xoSwap();
}

QVariant orNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

XOSwapExchangeProvider::XOSwapExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& XOSwapExchangeProvider::description() const {
    return self();
}

HttpHeaders XOSwapExchangeProvider::headers() const {
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")},
                        {QStringLiteral("App-Name"), QStringLiteral("qova-labs")}};
    if (!m_endpoints.appVersion.isEmpty())
        headers.insert(QStringLiteral("App-Version"), m_endpoints.appVersion);
    return headers;
}

QUrl XOSwapExchangeProvider::url(const QString& path, const QList<std::pair<QString, QString>>& query) const {
    return serviceUrl(m_endpoints.xoSwapHost, path, query);
}

QCoro::Task<std::optional<QString>> XOSwapExchangeProvider::getAssets(CryptoCurrency::Ptr currency) {
    try {
        const CryptoCurrency& c = requiredCurrency(currency);
        if (!c.tag())
            co_return c.title();
        const std::optional<QString> network = xoswap::networkName(*c.tag());
        if (!network)
            co_return std::nullopt;
        const QUrl target = url(QStringLiteral("/v3/assets"), {{QStringLiteral("networks"), *network},
                                                               {QStringLiteral("query"), c.title()}});
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.get(target, sent);
        if (response.statusCode != 200)
            throw ExchangeProviderResponseException(QStringLiteral("Failed to fetch assets for ") +
                                                    c.title() + QStringLiteral(" on ") + *c.tag());
        co_return xoswap::assetIdFromSearch(response.body, c.title());
    } catch (...) {
        // A currency the service cannot name is simply not offered.
    }
    co_return std::nullopt;
}

QCoro::Task<QJsonArray> XOSwapExchangeProvider::getRatesForPair(CryptoCurrency::Ptr from,
                                                                CryptoCurrency::Ptr to) {
    try {
        const std::optional<QString> fromId = co_await getAssets(from);
        const std::optional<QString> toId = co_await getAssets(to);
        if (!fromId || !toId)
            co_return QJsonArray();
        const QUrl target = url(QStringLiteral("/v3/pairs/") + pathSegment(*fromId + u'_' + *toId) +
                                QStringLiteral("/rates"));
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.get(target, sent);
        if (response.statusCode != 200)
            co_return QJsonArray();
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        co_return document.isArray() ? document.array() : QJsonArray();
    } catch (...) {
    }
    co_return QJsonArray();
}

QCoro::Task<std::optional<Limits>> XOSwapExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                       CryptoCurrency::Ptr to, bool) {
    const QJsonArray list = co_await getRatesForPair(from, to);
    if (list.isEmpty())
        throw ExchangeProviderResponseException(QStringLiteral("XOSwap has no rates for ") +
                                                currencyTitle(from) + QStringLiteral(" to ") +
                                                currencyTitle(to));
    std::vector<xoswap::Rate> rates;
    try {
        rates = xoswap::ratesOf(list);
    } catch (const FormatException& e) {
        throw ExchangeProviderResponseException(e.message());
    }
    const auto [min, max] = xoswap::boundsOf(rates);
    co_return Limits{min, max};
}

QCoro::Task<double> XOSwapExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                      double amount, bool isFixedRateMode,
                                                      bool isReceiveAmount) {
    const QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                              {QStringLiteral("to"), currencyTitle(to)},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                              {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        const QJsonArray list = co_await getRatesForPair(from, to);
        if (list.isEmpty()) {
            ExchangeProviderLogger::logError(QStringLiteral("No rates found for ") + currencyTitle(from) +
                                                 QStringLiteral(" to ") + currencyTitle(to),
                                             QStringLiteral("fetchRate"), &self(), request);
            co_return 0.0;
        }
        const std::vector<xoswap::Rate> rates = xoswap::ratesOf(list);
        // In fixed-rate mode the amount is what the user receives.
        const double rate =
            isFixedRateMode ? xoswap::fixedRate(rates, amount) : xoswap::floatingRate(rates, amount);
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), request,
                                           {{QStringLiteral("result"), rate},
                                            {QStringLiteral("ratesCount"), int(rates.size())},
                                            {QStringLiteral("rates"), list.toVariantList()}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(describeError(std::current_exception()), QStringLiteral("fetchRate"),
                                         &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> XOSwapExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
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
        const std::optional<QString> fromId = co_await getAssets(request.fromCurrency);
        const std::optional<QString> toId = co_await getAssets(request.toCurrency);
        if (!fromId || !toId) {
            QVariantMap data = requestData;
            data.insert(QStringLiteral("curFrom"), orNull(fromId));
            data.insert(QStringLiteral("curTo"), orNull(toId));
            const QString missing = QStringLiteral("No asset id for ") +
                                    currencyTitle(fromId ? request.toCurrency : request.fromCurrency);
            ExchangeProviderLogger::logError(missing, QStringLiteral("createTrade"), &self(), data);
            throw ExchangeProviderResponseException(missing);
        }
        OrderedJson members{{QStringLiteral("fromAmount"), request.fromAmount},
                            {QStringLiteral("fromAddress"), request.refundAddress},
                            {QStringLiteral("toAmount"), request.toAmount},
                            {QStringLiteral("toAddress"), request.toAddress}};
        if (!request.toAddressExtraId.isEmpty())
            members.emplace_back(QStringLiteral("toAddressTag"), request.toAddressExtraId);
        members.emplace_back(QStringLiteral("pairId"), *fromId + u'_' + *toId);
        const QByteArray body = orderedJsonText(members);
        const QUrl target = url(QStringLiteral("/v3/orders"));
        QVariantMap fullData = requestData;
        fullData.insert(QStringLiteral("payload"), orderedJsonMap(members));
        fullData.insert(QStringLiteral("url"), target.toString());

        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.post(target, body, sent);
        if (response.statusCode != 201) {
            const QJsonObject refusal = QJsonDocument::fromJson(response.body).object();
            const QJsonValue error = refusal.value(QStringLiteral("error"));
            const QJsonValue message = refusal.value(QStringLiteral("message"));
            const QString text = (error.isString() ? error.toString() : QStringLiteral("Unknown error")) +
                                 u'\n' + (message.isString() ? message.toString() : QString());
            ExchangeProviderLogger::logError(text, QStringLiteral("createTrade"), &self(), fullData);
            throw ExchangeProviderResponseCodeException(text);
        }
        const xoswap::Order order = xoswap::orderOf(response.body);
        Trade trade;
        trade.id = order.id;
        trade.from = request.fromCurrency;
        trade.to = request.toCurrency;
        trade.setProvider(self());
        trade.amount = order.amount;
        trade.receiveAmount = order.toAmount;
        trade.inputAddress = order.payInAddress;
        trade.extraId = order.payInAddressTag;
        trade.payoutAddress = order.toAddress;
        trade.refundAddress = order.fromAddress;
        trade.setState(TradeState::deserialize(order.status));
        trade.createdAt = order.createdAt;
        trade.isSendAll = isSendAll;
        trade.toAddressExtraId = request.toAddressExtraId;
        ExchangeProviderLogger::logSuccess(
            QStringLiteral("createTrade"), self(), fullData,
            {{QStringLiteral("orderId"), order.id},
             {QStringLiteral("depositAddress"), order.payInAddress},
             {QStringLiteral("payoutAddress"), orNull(order.toAddress)},
             {QStringLiteral("refundAddress"), orNull(order.fromAddress)},
             {QStringLiteral("depositAmount"), order.amount},
             {QStringLiteral("receiveAmount"), order.toAmount},
             {QStringLiteral("status"), order.status},
             {QStringLiteral("createdAt"), order.createdAt ? QVariant(*order.createdAt) : QVariant()},
             {QStringLiteral("extraId"), orNull(order.payInAddressTag)},
             {QStringLiteral("statusCode"), response.statusCode},
             {QStringLiteral("responseJSON"),
              QJsonDocument::fromJson(response.body).object().toVariantMap()}});
        co_return trade;
    } catch (...) {
        ExchangeProviderLogger::logError(describeError(std::current_exception()),
                                         QStringLiteral("createTrade"), &self(), requestData);
    }
    throw TradeNotCreatedException(self());
}

QCoro::Task<Trade> XOSwapExchangeProvider::findTradeById(QString id) {
    try {
        const QUrl target = url(QStringLiteral("/v3/orders/") + pathSegment(id));
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.get(target, sent);
        if (response.statusCode != 200)
            throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
        const xoswap::Order order = xoswap::orderOf(response.body);
        const auto [from, to] = xoswap::currenciesOfPair(order.pairId);
        Trade trade;
        trade.id = order.id;
        trade.from = from;
        trade.to = to;
        trade.setProvider(self());
        trade.amount = order.amount;
        trade.receiveAmount = order.toAmount;
        trade.inputAddress = order.payInAddress;
        trade.payoutAddress = order.toAddress;
        trade.refundAddress = order.fromAddress;
        trade.setState(TradeState::deserialize(order.status));
        trade.createdAt = order.createdAt;
        trade.extraId = order.payInAddressTag;
        co_return trade;
    } catch (...) {
        // Every failure reads alike to the callers, which keep the stored trade.
    }
    throw TradeNotCreatedException(self());
}

} // namespace qv
