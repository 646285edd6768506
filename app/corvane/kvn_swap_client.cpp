#include "corvane/kvn_swap_client.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

QString lower(const QString& address) {
    return address.toLower();
}

QString kvn() {
    return lower(CorvaneConfig::current().kvnToken);
}
QString usdt() {
    return lower(CorvaneConfig::current().usdtToken);
}
QString wbnb() {
    return lower(CorvaneConfig::current().wbnbToken);
}
QString router() {
    return lower(CorvaneConfig::current().router);
}
QString pair() {
    return lower(CorvaneConfig::current().pair);
}

QString functionName(const char* name) {
    return QString::fromLatin1(name);
}

BigInt lessTax(const BigInt& amount) {
    return amount - amount * KvnSwapClient::kTaxBps / 10000;
}

QString approvalText(const BigInt& amount, const QString& symbol) {
    if (amount == 0)
        return QStringLiteral("Reset ") + symbol +
               QStringLiteral(
                   " allowance for PancakeSwap V2. Review again to approve the exact swap amount.");
    return QStringLiteral("Approve exactly ") + units(amount, 18, 18) + QLatin1Char(' ') + symbol +
           QStringLiteral(" for PancakeSwap V2.\nSpender: ") + router() +
           QStringLiteral("\nThis approves spending; it does not execute the swap.");
}

QString swapText(const KvnSwapQuote& q, const QString& paid, const QString& received, bool viaWbnb) {
    QStringList lines;
    lines << (q.buy ? QStringLiteral("Buy KVN") : QStringLiteral("Sell KVN")) +
                 QStringLiteral(" · PancakeSwap V2");
    lines << QStringLiteral("Pay: ") + units(q.amountIn, 18, 18) + QLatin1Char(' ') + paid;
    lines << QStringLiteral("Expected: ") + units(q.expectedOut, 18, 18) + QLatin1Char(' ') + received;
    lines << QStringLiteral("Minimum received: ") + units(q.minimumOut, 18, 18) + QLatin1Char(' ') + received;
    lines << QStringLiteral("KVN tax: 3% (included). Slippage: 1% after tax.");
    lines << QStringLiteral("Route: ") + paid + (viaWbnb ? QStringLiteral(" → WBNB") : QString()) +
                 QStringLiteral(" → ") + received;
    lines << QStringLiteral("Recipient: ") + q.maker;
    return lines.join(QLatin1Char('\n'));
}

QVariantList pathValue(const QStringList& path) {
    QVariantList list;
    for (const QString& a : path)
        list.push_back(a);
    return list;
}

// The router's answer is one positive amount per hop, starting with what goes in.
bool plausibleAmounts(const QVariantList& amounts, int pathLength, const BigInt& input) {
    if (amounts.size() != pathLength)
        return false;
    for (const QVariant& a : amounts) {
        if (!a.canConvert<BigInt>() || a.value<BigInt>() <= 0)
            return false;
    }
    return amounts.front().value<BigInt>() == input;
}

} // namespace

QStringList KvnSwapQuote::path() const {
    QStringList route;
    if (lower(quoteToken) == usdt())
        route = {usdt(), wbnb(), kvn()};
    else
        route = {wbnb(), kvn()};
    if (!buy)
        std::reverse(route.begin(), route.end());
    return route;
}

KvnSwapClient::KvnSwapClient(std::shared_ptr<CorvaneClient> client, QString quoteToken)
    : m_client(std::move(client)), m_quoteToken(std::move(quoteToken)) {
    const CorvaneConfig& config = CorvaneConfig::current();
    if (m_quoteToken.isEmpty() || (m_quoteToken != config.usdtToken && m_quoteToken != config.wbnbToken))
        throw std::invalid_argument("Unsupported swap token");
}

QString KvnSwapClient::quoteSymbol() const {
    return lower(m_quoteToken) == usdt() ? QStringLiteral("USDT") : QStringLiteral("WBNB");
}

QString KvnSwapClient::paidSymbol(bool buy) const {
    return buy ? quoteSymbol() : QStringLiteral("KVN");
}

QString KvnSwapClient::receivedSymbol(bool buy) const {
    return buy ? QStringLiteral("KVN") : quoteSymbol();
}

QString KvnSwapClient::paidToken(bool buy) const {
    return buy ? lower(m_quoteToken) : kvn();
}

QCoro::Task<BigInt> KvnSwapClient::balance(bool buy, std::optional<ChainBlock> block) {
    if (!block) {
        QCoro::Task<ChainBlock> latest = m_client->block();
        block = co_await std::move(latest);
    }
    const QString maker = m_client->session().maker();
    QCoro::Task<QVariant> read =
        m_client->read(functionName("balanceOf"), {maker}, block->number, paidToken(buy));
    const QVariant value = co_await std::move(read);
    const BigInt amount = value.value<BigInt>();
    co_return amount;
}

QCoro::Task<void> KvnSwapClient::market(ChainBlock block) {
    const QString at = block.number;
    const QString token = kvn();
    QCoro::Task<QVariant> rewardRouter = m_client->read(functionName("rewardRouter"), {}, at, token);
    const QString readRouter = lower((co_await std::move(rewardRouter)).toString());
    QCoro::Task<QVariant> rewardPair = m_client->read(functionName("rewardPair"), {}, at, token);
    const QString readPair = lower((co_await std::move(rewardPair)).toString());
    QCoro::Task<QVariant> weth = m_client->read(functionName("WETH"), {}, at, router());
    const QString readWeth = lower((co_await std::move(weth)).toString());
    if (readRouter != router() || readPair != pair() || readWeth != wbnb())
        fail("Unexpected KVN market configuration.");
    QCoro::Task<QVariant> tax = m_client->read(functionName("TAX_BPS"), {}, at, token);
    const BigInt readTax = (co_await std::move(tax)).value<BigInt>();
    QCoro::Task<QVariant> marketPair =
        m_client->read(functionName("automatedMarketMakerPairs"), {pair()}, at, token);
    const bool isPair = (co_await std::move(marketPair)).toBool();
    if (readTax != kTaxBps || !isPair)
        fail("Unexpected KVN market tax.");
    QCoro::Task<QVariant> kvnDecimals = m_client->read(functionName("decimals"), {}, at, token);
    const BigInt tokenDecimals = (co_await std::move(kvnDecimals)).value<BigInt>();
    QCoro::Task<QVariant> usdtDecimals = m_client->read(functionName("decimals"), {}, at, usdt());
    const BigInt quoteDecimals = (co_await std::move(usdtDecimals)).value<BigInt>();
    if (tokenDecimals != 18 || quoteDecimals != 18)
        fail("Unexpected token precision.");
}

QCoro::Task<KvnSwapQuote> KvnSwapClient::quote(QString amountText, bool buy) {
    const BigInt amount = parseAmount(amountText);
    QCoro::Task<ChainBlock> latest = m_client->block();
    const ChainBlock block = co_await std::move(latest);
    QCoro::Task<void> checked = market(block);
    co_await std::move(checked);
    QCoro::Task<BigInt> held = balance(buy, block);
    if (amount > co_await std::move(held))
        fail("Insufficient wallet token balance.");
    KvnSwapQuote q;
    q.buy = buy;
    q.amountIn = amount;
    q.quoteToken = m_quoteToken;
    // The token keeps 3 % of what is sent into the pair.
    const BigInt input = buy ? amount : lessTax(amount);
    const QStringList path = q.path();
    QCoro::Task<QVariant> asked = m_client->read(
        functionName("getAmountsOut"), {bigIntValue(input), pathValue(path)}, block.number, router());
    const QVariantList amounts = (co_await std::move(asked)).toList();
    if (!plausibleAmounts(amounts, static_cast<int>(path.size()), input))
        fail("Swap quote is unavailable.");
    const BigInt last = amounts.back().value<BigInt>();
    // ... and 3 % of what leaves it.
    q.expectedOut = buy ? lessTax(last) : last;
    q.minimumOut = ceilDiv(q.expectedOut * (10000 - kToleranceBps), BigInt(10000));
    if (q.minimumOut <= 0)
        fail("Amount is too small.");
    q.deadline = block.timestamp + kDeadlineSeconds;
    q.maker = m_client->session().maker();
    co_return q;
}

QCoro::Task<ChainBlock> KvnSwapClient::validate(KvnSwapQuote quote) {
    CorvaneSession& session = m_client->session();
    session.assertCurrent();
    if (lower(quote.maker) != lower(session.maker()))
        fail("Wallet changed. Review a new quote.");
    QCoro::Task<std::optional<QString>> pending = session.pendingHash();
    if ((co_await std::move(pending)).has_value())
        fail("Check the pending transaction first.");
    QCoro::Task<ChainBlock> latest = m_client->block();
    const ChainBlock block = co_await std::move(latest);
    if (quote.deadline <= block.timestamp)
        fail("Quote expired. Review a new quote.");
    QCoro::Task<BigInt> held = balance(quote.buy, block);
    if (quote.amountIn > co_await std::move(held))
        fail("Available token balance has changed.");
    co_return block;
}

QCoro::Task<std::optional<CorvaneCall>> KvnSwapClient::approval(KvnSwapQuote quote) {
    QCoro::Task<ChainBlock> validated = validate(quote);
    const ChainBlock block = co_await std::move(validated);
    const QString token = paidToken(quote.buy);
    QCoro::Task<QVariant> read =
        m_client->read(functionName("allowance"), {quote.maker, router()}, block.number, token);
    const BigInt allowance = (co_await std::move(read)).value<BigInt>();
    if (allowance >= quote.amountIn)
        co_return std::nullopt;
    // A smaller allowance is first reset: some tokens refuse to change a non-zero one.
    const BigInt approved = allowance == 0 ? quote.amountIn : BigInt(0);
    std::optional<CorvaneCall> call =
        m_client->call(functionName("approve"), {router(), bigIntValue(approved)},
                       approvalText(approved, paidSymbol(quote.buy)), token);
    co_return call;
}

QCoro::Task<CorvaneCall> KvnSwapClient::swap(KvnSwapQuote quote) {
    QCoro::Task<ChainBlock> validated = validate(quote);
    co_await std::move(validated);
    QCoro::Task<std::optional<CorvaneCall>> needed = approval(quote);
    if ((co_await std::move(needed)).has_value())
        fail("Approve the token before swapping.");
    const QString description =
        swapText(quote, paidSymbol(quote.buy), receivedSymbol(quote.buy), lower(quote.quoteToken) == usdt());
    CorvaneCall call =
        m_client->call(functionName("swapExactTokensForTokensSupportingFeeOnTransferTokens"),
                       {bigIntValue(quote.amountIn), bigIntValue(quote.minimumOut), pathValue(quote.path()),
                        quote.maker, bigIntValue(BigInt(quote.deadline))},
                       description, router(), quote.deadline);
    co_return call;
}

} // namespace qv
