#include "exchange/provider/chainflip_exchange_provider.h"

#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::chainflip();
}

// The fee (basis points) offered for crediting the deposit before it is final, and how many blocks the
// broker keeps retrying at the minimum price before it refunds.
const QString kBoostFee = QStringLiteral("6");
const QString kRetryDurationInBlocks = QStringLiteral("150");

} // namespace

ChainflipExchangeProvider::ChainflipExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({m_endpoints.chainflipApiKey}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& ChainflipExchangeProvider::description() const {
    return self();
}

QUrl ChainflipExchangeProvider::url(const QString& path, const Query& query) const {
    return serviceUrl(m_endpoints.chainflipHost, path, query);
}

QVariantMap ChainflipExchangeProvider::logged(const Query& query) const {
    QVariantMap map;
    for (const auto& [key, value] : query)
        map.insert(key, m_http.redact(value));
    return map;
}

ChainflipExchangeProvider::Query ChainflipExchangeProvider::quoteQuery(const CryptoCurrency& from,
                                                                       const CryptoCurrency& to,
                                                                       const QString& nativeAmount) const {
    return {{QStringLiteral("apiKey"), m_endpoints.chainflipApiKey},
            {QStringLiteral("sourceAsset"), chainflip::normalizeCurrency(from)},
            {QStringLiteral("destinationAsset"), chainflip::normalizeCurrency(to)},
            {QStringLiteral("amount"), nativeAmount},
            {QStringLiteral("commissionBps"), m_endpoints.chainflipCommissionBps}};
}

QCoro::Task<QByteArray> ChainflipExchangeProvider::getRequest(QString path, Query query) {
    const QUrl target = url(path, query);
    const HttpResponse response = co_await m_http.get(target);
    if (!chainflip::answerCounts(response.statusCode, response.body))
        throw ExchangeProviderResponseException(m_http.redact(
            chainflip::unexpectedResponse(response.statusCode, target.toString(), response.body)));
    co_return response.body;
}

QCoro::Task<chainflip::Quote> ChainflipExchangeProvider::getSwapQuote(Query query) {
    const QUrl target = url(QStringLiteral("/quotes-native"), query);
    const HttpResponse response = co_await m_http.get(target);
    if (!chainflip::answerCounts(response.statusCode, response.body))
        throw ExchangeProviderResponseCodeException(m_http.redact(
            chainflip::unexpectedResponse(response.statusCode, target.toString(), response.body)));
    co_return chainflip::bestQuote(response.body);
}

QCoro::Task<std::optional<QByteArray>> ChainflipExchangeProvider::getStatus(Query query) {
    const QUrl target = url(QStringLiteral("/status-by-deposit-channel"), query);
    const HttpResponse response = co_await m_http.get(target);
    if (response.statusCode == 404)
        co_return std::nullopt;
    if (!chainflip::answerCounts(response.statusCode, response.body))
        throw ExchangeProviderResponseCodeException(m_http.redact(
            chainflip::unexpectedResponse(response.statusCode, target.toString(), response.body)));
    co_return response.body;
}

QCoro::Task<std::optional<Limits>> ChainflipExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                          CryptoCurrency::Ptr to, bool) {
    std::exception_ptr passed;
    try {
        if (!chainflip::isSupported(from) || !chainflip::isSupported(to))
            throw RateNotFoundException(from, to, self());
        const QByteArray assets = co_await getRequest(QStringLiteral("/assets"), {});
        const QString minimum = chainflip::minimalAmountNative(assets, chainflip::normalizeCurrency(*from));
        const double min = chainflip::amountFromNative(minimum, *from);
        if (min == 0)
            throw RateNotFoundException(from, to, self());
        co_return Limits{min, std::nullopt};
    } catch (const ExchangeProviderResponseException&) {
        passed = std::current_exception();
    } catch (...) {
    }
    if (passed)
        std::rethrow_exception(passed);
    throw ExchangeProviderResponseException(QStringLiteral("Chainflip failed to fetch limits"));
}

QCoro::Task<double> ChainflipExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                         double amount, bool isFixedRateMode,
                                                         bool isReceiveAmount) {
    if (amount == 0 || !chainflip::isSupported(from) || !chainflip::isSupported(to))
        co_return 0.0;
    QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                        {QStringLiteral("to"), currencyTitle(to)},
                        {QStringLiteral("amount"), amount},
                        {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                        {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        const Query query =
            quoteQuery(*from, *to, chainflip::amountToNative(*from, chainflip::plainDecimal(amount)));
        const chainflip::Quote quote = co_await getSwapQuote(query);
        const double expected =
            chainflip::amountFromNative(quote.egressAmountNative.value_or(QStringLiteral("0")), *to);
        const double rate = expected / amount;
        request.insert(QStringLiteral("quoteParams"), logged(query));
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), request,
                                           {{QStringLiteral("expectedAmountOut"), expected},
                                            {QStringLiteral("rate"), rate},
                                            {QStringLiteral("quoteResponse"), quote.object.toVariantMap()}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("fetchRate"), &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> ChainflipExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                          bool isSendAll) {
    const QVariantMap requestData{{QStringLiteral("from"), currencyTitle(request.fromCurrency)},
                                  {QStringLiteral("to"), currencyTitle(request.toCurrency)},
                                  {QStringLiteral("fromAmount"), request.fromAmount},
                                  {QStringLiteral("toAmount"), request.toAmount},
                                  {QStringLiteral("toAddress"), request.toAddress},
                                  {QStringLiteral("refundAddress"), request.refundAddress},
                                  {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                                  {QStringLiteral("isSendAll"), isSendAll}};
    std::exception_ptr failure;
    try {
        // The pair is not checked here: a pair the broker does not know fails at the broker.
        const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
        const CryptoCurrency& to = requiredCurrency(request.toCurrency);
        const Query quoteParams = quoteQuery(from, to, chainflip::amountToNative(from, request.fromAmount));
        const chainflip::Quote quote = co_await getSwapQuote(quoteParams);
        // A price of zero or less would open a channel that takes any price at all.
        if (!quote.estimatedPrice || !(*quote.estimatedPrice > 0))
            throw ExchangeProviderResponseException(QStringLiteral("The quote has no estimated price"));
        const QString minimumPrice = amountText(*quote.estimatedPrice * 98 / 100);

        Query swapParams{{QStringLiteral("apiKey"), m_endpoints.chainflipApiKey},
                         {QStringLiteral("sourceAsset"), chainflip::normalizeCurrency(from)},
                         {QStringLiteral("destinationAsset"), chainflip::normalizeCurrency(to)},
                         {QStringLiteral("destinationAddress"), request.toAddress},
                         {QStringLiteral("commissionBps"), m_endpoints.chainflipCommissionBps},
                         {QStringLiteral("minimumPrice"), minimumPrice},
                         {QStringLiteral("refundAddress"), request.refundAddress},
                         {QStringLiteral("boostFee"), kBoostFee},
                         {QStringLiteral("retryDurationInBlocks"), kRetryDurationInBlocks}};
        if (quote.chunks) {
            swapParams.append({QStringLiteral("numberOfChunks"), quote.chunks->first});
            swapParams.append({QStringLiteral("chunkIntervalBlocks"), quote.chunks->second});
        }
        const QByteArray answer = co_await getRequest(QStringLiteral("/swap"), swapParams);
        NewTradeAnswer made = chainflip::readNewTrade(answer, request, isSendAll);
        QVariantMap fullData = requestData;
        fullData.insert(QStringLiteral("quoteParams"), logged(quoteParams));
        fullData.insert(QStringLiteral("swapParams"), logged(swapParams));
        made.logged.insert(QStringLiteral("estimatedPrice"), *quote.estimatedPrice);
        made.logged.insert(QStringLiteral("minimumPrice"), minimumPrice);
        ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), fullData, made.logged);
        co_return made.trade;
    } catch (...) {
        failure = std::current_exception();
        ExchangeProviderLogger::logError(m_http.redact(describeError(failure)), QStringLiteral("createTrade"),
                                         &self(), requestData);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<Trade> ChainflipExchangeProvider::findTradeById(QString id) {
    const QStringList parts = id.split(QLatin1Char('-'));
    if (parts.size() < 3)
        throw ArgumentException(QStringLiteral("A Chainflip trade id has three parts: ") + id);
    const Query query{{QStringLiteral("apiKey"), m_endpoints.chainflipApiKey},
                      {QStringLiteral("issuedBlock"), parts[0]},
                      {QStringLiteral("network"), chainflip::normalizeNetworkName(parts[1])},
                      {QStringLiteral("channelId"), parts[2]}};
    const std::optional<QByteArray> answer = co_await getStatus(query);
    if (!answer)
        throw TradeNotFoundException(id, self());
    co_return chainflip::readStatus(*answer, id);
}

} // namespace qv
