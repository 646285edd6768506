#include "exchange/provider/changenow_exchange_provider.h"

#include "core/distribution_info.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/changenow_answers.h"
#include "proxies/offered_wallet_types.h"
#include "settings/settings_store.h"

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::changeNow();
}

bool isTable(const CryptoCurrency& currency, int raw) {
    return CryptoCurrency::safeDeserialize(raw).get() == &currency;
}

QString flowOf(bool isFixedRateMode) {
    return isFixedRateMode ? QStringLiteral("fixed-rate") : QStringLiteral("standard");
}

QString typeOf(bool isReverse) {
    return isReverse ? QStringLiteral("reverse") : QStringLiteral("direct");
}

QVariantMap rateRequestData(const CryptoCurrency::Ptr& from, const CryptoCurrency::Ptr& to, double amount,
                            bool isFixedRateMode, bool isReceiveAmount) {
    return {{QStringLiteral("from"), currencyTitle(from)},
            {QStringLiteral("to"), currencyTitle(to)},
            {QStringLiteral("amount"), amountText(amount)},
            {QStringLiteral("isFixedRateMode"), isFixedRateMode},
            {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
}

} // namespace

ChangeNowExchangeProvider::ChangeNowExchangeProvider(std::shared_ptr<const SettingsStore> settings,
                                                     ExchangeEndpoints endpoints)
    : m_settings(std::move(settings)), m_endpoints(std::move(endpoints)),
      m_http({m_endpoints.changeNowApiKey}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& ChangeNowExchangeProvider::description() const {
    return self();
}

QString ChangeNowExchangeProvider::currencyCode(const CryptoCurrency& currency) {
    if (currency.title() == QLatin1String("USDC") && currency.tag() == QStringLiteral("POLY"))
        throw BadCurrencyException(QStringLiteral("Only Bridged USDC (USDC.e) is allowed in ChangeNow"));
    if (isTable(currency, currency_raw::maticpoly))
        return QStringLiteral("matic");
    // The transparent Zcash entry has a title of its own; the service knows one Zcash.
    if (isTable(currency, currency_raw::zec) || isTable(currency, currency_raw::tzec))
        return QStringLiteral("zec");
    return providerCoinCode(currency);
}

QString ChangeNowExchangeProvider::networkCode(const CryptoCurrency& currency) {
    if (currency.tag() == QStringLiteral("OMNI"))
        return QStringLiteral("btc");
    if (isTable(currency, currency_raw::arb))
        return QStringLiteral("arbitrum");
    if (isTable(currency, currency_raw::xno))
        return QStringLiteral("nano");
    static const std::map<QString, QString> table{{QStringLiteral("POL"), QStringLiteral("matic")},
                                                  {QStringLiteral("LN"), QStringLiteral("lightning")},
                                                  {QStringLiteral("AVAXC"), QStringLiteral("cchain")},
                                                  {QStringLiteral("ARB"), QStringLiteral("arbitrum")},
                                                  {QStringLiteral("ROB"), QStringLiteral("hood")}};
    return providerNetworkCode(currency, table, currency.title().toLower());
}

qint64 ChangeNowExchangeProvider::versionNumber(const QString& version) {
    QString digits = version;
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    return ok ? number : 0;
}

HttpHeaders ChangeNowExchangeProvider::headers() const {
    return {{QStringLiteral("x-changenow-api-key"), m_endpoints.changeNowApiKey}};
}

QCoro::Task<std::optional<Limits>> ChangeNowExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                          CryptoCurrency::Ptr to,
                                                                          bool isFixedRateMode) {
    const CryptoCurrency& f = requiredCurrency(from);
    const CryptoCurrency& t = requiredCurrency(to);
    const QUrl target = serviceUrl(m_endpoints.changeNowHost, QStringLiteral("/v2/exchange/range"),
                                   {{QStringLiteral("fromCurrency"), currencyCode(f)},
                                    {QStringLiteral("toCurrency"), currencyCode(t)},
                                    {QStringLiteral("fromNetwork"), networkCode(f)},
                                    {QStringLiteral("toNetwork"), networkCode(t)},
                                    {QStringLiteral("flow"), flowOf(isFixedRateMode)}});
    const HttpHeaders sent = headers();
    const HttpResponse response = co_await m_http.get(target, sent);
    if (response.statusCode == 400)
        throw ExchangeProviderResponseCodeException(m_http.redact(changenow::readErrorText(response.body)));
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    co_return changenow::readRange(response.body);
}

QCoro::Task<double> ChangeNowExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                         double amount, bool isFixedRateMode,
                                                         bool isReceiveAmount) {
    if (amount == 0)
        co_return 0.0;
    try {
        const CryptoCurrency& f = requiredCurrency(from);
        const CryptoCurrency& t = requiredCurrency(to);
        const QString type = typeOf(isReceiveAmount);
        const QString flow = flowOf(isFixedRateMode);
        const QUrl target =
            serviceUrl(m_endpoints.changeNowHost, QStringLiteral("/v2/exchange/estimated-amount"),
                       {{QStringLiteral("fromCurrency"), currencyCode(f)},
                        {QStringLiteral("toCurrency"), currencyCode(t)},
                        {QStringLiteral("fromNetwork"), networkCode(f)},
                        {QStringLiteral("toNetwork"), networkCode(t)},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("flow"), flow},
                        {isReceiveAmount ? QStringLiteral("toAmount") : QStringLiteral("fromAmount"),
                         amountText(amount)}});
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.get(target, sent);
        // The estimate is read whatever the status: an answer without both amounts is no quote.
        const changenow::Estimate estimate = changenow::readEstimate(response.body);
        if (estimate.fromAmount > 0 && estimate.toAmount > 0) {
            if (estimate.rateId && !estimate.rateId->isEmpty())
                m_rateId = *estimate.rateId;
            const double rate = isReceiveAmount ? amount / estimate.fromAmount : estimate.toAmount / amount;
            QVariantMap request = rateRequestData(from, to, amount, isFixedRateMode, isReceiveAmount);
            request.insert(QStringLiteral("type"), type);
            request.insert(QStringLiteral("flow"), flow);
            ExchangeProviderLogger::logSuccess(
                QStringLiteral("fetchRate"), self(), request,
                {{QStringLiteral("fromAmount"), estimate.fromAmount},
                 {QStringLiteral("toAmount"), estimate.toAmount},
                 {QStringLiteral("rateId"), estimate.rateId ? QVariant(*estimate.rateId) : QVariant()},
                 {QStringLiteral("rate"), rate}});
            co_return rate;
        }
        co_return 0.0;
    } catch (...) {
        ExchangeProviderLogger::logError(m_http.redact(describeError(std::current_exception())),
                                         QStringLiteral("fetchRate"), &self(),
                                         rateRequestData(from, to, amount, isFixedRateMode, isReceiveAmount));
    }
    co_return 0.0;
}

QCoro::Task<Trade> ChangeNowExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                          bool isSendAll) {
    const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
    const CryptoCurrency& to = requiredCurrency(request.toCurrency);
    const DistributionInfo installation = DistributionInfo::instance();
    const QString distribution = co_await installation.getDistributionPath();
    const QString version = m_settings ? m_settings->appVersion() : QString();
    const QByteArray payload = orderedJsonText(
        {{QStringLiteral("app"), isMoneroOnly() ? QStringLiteral("tarvesh") : QStringLiteral("qovawallet")},
         {QStringLiteral("device"), QStringLiteral("macos")},
         {QStringLiteral("distribution"), distribution},
         {QStringLiteral("version"), versionNumber(version)}});
    std::vector<std::pair<QString, QByteArray>> body{
        {QStringLiteral("fromCurrency"), jsonText(currencyCode(from))},
        {QStringLiteral("toCurrency"), jsonText(currencyCode(to))},
        {QStringLiteral("fromNetwork"), jsonText(networkCode(from))},
        {QStringLiteral("toNetwork"), jsonText(networkCode(to))}};
    if (isFixedRateMode)
        body.emplace_back(QStringLiteral("toAmount"), jsonText(request.toAmount));
    else
        body.emplace_back(QStringLiteral("fromAmount"), jsonText(request.fromAmount));
    body.emplace_back(QStringLiteral("address"), jsonText(request.toAddress));
    if (!request.toAddressExtraId.isEmpty())
        body.emplace_back(QStringLiteral("extraId"), jsonText(request.toAddressExtraId));
    body.emplace_back(QStringLiteral("flow"), jsonText(flowOf(isFixedRateMode)));
    body.emplace_back(QStringLiteral("type"), jsonText(typeOf(isFixedRateMode)));
    body.emplace_back(QStringLiteral("refundAddress"), jsonText(request.refundAddress));
    body.emplace_back(QStringLiteral("payload"), payload);
    if (isFixedRateMode) {
        // A fixed rate holds only under a fresh quote; when quoting fails the last id is all there is.
        const double quoted = realFromText(request.toAmount).value_or(0);
        co_await fetchRate(request.fromCurrency, request.toCurrency, quoted, true, true);
        body.emplace_back(QStringLiteral("rateId"), jsonText(m_rateId));
    }

    const QUrl target = serviceUrl(m_endpoints.changeNowHost, QStringLiteral("/v2/exchange"));
    HttpHeaders sent = headers();
    sent.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    const QByteArray text = orderedJsonRaw(body);
    const HttpResponse response = co_await m_http.post(target, text, sent);
    if (response.statusCode == 400)
        throw ExchangeProviderResponseCodeException(m_http.redact(changenow::readErrorText(response.body)));
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    co_return changenow::readNewExchange(response.body, request, isSendAll).trade;
}

QCoro::Task<Trade> ChangeNowExchangeProvider::findTradeById(QString id) {
    const QUrl target = serviceUrl(m_endpoints.changeNowHost, QStringLiteral("/v2/exchange/by-id"),
                                   {{QStringLiteral("id"), id}});
    const HttpHeaders sent = headers();
    const HttpResponse response = co_await m_http.get(target, sent);
    if (response.statusCode == 404)
        throw TradeNotFoundException(id, self());
    if (response.statusCode == 400)
        throw TradeNotFoundException(id, self(), m_http.redact(changenow::readMessage(response.body)));
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
    co_return changenow::readExchange(response.body, id);
}

} // namespace qv
