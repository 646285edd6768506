#include "exchange/provider/near_intents_exchange_provider.h"

#include "core/amount_text.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qv {

namespace {

using nearintents::Token;

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::nearIntents();
}

// Shared by every client of the process; replaced only as a whole.
std::vector<Token>& supportedTokensList() {
    static std::vector<Token> tokens;
    return tokens;
}

QString depositModeOf(const CryptoCurrency& from) {
    return nearintents::usesMemoDeposit(from) ? QStringLiteral("MEMO") : QStringLiteral("SIMPLE");
}

QVariant orNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

} // namespace

NearIntentsExchangeProvider::NearIntentsExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& NearIntentsExchangeProvider::description() const {
    return self();
}

void NearIntentsExchangeProvider::forgetSupportedTokens() {
    supportedTokensList().clear();
}

HttpHeaders NearIntentsExchangeProvider::headers() const {
    // No service token: its "Authorization" would be the empty text, which the network layer does not send.
    return {{QStringLiteral("Accept"), QStringLiteral("application/json")},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QUrl NearIntentsExchangeProvider::url(const QString& path,
                                      const QList<std::pair<QString, QString>>& query) const {
    return serviceUrl(m_endpoints.nearIntentsHost, path, query);
}

QCoro::Task<std::vector<Token>> NearIntentsExchangeProvider::getSupportedTokens() {
    // A copy: this coroutine library moves from what a co_return names, even a reference.
    if (!supportedTokensList().empty()) {
        std::vector<Token> cached = supportedTokensList();
        co_return cached;
    }
    try {
        const QUrl target = url(QStringLiteral("/v0/tokens"));
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.get(target, sent);
        if (response.statusCode != 200)
            co_return std::vector<Token>();
        std::vector<Token> tokens = nearintents::tokensOf(response.body);
        supportedTokensList() = tokens;
        co_return tokens;
    } catch (...) {
        // Asked again by the next call.
    }
    co_return std::vector<Token>();
}

QCoro::Task<std::optional<QJsonObject>>
NearIntentsExchangeProvider::getSwapQuote(QString amount, QString depositMode, QString destinationAsset,
                                          bool dry, bool exactOutput, QString originAsset, QString recipient,
                                          QString refundAddress) {
    try {
        const QByteArray appFees =
            orderedJsonText({{QStringLiteral("recipient"), QString()}, {QStringLiteral("fee"), QString()}});
        const QByteArray body = orderedJsonRaw(
            {{QStringLiteral("dry"), jsonText(dry)},
             {QStringLiteral("depositMode"), jsonText(depositMode)},
             {QStringLiteral("swapType"),
              jsonText(exactOutput ? QStringLiteral("EXACT_OUTPUT") : QStringLiteral("EXACT_INPUT"))},
             {QStringLiteral("slippageTolerance"), QByteArrayLiteral("100")},
             {QStringLiteral("originAsset"), jsonText(originAsset)},
             {QStringLiteral("depositType"), jsonText(QStringLiteral("ORIGIN_CHAIN"))},
             {QStringLiteral("destinationAsset"), jsonText(destinationAsset)},
             {QStringLiteral("amount"), jsonText(amount)},
             {QStringLiteral("refundTo"), jsonText(refundAddress)},
             {QStringLiteral("refundType"), jsonText(QStringLiteral("ORIGIN_CHAIN"))},
             {QStringLiteral("recipient"), jsonText(recipient)},
             {QStringLiteral("recipientType"), jsonText(QStringLiteral("DESTINATION_CHAIN"))},
             {QStringLiteral("deadline"),
              jsonText(nearintents::buildDeadline(QDateTime::currentDateTimeUtc()))},
             {QStringLiteral("appFees"), '[' + appFees + ']'}});
        const QUrl target = url(QStringLiteral("/v0/quote"));
        const HttpHeaders sent = headers();
        const HttpResponse response = co_await m_http.post(target, body, sent);
        if (response.statusCode != 201)
            co_return std::nullopt;
        co_return answerObject(response.body);
    } catch (...) {
        // The caller says what a missing quote means.
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Limits>> NearIntentsExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                            CryptoCurrency::Ptr to, bool) {
    const std::vector<Token> tokens = co_await getSupportedTokens();
    const CryptoCurrency& f = requiredCurrency(from);
    const CryptoCurrency& t = requiredCurrency(to);
    if (!nearintents::currencyToNearAssetId(f, tokens) || !nearintents::currencyToNearAssetId(t, tokens))
        throw BadCurrencyPairException(QStringLiteral("fetchLimits: unsupported currency pair: ") +
                                       f.title() + u' ' + f.tag().value_or(QString()) +
                                       QStringLiteral(" to ") + t.title() + u' ' +
                                       t.tag().value_or(QString()));
    co_return Limits{};
}

QCoro::Task<double> NearIntentsExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                           double amount, bool isFixedRateMode,
                                                           bool isReceiveAmount) {
    const QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                              {QStringLiteral("to"), currencyTitle(to)},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                              {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        const std::vector<Token> tokens = co_await getSupportedTokens();
        const CryptoCurrency& f = requiredCurrency(from);
        const CryptoCurrency& t = requiredCurrency(to);
        const std::optional<Token> origin = nearintents::currencyToNearAssetId(f, tokens);
        const std::optional<Token> destination = nearintents::currencyToNearAssetId(t, tokens);
        if (!origin || !destination)
            throw BadCurrencyPairException(QStringLiteral("fetchRate: Unsupported currency pair"));
        // In fixed-rate mode the amount is what the user receives, in the service's decimals of it.
        const QString baseUnits = nearintents::baseUnitsOf(
            amountText(amount), isFixedRateMode ? destination->decimals : origin->decimals);
        const std::optional<QJsonObject> answer = co_await getSwapQuote(
            baseUnits, depositModeOf(f), destination->assetId, true, isFixedRateMode, origin->assetId,
            nearintents::getNearDummyAddress(t), nearintents::getNearDummyAddress(f));
        if (!answer)
            throw ExchangeProviderResponseException(QStringLiteral("fetchRate: Quote returned null"));
        const QJsonObject quote = answer->value(QStringLiteral("quote")).toObject();
        const double amountIn = nearintents::formattedReal(quote, QStringLiteral("amountInFormatted"));
        const double amountOut = nearintents::formattedReal(quote, QStringLiteral("amountOutFormatted"));
        if (amountIn == 0)
            co_return 0.0;
        const double rate = amountOut / amountIn;
        QVariantMap data = request;
        data.insert(QStringLiteral("formattedAmount"), baseUnits);
        data.insert(QStringLiteral("originAsset"), origin->assetId);
        data.insert(QStringLiteral("destinationAsset"), destination->assetId);
        ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), self(), data,
                                           {{QStringLiteral("amountIn"), amountIn},
                                            {QStringLiteral("amountOut"), amountOut},
                                            {QStringLiteral("rate"), rate}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(describeError(std::current_exception()), QStringLiteral("fetchRate"),
                                         &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> NearIntentsExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                            bool isSendAll) {
    const QVariantMap requestData{{QStringLiteral("from"), currencyTitle(request.fromCurrency)},
                                  {QStringLiteral("to"), currencyTitle(request.toCurrency)},
                                  {QStringLiteral("fromAmount"), request.fromAmount},
                                  {QStringLiteral("toAmount"), request.toAmount},
                                  {QStringLiteral("refundAddress"), request.refundAddress},
                                  {QStringLiteral("recipient"), request.toAddress},
                                  {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                                  {QStringLiteral("isSendAll"), isSendAll}};
    QString failure;
    try {
        const std::vector<Token> tokens = co_await getSupportedTokens();
        const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
        const CryptoCurrency& to = requiredCurrency(request.toCurrency);
        const std::optional<Token> origin = nearintents::currencyToNearAssetId(from, tokens);
        const std::optional<Token> destination = nearintents::currencyToNearAssetId(to, tokens);
        if (!origin || !destination)
            throw BadCurrencyPairException(QStringLiteral("Unsupported currency pair"));
        // The typed text itself, in the currency's own decimals: a real would lose a unit here.
        const QString baseUnits = isFixedRateMode
                                      ? AmountConverter::toBaseUnits(request.toAmount, to.decimals())
                                      : AmountConverter::toBaseUnits(request.fromAmount, from.decimals());
        const std::optional<QJsonObject> answer =
            co_await getSwapQuote(baseUnits, depositModeOf(from), destination->assetId, false,
                                  isFixedRateMode, origin->assetId, request.toAddress, request.refundAddress);
        if (!answer)
            throw ExchangeProviderResponseException(QStringLiteral("Quote request failed"));
        const nearintents::Quote quote = nearintents::quoteOf(*answer);
        if (!quote.amountInFormatted)
            throw ExchangeProviderResponseException(
                QStringLiteral("Deposit amount is null in quote response"));
        if (!nearintents::nearAssetIdToCurrency(quote.originAsset, tokens))
            throw CurrencyParseException(QStringLiteral("Failed to parse from currency from assetId: ") +
                                         quote.originAsset);
        if (!nearintents::nearAssetIdToCurrency(quote.destinationAsset, tokens))
            throw CurrencyParseException(QStringLiteral("Failed to parse to currency from assetId: ") +
                                         quote.destinationAsset);
        Trade trade;
        trade.id = quote.depositAddress;
        trade.inputAddress = quote.depositAddress;
        trade.from = request.fromCurrency;
        trade.to = request.toCurrency;
        // What the user must send, also when the output was the fixed side.
        trade.amount = *quote.amountInFormatted;
        trade.receiveAmount = quote.amountOutFormatted;
        trade.payoutAddress = request.toAddress;
        trade.refundAddress = request.refundAddress;
        trade.memo = quote.depositMemo;
        trade.setProvider(self());
        trade.providerName = self().title();
        trade.setState(TradeState::created());
        trade.createdAt = QDateTime::currentDateTime();
        trade.isSendAll = isSendAll;
        QVariantMap data = requestData;
        data.insert(QStringLiteral("originAsset"), origin->assetId);
        data.insert(QStringLiteral("destinationAsset"), destination->assetId);
        ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), data,
                                           {{QStringLiteral("correlationId"), orNull(quote.correlationId)},
                                            {QStringLiteral("depositAddress"), quote.depositAddress},
                                            {QStringLiteral("depositMemo"), orNull(quote.depositMemo)},
                                            {QStringLiteral("quote"), quote.quote.toVariantMap()}});
        co_return trade;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    ExchangeProviderLogger::logError(failure, QStringLiteral("createTrade"), &self(), requestData);
    throw TradeNotCreatedException(self(), failure);
}

QCoro::Task<Trade> NearIntentsExchangeProvider::findTradeById(QString id) {
    const QUrl target = url(QStringLiteral("/v0/status"), {{QStringLiteral("depositAddress"), id}});
    const HttpHeaders sent = headers();
    const HttpResponse response = co_await m_http.get(target, sent);
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(QStringLiteral("Near Intents fetch trade failed: ") +
                                                    QString::number(response.statusCode) + u' ' +
                                                    QString::fromUtf8(response.body.left(512)));
    const nearintents::Status status = nearintents::statusOf(response.body);
    const std::vector<Token> tokens = co_await getSupportedTokens();
    Trade trade;
    trade.id = id;
    trade.setProvider(self());
    trade.setState(TradeState::deserialize(nearintents::normalizeStatusToTradeState(status.status)));
    trade.amount = status.amountIn;
    trade.receiveAmount = status.amountOut;
    if (status.originAsset)
        trade.from = nearintents::currencyOfAsset(*status.originAsset, tokens);
    if (status.destinationAsset)
        trade.to = nearintents::currencyOfAsset(*status.destinationAsset, tokens);
    // An answer that does not name them leaves them unknown, so that a refresh never blanks the stored ones.
    trade.payoutAddress = status.recipient;
    trade.refundAddress = status.refundTo;
    trade.inputAddress = status.depositAddress;
    trade.extraId = status.depositMemo;
    trade.txId = status.originTxHash;
    trade.isRefund = status.status == QLatin1String("REFUNDED");
    co_return trade;
}

} // namespace qv
