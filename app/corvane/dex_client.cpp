#include "corvane/dex_client.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

// Plain functions: literals and JSON objects built inside coroutines trip the compiler.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

QMap<QString, QString> query(std::initializer_list<std::pair<const char*, QString>> members) {
    QMap<QString, QString> out;
    for (const auto& [key, value] : members)
        out.insert(QString::fromLatin1(key), value);
    return out;
}

QJsonObject object(std::initializer_list<std::pair<const char*, QJsonValue>> members) {
    QJsonObject out;
    for (const auto& [key, value] : members)
        out.insert(QString::fromLatin1(key), value);
    return out;
}

QString payToken(const DexOrder& order) {
    return order.isSell ? CorvaneConfig::current().kvnToken : dexMarketQuoteToken(order.market);
}

// The open amounts of one market's answer that count for the order.
BigInt openAmounts(const QJsonObject& book, const DexOrder& order, const QString& maker, qint64 now) {
    const QJsonValue open = book.value(QStringLiteral("open"));
    if (!open.isArray())
        throw std::invalid_argument("the DEX answer's open orders are not a list");
    BigInt sum = 0;
    for (const QJsonValue& entry : open.toArray()) {
        const QJsonObject o = entry.toObject();
        if (o.value(QStringLiteral("maker")).toString().toLower() != maker.toLower())
            fail("Unexpected order owner in DEX response.");
        if (o.value(QStringLiteral("isSell")) != QJsonValue(order.isSell))
            continue;
        if (now >= dexAnswerSeconds(o.value(QStringLiteral("expiry"))))
            continue;
        const BigInt amount = dexAnswerInteger(o.value(QStringLiteral("makerAmount")));
        const BigInt filled = dexAnswerInteger(o.value(QStringLiteral("filledAmount")));
        if (amount < filled || filled < 0)
            fail("Invalid order balance.");
        sum += amount - filled;
    }
    return sum;
}

QString approvalDescription(const BigInt& value, const DexOrder& order, const QString& spender) {
    return (value == 0 ? QStringLiteral("Reset") : QStringLiteral("Approve")) + u' ' + units(value, 18, 18) +
           u' ' + (order.isSell ? QStringLiteral("KVN") : dexMarketSymbol(order.market)) +
           QStringLiteral(" for Corvane DEX.\nSpender: ") + spender +
           QStringLiteral("\nThis does not place an order. Review again after confirmation.");
}

QString minimumMessage(const BigInt& minimum, DexMarket market) {
    return QStringLiteral("Minimum order: ") + units(minimum, 18, 18) + u' ' + dexMarketSymbol(market) + u'.';
}

QJsonObject postBody(const DexOrder& order, const QString& signature) {
    return object({{"maker", order.maker},
                   {"isSell", order.isSell},
                   {"makerAmount", QString::fromStdString(order.makerAmount.str())},
                   {"minTakerAmount", QString::fromStdString(order.minTakerAmount.str())},
                   {"expiry", double(order.expiry)},
                   {"salt", QString::number(order.salt)},
                   {"signature", signature}});
}

QJsonObject creditBody(const QString& maker, const QString& hash) {
    return object({{"maker", maker}, {"txHash", hash}});
}

QJsonObject signatureBody(const QString& signature) {
    return object({{"signature", signature}});
}

QMap<QString, QString> marketQuery(DexMarket market) {
    return query({{"market", dexMarketCode(market)}});
}

QList<DexMarket> marketsOf(const DexOrder& order, bool acrossMarkets) {
    if (acrossMarkets && order.isSell)
        return QList<DexMarket>(dexMarkets.begin(), dexMarkets.end());
    return QList<DexMarket>(1, order.market);
}

QList<std::pair<QString, QString>> orderContractGetters(DexMarket market) {
    const CorvaneConfig& config = CorvaneConfig::current();
    return {{QStringLiteral("MOQA"), config.kvnToken.toLower()},
            {QStringLiteral("WBNB"), dexMarketQuoteToken(market).toLower()},
            {QStringLiteral("ROUTER"), config.router.toLower()}};
}

QString kvnToken() {
    return CorvaneConfig::current().kvnToken;
}

QString answerText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return {};
}

} // namespace

DexClient DexClient::of(std::shared_ptr<CorvaneClient> client) {
    CorvaneClient* held = client.get();
    DexRequest request = [held](QString method, QString path, std::optional<QMap<QString, QString>> query,
                                std::optional<QJsonObject> body) {
        return held->session().dexRequest(std::move(method), std::move(path), std::move(query),
                                          std::move(body));
    };
    return DexClient{std::move(client), std::move(request)};
}

QCoro::Task<BigInt> DexClient::balance(QString token) const {
    QCoro::Task<QVariant> read = client->read(text("balanceOf"), {session().maker()}, text("latest"), token);
    const QVariant answer = co_await std::move(read);
    co_return integerOf(answer);
}

QCoro::Task<QJsonObject> DexClient::ledger() const {
    return request(text("GET"), text("/api/gas/ledger"), query({{"maker", session().maker()}}), std::nullopt);
}

QCoro::Task<QJsonObject> DexClient::ticker(DexMarket market) const {
    return request(text("GET"), text("/api/ticker"), query({{"market", dexMarketCode(market)}}),
                   std::nullopt);
}

QCoro::Task<QJsonObject> DexClient::gas() const {
    return request(text("GET"), text("/api/gas/balance"), query({{"maker", session().maker()}}),
                   std::nullopt);
}

QCoro::Task<QJsonObject> DexClient::orders(DexMarket market) const {
    return request(text("GET"), text("/api/orders"),
                   query({{"market", dexMarketCode(market)}, {"maker", session().maker()}}), std::nullopt);
}

QCoro::Task<void> DexClient::credit(QString transactionHash) const {
    QCoro::Task<QJsonObject> sent = request(text("POST"), text("/api/gas/topup"), std::nullopt,
                                            creditBody(session().maker(), transactionHash));
    co_await std::move(sent);
}

QCoro::Task<BigInt> DexClient::committed(DexOrder order, bool acrossMarkets) const {
    QCoro::Task<ChainBlock> latest = client->block();
    const ChainBlock block = co_await std::move(latest);
    const QList<DexMarket> markets = marketsOf(order, acrossMarkets);
    BigInt sum = 0;
    for (DexMarket market : markets) {
        QCoro::Task<QJsonObject> read = orders(market);
        const QJsonObject book = co_await std::move(read);
        sum += openAmounts(book, order, session().maker(), block.timestamp);
    }
    co_return sum;
}

QCoro::Task<std::optional<CorvaneCall>> DexClient::approval(DexOrder order) const {
    const QString token = payToken(order);
    const QString spender = dexMarketContract(order.market);
    QCoro::Task<BigInt> held = committed(order);
    const BigInt needed = order.makerAmount + co_await std::move(held);
    QCoro::Task<QVariant> read =
        client->read(text("allowance"), {session().maker(), spender}, text("latest"), token);
    const QVariant answer = co_await std::move(read);
    const BigInt allowance = integerOf(answer);
    if (allowance >= needed)
        co_return std::nullopt;
    const BigInt value = allowance == 0 ? needed : BigInt(0);
    co_return client->call(text("approve"), {spender, bigIntValue(value)},
                           approvalDescription(value, order, spender), token);
}

QCoro::Task<int> DexClient::verifyMarket(DexMarket market) const {
    QCoro::Task<ChainBlock> latest = client->block();
    const ChainBlock block = co_await std::move(latest);
    const QString contract = dexMarketContract(market);
    const QList<std::pair<QString, QString>> getters = orderContractGetters(market);
    for (const auto& [getter, expected] : getters) {
        QCoro::Task<QVariant> read = client->read(getter, {}, block.number, contract);
        const QVariant answer = co_await std::move(read);
        if (expected.isEmpty() || answer.toString().toLower() != expected)
            fail("Unexpected DEX contract configuration.");
    }
    QCoro::Task<QVariant> pausedRead = client->read(text("paused"), {}, block.number, contract);
    const QVariant paused = co_await std::move(pausedRead);
    if (paused.toBool())
        fail("This market is paused.");
    QCoro::Task<QVariant> feeRead = client->read(text("feeBps"), {}, block.number, contract);
    const BigInt fee = integerOf(co_await std::move(feeRead));
    if (fee > 100)
        fail("Unexpected DEX fee.");
    QCoro::Task<QVariant> taxRead = client->read(text("TAX_BPS"), {}, block.number, kvnToken());
    const BigInt tax = integerOf(co_await std::move(taxRead));
    if (tax != 300)
        fail("KVN tax changed. Refresh the application.");
    co_return fee.convert_to<int>();
}

QCoro::Task<void> DexClient::validate(DexOrder order, int feeBps) const {
    session().assertCurrent();
    QCoro::Task<std::optional<QString>> pendingRead = session().pendingHash();
    const std::optional<QString> pending = co_await std::move(pendingRead);
    if (pending)
        fail("Check the pending transaction first.");
    if (order.maker.toLower() != session().maker().toLower())
        fail("Wallet changed.");
    QCoro::Task<int> verified = verifyMarket(order.market);
    const int fee = co_await std::move(verified);
    if (fee != feeBps)
        fail("Execution fee changed. Review again.");
    QCoro::Task<ChainBlock> latest = client->block();
    const ChainBlock block = co_await std::move(latest);
    if (block.timestamp >= order.expiry)
        fail("Order expired or invalidated. Review again.");
    QCoro::Task<QVariant> saltRead =
        client->read(text("minSalt"), {session().maker()}, block.number, dexMarketContract(order.market));
    const BigInt minSalt = integerOf(co_await std::move(saltRead));
    if (BigInt(order.salt) < minSalt)
        fail("Order expired or invalidated. Review again.");
    QCoro::Task<BigInt> balanceRead = balance(payToken(order));
    const BigInt held = co_await std::move(balanceRead);
    QCoro::Task<BigInt> committedRead = committed(order, true);
    const BigInt promised = co_await std::move(committedRead);
    if (held < order.makerAmount + promised)
        fail("Insufficient uncommitted token balance. Cancel open orders or reduce the amount.");
    QCoro::Task<QJsonObject> tickerRead = ticker(order.market);
    const QJsonObject market = co_await std::move(tickerRead);
    BigInt minimum = 0;
    try {
        minimum = dexAnswerInteger(market.value(text("minOrderQuote")));
    } catch (const std::invalid_argument&) {
        fail("Market minimum unavailable. Try again.");
    }
    if ((order.isSell ? order.minTakerAmount : order.makerAmount) < minimum)
        throw CorvaneException(minimumMessage(minimum, order.market));
}

QCoro::Task<QString> DexClient::cancel(QString orderHash, QString signature) const {
    static const QRegularExpression form(QRegularExpression::anchoredPattern(text("0x[0-9a-fA-F]{64}")));
    if (!form.match(orderHash).hasMatch())
        fail("Invalid order hash.");
    session().assertCurrent();
    QCoro::Task<QJsonObject> sent =
        request(text("DELETE"), text("/api/orders/") + orderHash, std::nullopt, signatureBody(signature));
    const QJsonObject answer = co_await std::move(sent);
    co_return answerText(answer.value(text("status")));
}

QCoro::Task<void> DexClient::post(DexOrder order, QString signature) const {
    session().assertCurrent();
    QCoro::Task<QJsonObject> sent =
        request(text("POST"), text("/api/orders"), marketQuery(order.market), postBody(order, signature));
    const QJsonObject answer = co_await std::move(sent);
    if (answerText(answer.value(text("orderHash"))).toLower() != order.hash().toLower())
        fail("Order response could not be verified. Check order status before retrying.");
}

} // namespace qv
