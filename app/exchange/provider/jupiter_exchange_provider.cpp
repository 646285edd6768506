#include "exchange/provider/jupiter_exchange_provider.h"

#include "core/amount_text.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/jupiter_answers.h"
#include "proxies/proxy_globals.h"

#include <QJsonDocument>

namespace qv {

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::jupiter();
}

const QString kSolTag = QStringLiteral("SOL");

bool isSol(const CryptoCurrency& currency) {
    const CryptoCurrency::Ptr sol = CryptoCurrency::deserialize(currency_raw::sol);
    return &currency == sol.get() || currency.isSameCurrency(*sol);
}

// A failure already logged with its own text; the trade fails with no description.
struct LoggedOrderFailure {};

} // namespace

JupiterExchangeProvider::JupiterExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& JupiterExchangeProvider::description() const {
    return self();
}

bool JupiterExchangeProvider::_isSolanaCurrency(const CryptoCurrency& currency) {
    return isSol(currency) || currency.tag() == kSolTag;
}

QString JupiterExchangeProvider::_getTokenMint(const CryptoCurrency& currency) {
    if (isSol(currency))
        return QString::fromLatin1(wrappedSolMint);
    const QString unsupported = QStringLiteral("Unsupported currency: ") + currency.title();
    if (currency.tag() != kSolTag)
        throw BadCurrencyException(unsupported + QStringLiteral(" (not a Solana token)"));
    Solana* proxy = solana();
    if (!proxy)
        throw BadCurrencyException(unsupported + QStringLiteral(" (Solana proxy not available)"));
    try {
        return proxy->getTokenAddress(currency);
    } catch (const std::exception& e) {
        throw BadCurrencyException(unsupported + QStringLiteral(" (mint address not found: ") +
                                   QString::fromUtf8(e.what()) + QLatin1Char(')'));
    }
}

std::optional<JupiterExchangeProvider::ReferralFeeConfig>
JupiterExchangeProvider::_getReferralFeeConfig() const {
    bool whole = false;
    m_endpoints.jupiterReferralFee.toInt(&whole);
    if (!whole)
        return std::nullopt;
    return ReferralFeeConfig{m_endpoints.jupiterReferralFee, m_endpoints.jupiterReferralAccount};
}

QUrl JupiterExchangeProvider::orderUrl(
    const CryptoCurrency& from, const CryptoCurrency& to, const QString& amount,
    const std::optional<std::pair<QString, QString>>& takerAndReceiver) const {
    QList<std::pair<QString, QString>> query{{QStringLiteral("inputMint"), _getTokenMint(from)},
                                             {QStringLiteral("outputMint"), _getTokenMint(to)},
                                             {QStringLiteral("amount"), amount}};
    if (takerAndReceiver) {
        query.append({QStringLiteral("taker"), takerAndReceiver->first});
        if (takerAndReceiver->second != takerAndReceiver->first)
            query.append({QStringLiteral("receiver"), takerAndReceiver->second});
    }
    if (const auto referral = _getReferralFeeConfig()) {
        query.append({QStringLiteral("referralFee"), referral->fee});
        query.append({QStringLiteral("referralAccount"), referral->account});
    }
    return serviceUrl(m_endpoints.jupiterHost, QStringLiteral("/ultra/v1/order"), query);
}

QCoro::Task<std::optional<Limits>> JupiterExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                        CryptoCurrency::Ptr to, bool) {
    if (!_isSolanaCurrency(requiredCurrency(from)) || !_isSolanaCurrency(requiredCurrency(to)))
        throw BadCurrencyPairException(QStringLiteral("not supported"));
    // The service's own bounds only show as failed orders.
    co_return Limits{};
}

QCoro::Task<double> JupiterExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                       double amount, bool isFixedRateMode,
                                                       bool isReceiveAmount) {
    const QVariantMap request{{QStringLiteral("from"), currencyTitle(from)},
                              {QStringLiteral("to"), currencyTitle(to)},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("isFixedRateMode"), isFixedRateMode},
                              {QStringLiteral("isReceiveAmount"), isReceiveAmount}};
    try {
        const CryptoCurrency& fromCurrency = requiredCurrency(from);
        const CryptoCurrency& toCurrency = requiredCurrency(to);
        if (!_isSolanaCurrency(fromCurrency) || !_isSolanaCurrency(toCurrency) || !(amount > 0))
            co_return 0.0;
        // The typed amount is always the amount sent, also when the user typed the receive amount.
        const QString baseUnits = AmountConverter::toBaseUnits(amountText(amount), fromCurrency.decimals());
        const QUrl target = orderUrl(fromCurrency, toCurrency, baseUnits, std::nullopt);
        const HttpResponse response = co_await m_http.get(target);
        if (response.statusCode != 200) {
            ExchangeProviderLogger::logError(QStringLiteral("Failed to fetch quote: ") +
                                                 QString::number(response.statusCode),
                                             QStringLiteral("fetchRate"), &self(), request);
            co_return 0.0;
        }
        const JupiterOrderAnswer answer = readJupiterOrder(response.body);
        if (!answer.outAmount)
            throw ExchangeProviderResponseException(QStringLiteral("\"outAmount\" is missing"));
        const QString output = AmountConverter::fromBaseUnits(*answer.outAmount, toCurrency.decimals());
        const std::optional<double> received = realFromText(output);
        if (!received)
            throw ExchangeProviderResponseException(QStringLiteral("\"outAmount\" is not a number"));
        const double rate = *received / amount;
        ExchangeProviderLogger::logSuccess(
            QStringLiteral("fetchRate"), self(), request,
            {{QStringLiteral("rate"), rate}, {QStringLiteral("outputAmount"), output}});
        co_return rate;
    } catch (...) {
        ExchangeProviderLogger::logError(describeError(std::current_exception()), QStringLiteral("fetchRate"),
                                         &self(), request);
    }
    co_return 0.0;
}

QCoro::Task<Trade> JupiterExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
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
        const CryptoCurrency& from = requiredCurrency(request.fromCurrency);
        const CryptoCurrency& to = requiredCurrency(request.toCurrency);
        if (!_isSolanaCurrency(from) || !_isSolanaCurrency(to))
            throw BadCurrencyPairException(QStringLiteral("not supported currencies"));
        // The amount sent, also in fixed-rate mode.
        const QString amount = AmountConverter::toBaseUnits(request.fromAmount, from.decimals());
        // The user's own address takes the order and signs it.
        const QUrl target = orderUrl(from, to, amount, std::pair(request.refundAddress, request.toAddress));
        const HttpResponse response = co_await m_http.get(target);
        if (response.statusCode != 200) {
            ExchangeProviderLogger::logError(QStringLiteral("Failed to get order: ") +
                                                 QString::number(response.statusCode) + QLatin1Char(' ') +
                                                 QString::fromUtf8(response.body.left(512)),
                                             QStringLiteral("createTrade"), &self(), requestData);
            throw LoggedOrderFailure{};
        }
        const JupiterOrderAnswer answer = readJupiterOrder(response.body);
        if (answer.failed()) {
            ExchangeProviderLogger::logError(answer.errorText(), QStringLiteral("createTrade"), &self(),
                                             requestData);
            throw LoggedOrderFailure{};
        }
        if (answer.transaction.isEmpty())
            throw QovaException(QStringLiteral("No transaction returned from Jupiter order endpoint"));
        if (answer.requestId.isEmpty())
            throw QovaException(QStringLiteral("No requestId returned from Jupiter order endpoint"));
        const QString receiveAmount = answer.outAmount
                                          ? AmountConverter::fromBaseUnits(*answer.outAmount, to.decimals())
                                          : QStringLiteral("0");

        Trade trade;
        trade.id = answer.requestId;
        trade.from = request.fromCurrency;
        trade.to = request.toCurrency;
        trade.amount = request.fromAmount;
        trade.receiveAmount = receiveAmount;
        trade.payoutAddress = request.toAddress;
        trade.inputAddress = request.toAddress;
        trade.refundAddress = request.refundAddress;
        trade.setProvider(self());
        trade.setState(TradeState::created());
        trade.createdAt = QDateTime::currentDateTime();
        trade.isSendAll = isSendAll;
        trade.routerData = answer.transaction;
        trade.routerValue = answer.requestId;
        trade.fee = realFromText(answer.feeInSol()).value_or(0);
        ExchangeProviderLogger::logSuccess(QStringLiteral("createTrade"), self(), requestData,
                                           {{QStringLiteral("tradeId"), trade.id},
                                            {QStringLiteral("receiveAmount"), receiveAmount},
                                            {QStringLiteral("hasTransaction"), true},
                                            {QStringLiteral("requestId"), answer.requestId}});
        co_return trade;
    } catch (const LoggedOrderFailure&) {
        throw TradeNotCreatedException(self());
    } catch (...) {
        failure = std::current_exception();
    }
    const QString message = describeError(failure);
    ExchangeProviderLogger::logError(message, QStringLiteral("createTrade"), &self(), requestData);
    try {
        std::rethrow_exception(failure);
    } catch (const ExchangeProviderResponseException&) {
        throw;
    } catch (...) {
    }
    throw TradeNotCreatedException(self(), message);
}

QCoro::Task<Trade> JupiterExchangeProvider::findTradeById(QString) {
    throw ExchangeProviderResponseException(
        QStringLiteral("Jupiter trade status must be checked on-chain using transaction signature (txId). "
                       "After transaction is sent, txId will contain the signature for status checking."));
    co_return Trade{};
}

QCoro::Task<QJsonObject> JupiterExchangeProvider::executeSwap(QString requestId, QString signedTransaction) {
    const QVariantMap requestData{{QStringLiteral("requestId"), requestId},
                                  {QStringLiteral("hasSignedTransaction"), !signedTransaction.isEmpty()}};
    std::exception_ptr failure;
    try {
        const QByteArray body = orderedJsonText({{QStringLiteral("signedTransaction"), signedTransaction},
                                                 {QStringLiteral("requestId"), requestId}});
        const QUrl target = serviceUrl(m_endpoints.jupiterHost, QStringLiteral("/ultra/v1/execute"));
        const HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        const HttpResponse response = co_await m_http.post(target, body, headers);
        if (response.statusCode != 200)
            throw TradeExecutionException(QStringLiteral("Failed to execute swap: ") +
                                          QString::number(response.statusCode) + QLatin1Char(' ') +
                                          QString::fromUtf8(response.body.left(512)));
        const QJsonObject answer = answerObject(response.body);
        ExchangeProviderLogger::logSuccess(QStringLiteral("executeSwap"), self(), requestData,
                                           answer.toVariantMap());
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString message = describeError(failure);
    ExchangeProviderLogger::logError(message, QStringLiteral("executeSwap"), &self(), requestData);
    try {
        std::rethrow_exception(failure);
    } catch (const ExchangeProviderResponseException&) {
        throw;
    } catch (...) {
    }
    throw TradeExecutionException(message);
}

std::exception_ptr JupiterExchangeProvider::swapNotExecuted(QString description) const {
    return std::make_exception_ptr(TradeNotCreatedException(self(), std::move(description)));
}

} // namespace qv
