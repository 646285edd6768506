#include "exchange/provider/trocador_exchange_provider.h"

#include "core_services/network_errors.h"
#include "core_services/qova_tor_instance.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/trocador_answers.h"

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::trocador();
}

// The answer readers' refusals as the clients' answer error, the message kept.
template <typename Read> auto answered(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const ExchangeProviderResponseException&) {
        throw;
    } catch (const ServerResponseException& e) {
        throw ExchangeProviderResponseException(e.message());
    }
}

QString payment(bool isFixedRateMode) {
    return isFixedRateMode ? QStringLiteral("True") : QStringLiteral("False");
}

QVariantMap paramsOf(const TrocadorExchangeProvider::Query& query) {
    QVariantMap params;
    for (const auto& [key, value] : query)
        params.insert(key, value);
    return params;
}

} // namespace

TrocadorExchangeProvider::TrocadorExchangeProvider(bool useTorOnly, ProviderStates providerStates,
                                                   ExchangeEndpoints endpoints)
    : m_useTorOnly(useTorOnly), m_providerStates(std::move(providerStates)),
      m_endpoints(std::move(endpoints)), m_http({m_endpoints.trocadorApiKey}, m_endpoints.requestTimeout) {}

TrocadorExchangeProvider::ProviderStates
TrocadorExchangeProvider::switchesOf(std::shared_ptr<const SettingsStore> settings) {
    if (!settings)
        return nullptr;
    const auto* switches = &settings->trocadorProviderStates;
    return ProviderStates(std::move(settings), switches);
}

const ExchangeProviderDescription& TrocadorExchangeProvider::description() const {
    return self();
}

HttpHeaders TrocadorExchangeProvider::headers() const {
    return {{QStringLiteral("API-Key"), m_endpoints.trocadorApiKey},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QUrl TrocadorExchangeProvider::_getUri(const QString& path, const Query& query) const {
    const bool onion = m_useTorOnly || torStarted();
    return serviceUrl(onion ? m_endpoints.trocadorOnionHost : m_endpoints.trocadorHost, path, query);
}

QCoro::Task<HttpResponse> TrocadorExchangeProvider::send(QString path, Query query,
                                                         HttpHeaders headers) const {
    // Going to the clear-net host, or looking the onion name up without Tor, would leave "Tor only".
    if (m_useTorOnly && !torStarted())
        throw NetworkException(
            QStringLiteral("Tor is not running; the exchange is reached through Tor only"));
    // The proxy wrapper picks the onion host exactly while it sends through Tor, with the same decision
    // for the connection and the host: one request, never a probe.
    const QUrl clearnet = serviceUrl(m_endpoints.trocadorHost, path, query);
    const QUrl onion = serviceUrl(m_endpoints.trocadorOnionHost, path, query);
    co_return co_await m_http.get(clearnet, headers, onion);
}

QCoro::Task<QList<TrocadorPartner>> TrocadorExchangeProvider::fetchProviders() {
    // Named first: a braced list inside an awaited call does not compile with this compiler.
    const Query query{{QStringLiteral("api_key"), m_endpoints.trocadorApiKey}};
    const HttpHeaders sent{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const HttpResponse response = co_await send(QStringLiteral("/exchanges"), query, sent);
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    const QList<TrocadorPartners> partners = answered([&] { return trocadorPartnerList(response.body); });
    QList<TrocadorPartner> list;
    for (const TrocadorPartners& partner : partners)
        list << TrocadorPartner{partner.name, partner.rating};
    co_return list;
}

QCoro::Task<std::optional<Limits>> TrocadorExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                         CryptoCurrency::Ptr, bool) {
    const CryptoCurrency& currency = requiredCurrency(from);
    const Query query{{QStringLiteral("ticker"), trocadorTicker(currency)},
                      {QStringLiteral("name"), currency.name()}};
    const HttpResponse response = co_await send(QStringLiteral("/coin"), query, headers());
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    const std::optional<TrocadorCoinLimits> limits =
        answered([&] { return trocadorCoinLimits(response.body); });
    if (!limits)
        co_return std::nullopt;
    co_return Limits{limits->min, limits->max};
}

QCoro::Task<double> TrocadorExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                        double amount, bool isFixedRateMode,
                                                        bool isReceiveAmount) {
    const QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                              {QStringLiteral("to"), currencyTitle(to)},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                              {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    if (amount == 0)
        co_return 0.0;
    try {
        const CryptoCurrency& f = requiredCurrency(from);
        const CryptoCurrency& t = requiredCurrency(to);
        const Query query{{QStringLiteral("ticker_from"), trocadorTicker(f)},
                          {QStringLiteral("ticker_to"), trocadorTicker(t)},
                          {QStringLiteral("network_from"), trocadorNetwork(f)},
                          {QStringLiteral("network_to"), trocadorNetwork(t)},
                          {isFixedRateMode ? QStringLiteral("amount_to") : QStringLiteral("amount_from"),
                           amountText(amount)},
                          {QStringLiteral("payment"), payment(isFixedRateMode)},
                          {QStringLiteral("min_kycrating"), QStringLiteral("C")},
                          {QStringLiteral("markup"), QString()}};
        const QString path = QStringLiteral("/new_rate");
        const QString url = _getUri(path, query).toString();
        const HttpResponse response = co_await send(path, query, headers());
        const TrocadorRateAnswer answer = answered([&] { return trocadorRateAnswer(response.body); });
        if (answer.amountFrom <= 0 || answer.amountTo <= 0 || !answer.hasQuotes)
            co_return 0.0;

        QStringList enabled;
        for (const QString& partner : answer.providers)
            if (!m_providerStates || m_providerStates->get(partner) != false)
                enabled << partner;
        m_rateProviders = enabled;
        if (enabled.isEmpty()) {
            const QString none = QStringLiteral("No enabled providers found for the selected trade.");
            QVariantMap data = request;
            data.insert(QStringLiteral("params"), paramsOf(query));
            data.insert(QStringLiteral("url"), url);
            ExchangeProviderLogger::logError(none, QStringLiteral("fetchRate"), &self(), data);
            throw ExchangeProviderResponseException(none);
        }
        if (!answer.tradeId.isEmpty())
            m_rateId = answer.tradeId;

        const double rate = isReceiveAmount ? amount / answer.amountFrom : answer.amountTo / amount;
        QVariantMap data = request;
        data.insert(QStringLiteral("params"), paramsOf(query));
        data.insert(QStringLiteral("url"), url);
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), data,
                                           {{QStringLiteral("fromAmount"), answer.amountFrom},
                                            {QStringLiteral("toAmount"), answer.amountTo},
                                            {QStringLiteral("rate"), rate},
                                            {QStringLiteral("rateId"), answer.tradeId},
                                            {QStringLiteral("provider"), enabled.first()},
                                            {QStringLiteral("statusCode"), response.statusCode},
                                            {QStringLiteral("responseJSON"), answer.json.toVariantMap()}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("fetchRate"), &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> TrocadorExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                         bool isSendAll) {
    QVariantMap requestData{{QStringLiteral("from"), currencyTitle(request.fromCurrency)},
                            {QStringLiteral("to"), currencyTitle(request.toCurrency)},
                            {QStringLiteral("fromAmount"), request.fromAmount},
                            {QStringLiteral("toAmount"), request.toAmount},
                            {QStringLiteral("toAddress"), request.toAddress},
                            {QStringLiteral("refundAddress"), request.refundAddress},
                            {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                            {QStringLiteral("isSendAll"), isSendAll}};
    const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
    const CryptoCurrency& to = requiredCurrency(request.toCurrency);
    Query query{{QStringLiteral("ticker_from"), trocadorTicker(from)},
                {QStringLiteral("ticker_to"), trocadorTicker(to)},
                {QStringLiteral("network_from"), trocadorNetwork(from)},
                {QStringLiteral("network_to"), trocadorNetwork(to)},
                {QStringLiteral("payment"), payment(isFixedRateMode)},
                {QStringLiteral("min_kycrating"), QStringLiteral("C")},
                {QStringLiteral("markup"), QString()}};
    if (isFixedRateMode)
        query.append({QStringLiteral("amount_to"), request.toAmount});
    else
        query.append({QStringLiteral("amount_from"), request.fromAmount});
    query.append({QStringLiteral("address"), request.toAddress});
    if (!request.toAddressExtraId.isEmpty())
        query.append({QStringLiteral("address_memo"), request.toAddressExtraId});
    query.append({QStringLiteral("refund"), request.refundAddress});
    query.append({QStringLiteral("refund_memo"), QStringLiteral("0")});
    if (isFixedRateMode) {
        // A fresh fixed quote, so that the trade holds the rate id and partner the service quoted last.
        const double amount = realFromText(request.toAmount).value_or(0.0);
        co_await fetchRate(request.fromCurrency, request.toCurrency, amount, true, true);
        query.append({QStringLiteral("id"), m_rateId});
    }

    const QString partner = m_rateProviders.value(0);
    if (partner.isEmpty()) {
        const QString none = QStringLiteral("No available provider is enabled");
        requestData.insert(QStringLiteral("params"), paramsOf(query));
        ExchangeProviderLogger::logError(none, QStringLiteral("createTrade"), &self(), requestData);
        throw ExchangeProviderResponseException(none);
    }
    query.append({QStringLiteral("provider"), partner});
    requestData.insert(QStringLiteral("params"), paramsOf(query));

    const QString path = QStringLiteral("/new_trade");
    requestData.insert(QStringLiteral("url"), _getUri(path, query).toString());
    const HttpResponse response = co_await send(path, query, headers());
    if (response.statusCode == 400) {
        const QString refusal = m_http.redact(answered([&] { return trocadorTradeRefusal(response.body); }));
        ExchangeProviderLogger::logError(refusal, QStringLiteral("createTrade"), &self(), requestData);
        throw ExchangeProviderResponseException(refusal);
    }
    if (response.statusCode != 200) {
        const QString unexpected = unexpectedHttpStatus(response.statusCode);
        ExchangeProviderLogger::logError(unexpected, QStringLiteral("createTrade"), &self(), requestData);
        throw ExchangeProviderResponseCodeException(unexpected);
    }
    const TrocadorNewTrade answer = answered([&] { return trocadorNewTrade(response.body); });

    Trade trade;
    trade.id = answer.tradeId;
    trade.from = request.fromCurrency;
    trade.to = request.toCurrency;
    trade.setProvider(self());
    trade.inputAddress = answer.addressProvider;
    trade.extraId = answer.addressProviderMemo;
    trade.payoutAddress = answer.addressUser;
    trade.refundAddress = answer.refundAddress;
    trade.setState(TradeState::deserialize(answer.status));
    trade.password = answer.password;
    trade.providerId = answer.idProvider;
    trade.providerName = answer.provider;
    trade.createdAt = isoDateTime(answer.date);
    trade.amount = answer.amountFrom.isEmpty() ? request.fromAmount : answer.amountFrom;
    trade.receiveAmount = answer.amountTo.isEmpty() ? request.toAmount : answer.amountTo;
    trade.isSendAll = isSendAll;
    trade.toAddressExtraId = request.toAddressExtraId;
    ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), requestData,
                                       {{QStringLiteral("id"), answer.tradeId},
                                        {QStringLiteral("inputAddress"), answer.addressProvider},
                                        {QStringLiteral("refundAddress"), answer.refundAddress},
                                        {QStringLiteral("status"), answer.status},
                                        {QStringLiteral("payoutAddress"), answer.addressUser},
                                        {QStringLiteral("date"), answer.date},
                                        {QStringLiteral("providerId"), answer.idProvider},
                                        {QStringLiteral("providerName"), answer.provider},
                                        {QStringLiteral("amount"), trade.amount},
                                        {QStringLiteral("receiveAmount"), *trade.receiveAmount},
                                        {QStringLiteral("addressProviderMemo"), answer.addressProviderMemo},
                                        {QStringLiteral("statusCode"), response.statusCode},
                                        {QStringLiteral("responseJSON"), answer.json.toVariantMap()}});
    co_return trade;
}

QCoro::Task<Trade> TrocadorExchangeProvider::findTradeById(QString id) {
    const Query query{{QStringLiteral("id"), id}};
    const HttpResponse response = co_await send(QStringLiteral("/trade"), query, headers());
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    const TrocadorTradeStatus answer = answered([&] { return trocadorTradeStatus(response.body); });
    Trade trade;
    trade.id = answer.tradeId;
    trade.from = answer.from;
    trade.to = answer.to;
    trade.setProvider(self());
    trade.payoutAddress = answer.addressUser;
    trade.refundAddress = answer.refundAddress;
    trade.inputAddress = answer.addressProvider;
    trade.amount = answer.amountFrom;
    trade.password = answer.password;
    trade.providerId = answer.idProvider;
    trade.providerName = answer.provider;
    trade.extraId = answer.extraId;
    if (answer.date) {
        const QDateTime created = QDateTime::fromString(*answer.date, Qt::ISODateWithMs);
        if (created.isValid())
            trade.createdAt = created;
    }
    trade.setState(TradeState::deserialize(answer.status));
    co_return trade;
}

} // namespace qv
