#include "exchange/provider/swapsxyz_exchange_provider.h"

#include "core/amount_text.h"
#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "exchange/exchange_errors.h"

#include <QRegularExpression>

namespace qv {

using namespace swapsxyz;

namespace {

const ExchangeProviderDescription& self() {
    return ExchangeProviderDescription::swapsXyz();
}

// Shared by every client of the process and replaced as a whole; once filled it is kept.
std::vector<Chain>& supportedChainList() {
    static std::vector<Chain> chains;
    return chains;
}

QString exactDirection(bool exactOut) {
    return exactOut ? QStringLiteral("exact-amount-out") : QStringLiteral("exact-amount-in");
}

bool isEvmAddress(const QString& text) {
    static const QRegularExpression address(QStringLiteral("^0x[0-9a-f]{40}$"));
    return address.match(text).hasMatch();
}

// What the user pays with, from the wallet's own knowledge first: a token of the wallet by its contract,
// a chain's coin by the table, and otherwise the token address the request was routed with.
RequestedPayment requestedPayment(const CryptoCurrency& from, const QString& routedToken, BigInt amount) {
    RequestedPayment payment;
    payment.amount = std::move(amount);
    if (const auto* token = dynamic_cast<const Erc20Token*>(&from)) {
        payment.sourceToken = token->contractAddress().toLower();
        return payment;
    }
    const QString routed = routedToken.toLower();
    payment.nativeSource =
        getChainIdByCryptoCurrency(from).has_value() || !from.tag() || routed == kNativeTokenAddress;
    if (!payment.nativeSource && isEvmAddress(routed))
        payment.sourceToken = routed;
    return payment;
}

} // namespace

SwapsXyzExchangeProvider::SwapsXyzExchangeProvider(ExchangeEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_http({m_endpoints.swapsXyzApiKey}, m_endpoints.requestTimeout) {}

const ExchangeProviderDescription& SwapsXyzExchangeProvider::description() const {
    return self();
}

bool SwapsXyzExchangeProvider::isNotSupportedAsSourceToken(const CryptoCurrency::Ptr& currency) {
    static const std::vector<CryptoCurrency::Ptr> list = [] {
        std::vector<CryptoCurrency::Ptr> entries{CryptoCurrency::deserialize(currency_raw::sol)};
        for (const CryptoCurrency::Ptr& c : CryptoCurrency::all())
            if (c->tag() &&
                (c->tag()->toUpper() == QLatin1String("SOL") || *c->tag() == QLatin1String("BSC")))
                entries.push_back(c);
        return entries;
    }();
    if (!currency)
        return false;
    for (const CryptoCurrency::Ptr& entry : list)
        if (entry->isSameCurrency(*currency))
            return true;
    return false;
}

void SwapsXyzExchangeProvider::forgetSupportedChainsForTests() {
    supportedChainList().clear();
}

HttpHeaders SwapsXyzExchangeProvider::headers() const {
    return {{QStringLiteral("x-api-key"), m_endpoints.swapsXyzApiKey}};
}

QUrl SwapsXyzExchangeProvider::url(const QString& path, const Query& query) const {
    return serviceUrl(m_endpoints.swapsXyzHost, QStringLiteral("/") + path, query);
}

QCoro::Task<HttpResponse> SwapsXyzExchangeProvider::get(QString path, Query query) {
    const QUrl target = url(path, query);
    const HttpHeaders sent = headers();
    co_return co_await m_http.get(target, sent);
}

QCoro::Task<std::vector<Chain>> SwapsXyzExchangeProvider::supportedChains() {
    if (!supportedChainList().empty()) {
        // A copy: the task's return would move from a reference it is given.
        std::vector<Chain> known = supportedChainList();
        co_return known;
    }
    try {
        const HttpResponse response = co_await get(QStringLiteral("api/getChainList"), Query());
        if (response.statusCode == 200) {
            std::vector<Chain> chains = parseChainList(response.body);
            supportedChainList() = chains;
            co_return chains;
        }
    } catch (...) {
        // An unreadable list counts as none; the next call asks again.
    }
    co_return std::vector<Chain>();
}

QCoro::Task<void> SwapsXyzExchangeProvider::fetchAndCacheTokens(int chainId) {
    const Query query{{QStringLiteral("srcChainId"), QString::number(chainId)},
                      {QStringLiteral("srcToken"), kNativeTokenAddress}};
    const HttpResponse response = co_await get(QStringLiteral("api/getPaths"), query);
    if (response.statusCode == 200)
        cacheTokensFromPaths(m_tokens, chainId, response.body);
}

QCoro::Task<void> SwapsXyzExchangeProvider::ensureTokensCached(int sourceChainId, int destinationChainId) {
    // The source first; the same chain twice is fetched at most once.
    const std::vector<int> chainIds{sourceChainId, destinationChainId};
    for (const int chainId : chainIds) {
        const auto entry = m_tokens.find(chainId);
        if (entry == m_tokens.end() || entry->second.empty())
            co_await fetchAndCacheTokens(chainId);
    }
}

QString SwapsXyzExchangeProvider::tokenAddressOf(int chainId, const CryptoCurrency& currency) const {
    return tokenAddress(m_tokens, chainId, nativeTokenName(currency));
}

QCoro::Task<SwapsXyzExchangeProvider::Pair> SwapsXyzExchangeProvider::pairOf(CryptoCurrency::Ptr source,
                                                                             CryptoCurrency::Ptr destination,
                                                                             std::vector<Chain> chains) {
    const auto chainOf = [&chains](const CryptoCurrency& currency) {
        const std::optional<Chain> chain = chainNamed(chains, networkOf(currency));
        if (!chain)
            throw BadCurrencyException(QStringLiteral("Unsupported chain for ") + currency.title());
        return *chain;
    };
    const CryptoCurrency& from = requiredCurrency(source);
    const CryptoCurrency& to = requiredCurrency(destination);
    Pair pair;
    pair.source.chain = chainOf(from);
    pair.destination.chain = chainOf(to);
    co_await ensureTokensCached(pair.source.chain.chainId, pair.destination.chain.chainId);
    pair.source.token = tokenAddressOf(pair.source.chain.chainId, from);
    pair.destination.token = tokenAddressOf(pair.destination.chain.chainId, to);
    co_return pair;
}

QCoro::Task<std::optional<Limits>> SwapsXyzExchangeProvider::fetchLimits(CryptoCurrency::Ptr from,
                                                                         CryptoCurrency::Ptr to,
                                                                         bool isFixedRateMode) {
    QString failure;
    try {
        const std::vector<Chain> chains = co_await supportedChains();
        if (chains.empty())
            throw ExchangeProviderResponseException(QStringLiteral("Failed to fetch supported chains"));
        // A fixed receive amount is limited on the way back.
        const CryptoCurrency::Ptr source = isFixedRateMode ? to : from;
        const CryptoCurrency::Ptr destination = isFixedRateMode ? from : to;
        const Pair pair = co_await pairOf(source, destination, chains);
        const Query query{{QStringLiteral("srcChainId"), QString::number(pair.source.chain.chainId)},
                          {QStringLiteral("srcToken"), pair.source.token},
                          {QStringLiteral("dstChainId"), QString::number(pair.destination.chain.chainId)},
                          {QStringLiteral("dstToken"), pair.destination.token}};
        const HttpResponse response = co_await get(QStringLiteral("api/getPaths"), query);
        if (response.statusCode != 200)
            throw ExchangeProviderResponseCodeException(unexpectedHttpStatus(response.statusCode));
        const AmountLimits limits = limitsFromPaths(
            response.body, isFixedRateMode, pair.destination.chain.chainId, nativeTokenName(*destination),
            pair.destination.token, source->title(), destination->title());
        co_return Limits{limits.min, limits.max};
    } catch (...) {
        failure = m_http.redact(describeError(std::current_exception()));
    }
    throw ExchangeProviderResponseException(QStringLiteral("Error fetching limits: ") + failure);
}

QCoro::Task<double> SwapsXyzExchangeProvider::fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                        double amount, bool, bool isReceiveAmount) {
    try {
        if (isNotSupportedAsSourceToken(from) || isNotSupportedAsSourceToken(to))
            co_return 0.0;
        const std::vector<Chain> chains = co_await supportedChains();
        if (chains.empty())
            co_return 0.0;
        const Pair pair = co_await pairOf(from, to, chains);
        const QString srcChain = QString::number(pair.source.chain.chainId);
        const QString dstChain = QString::number(pair.destination.chain.chainId);
        if (isReceiveAmount) {
            const Query query{{QStringLiteral("srcChainId"), srcChain},
                              {QStringLiteral("srcToken"), pair.source.token},
                              {QStringLiteral("dstChainId"), dstChain},
                              {QStringLiteral("dstToken"), pair.destination.token}};
            const HttpResponse paths = co_await get(QStringLiteral("api/getPaths"), query);
            if (paths.statusCode != 200 || !firstPathSupportsExactOut(paths.body))
                co_return 0.0;
        }
        const int decimals = isReceiveAmount ? to->decimals() : from->decimals();
        const QString baseUnits = AmountConverter::toBaseUnits(amountText(amount), decimals);
        const Query query{{QStringLiteral("swapDirection"), exactDirection(isReceiveAmount)},
                          {QStringLiteral("srcToken"), pair.source.token},
                          {QStringLiteral("dstToken"), pair.destination.token},
                          {QStringLiteral("srcChainId"), srcChain},
                          {QStringLiteral("dstChainId"), dstChain},
                          {QStringLiteral("amount"), baseUnits}};
        const HttpResponse quote = co_await get(QStringLiteral("api/getQuote"), query);
        if (quote.statusCode != 200)
            co_return 0.0;
        co_return exchangeRate(quote.body);
    } catch (...) {
        // No quote: every failure counts as a rate of 0.
    }
    co_return 0.0;
}

QCoro::Task<Trade> SwapsXyzExchangeProvider::createTrade(TradeRequest request, bool isFixedRateMode,
                                                         bool isSendAll) {
    QString failure;
    try {
        const QString sender = request.refundAddress.trimmed();
        const QString recipient = request.toAddress.trimmed();
        if (sender.isEmpty() || recipient.isEmpty())
            throw ArgumentException(
                QStringLiteral("Sender (refundAddress) or recipient (toAddress) is empty"));
        const std::vector<Chain> chains = co_await supportedChains();
        if (chains.empty())
            throw ExchangeProviderResponseException(QStringLiteral("Failed to fetch supported chains"));
        const Pair pair = co_await pairOf(request.fromCurrency, request.toCurrency, chains);
        const CryptoCurrency& from = *request.fromCurrency;
        const CryptoCurrency& to = *request.toCurrency;

        const auto baseUnitsOf = [](const QString& text, int decimals) {
            const std::optional<double> value = realFromText(text);
            if (!value || !(*value > 0))
                throw ArgumentException(QStringLiteral("Invalid amount"));
            try {
                return AmountConverter::toBaseUnits(text, decimals);
            } catch (const FormatException&) {
                throw ArgumentException(QStringLiteral("Invalid amount"));
            }
        };
        const QString amount = isFixedRateMode ? baseUnitsOf(request.toAmount, to.decimals())
                                               : baseUnitsOf(request.fromAmount, from.decimals());
        // What the user agreed to pay bounds what the transaction may spend.
        const QString requested = isFixedRateMode ? baseUnitsOf(request.fromAmount, from.decimals()) : amount;

        const Query query{{QStringLiteral("actionType"), QStringLiteral("swap-action")},
                          {QStringLiteral("sender"), sender},
                          {QStringLiteral("srcChainId"), QString::number(pair.source.chain.chainId)},
                          {QStringLiteral("srcToken"), pair.source.token},
                          {QStringLiteral("dstChainId"), QString::number(pair.destination.chain.chainId)},
                          {QStringLiteral("dstToken"), pair.destination.token},
                          {QStringLiteral("slippage"), QStringLiteral("300")},
                          {QStringLiteral("swapDirection"), exactDirection(isFixedRateMode)},
                          {QStringLiteral("amount"), amount},
                          {QStringLiteral("recipient"), recipient}};
        const HttpResponse response = co_await get(QStringLiteral("api/getAction"), query);
        if (response.statusCode != 200)
            throw ExchangeProviderResponseException(QStringLiteral("getAction failed: ") +
                                                    QString::number(response.statusCode) + u' ' +
                                                    QString::fromUtf8(response.body.left(512)));
        const Action action = readAction(response.body);
        checkActionPays(action,
                        requestedPayment(from, pair.source.token, bigIntFromDecimalDigits(requested)));

        Trade trade;
        trade.id = action.txId;
        trade.from = request.fromCurrency;
        trade.to = request.toCurrency;
        trade.amount = request.fromAmount;
        trade.receiveAmount = request.toAmount;
        trade.payoutAddress = request.toAddress;
        trade.refundAddress = request.refundAddress;
        trade.setProvider(self());
        trade.providerName = self().title();
        trade.setState(TradeState::created());
        trade.createdAt = QDateTime::currentDateTime();
        trade.isSendAll = isSendAll;
        trade.inputAddress = action.to;
        trade.router = action.chainId;
        trade.providerId = action.vmId;
        trade.routerData = action.data;
        trade.routerValue = action.value;
        trade.sourceTokenAddress = action.sourceTokenAddress.value_or(pair.source.token);
        trade.sourceTokenDecimals = action.sourceTokenDecimals.value_or(from.decimals());
        trade.sourceTokenAmountRaw = action.sourceTokenAmountRaw;
        trade.requiresTokenApproval = action.requiresTokenApproval;
        trade.needToRegisterInSwapXyz = action.needToRegister;
        co_return trade;
    } catch (...) {
        failure = m_http.redact(describeError(std::current_exception()));
    }
    throw TradeNotCreatedException(self(), failure);
}

QCoro::Task<Trade> SwapsXyzExchangeProvider::findTradeById(QString id) {
    if (id.isEmpty())
        throw ArgumentException(QStringLiteral("Trade id is empty"));
    const Query query{{QStringLiteral("txId"), id}};
    const HttpResponse response = co_await get(QStringLiteral("api/getStatus"), query);
    if (response.statusCode != 200)
        throw ExchangeProviderResponseCodeException(
            QStringLiteral("getStatus failed: ") + QString::number(response.statusCode) + u' ' +
            m_http.redact(QString::fromUtf8(response.body.left(512))));
    Status status;
    try {
        status = readStatus(response.body);
    } catch (const ServerResponseException& e) {
        throw ExchangeProviderResponseException(e.message());
    }
    if (status.errorCode)
        throw ExchangeProviderResponseException(
            QStringLiteral("SwapXyzExchangeProvider findTradeById error: (") + id + QStringLiteral(") ") +
            *status.errorCode);
    Trade trade;
    trade.id = status.txId.value_or(id);
    trade.setProvider(self());
    trade.stateRaw = status.state;
    try {
        trade.amount = AmountConverter::fromBaseUnits(stripN(status.source.amount), status.source.decimals);
        const QJsonValue received = status.destination.amount;
        if (!received.isUndefined() && !received.isNull())
            trade.receiveAmount =
                AmountConverter::fromBaseUnits(stripN(received), status.destination.decimals);
    } catch (const QovaException& e) {
        throw ExchangeProviderResponseException(e.message());
    }
    trade.from = CryptoCurrency::safeParseCurrencyFromString(status.source.symbol);
    if (!status.destination.symbol.isEmpty())
        trade.to = CryptoCurrency::safeParseCurrencyFromString(status.destination.symbol);
    trade.inputAddress = status.source.toAddress;
    trade.payoutAddress = status.destination.toAddress;
    trade.refundAddress = status.sender;
    trade.txId = status.source.txHash;
    std::optional<qint64> seconds = parseUnixSeconds(status.source.timestamp);
    if (!seconds)
        seconds = parseUnixSeconds(status.destination.timestamp);
    if (seconds) {
        const QDateTime created = QDateTime::fromSecsSinceEpoch(*seconds);
        if (created.isValid())
            trade.createdAt = created.toLocalTime();
    }
    co_return trade;
}

QCoro::Task<bool> SwapsXyzExchangeProvider::registerAltVmTx(int chainId, QString txHash, QString txId,
                                                            QString vmId, ExchangeEndpoints endpoints) {
    try {
        const ProviderHttp http({endpoints.swapsXyzApiKey}, endpoints.requestTimeout);
        const QByteArray body = orderedJsonText({{QStringLiteral("txId"), txId},
                                                 {QStringLiteral("vmId"), vmId},
                                                 {QStringLiteral("txHash"), txHash},
                                                 {QStringLiteral("chainId"), chainId}});
        const QUrl target = serviceUrl(endpoints.swapsXyzHost, QStringLiteral("/api/registerTxs"));
        const HttpHeaders sent{{QStringLiteral("x-api-key"), endpoints.swapsXyzApiKey},
                               {QStringLiteral("content-type"), QStringLiteral("application/json")}};
        const HttpResponse response = co_await http.post(target, body, sent);
        if (response.statusCode == 200)
            co_return registrationConfirmed(response.body);
    } catch (...) {
        // A registration that cannot be made is a registration not confirmed.
    }
    co_return false;
}

} // namespace qv
