#include "corvane/dex_liquidity.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qv {

namespace {

constexpr int kTaxBps = 300;
// What a prepared deposit or withdrawal leaves the chain to include it.
constexpr qint64 kDeadlineSeconds = 600;

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

BigInt afterTax(const BigInt& amount) {
    return amount - amount * kTaxBps / 10000;
}

BigInt lessSlippage(const BigInt& amount, int slippage) {
    return amount * (10000 - slippage) / 10000;
}

// Basis points as percent in the shortest decimal form with at least one decimal: 100 "1.0", 25 "0.25".
QString slippageText(int slippage) {
    const int fraction = slippage % 100;
    QString text = QString::number(slippage / 100) + u'.';
    if (fraction % 10 == 0)
        return text + QString::number(fraction / 10);
    return text + QString::number(fraction).rightJustified(2, u'0');
}

QString amountText(const BigInt& amount) {
    return units(amount, 18, 18);
}

struct Getter {
    QString function;
    QString expected;
};

QList<Getter> configuredGetters() {
    const CorvaneConfig& config = CorvaneConfig::current();
    return {{QStringLiteral("kvn"), config.kvnToken.toLower()},
            {QStringLiteral("wbnb"), config.wbnbToken.toLower()},
            {QStringLiteral("pair"), config.pair.toLower()},
            {QStringLiteral("router"), config.router.toLower()}};
}

QJsonObject probeCall(const QString& zap, const QString& data, const BigInt& value, const QString& from) {
    return QJsonObject{{QStringLiteral("to"), zap},
                       {QStringLiteral("data"), data},
                       {QStringLiteral("value"), hexQuantity(value)},
                       {QStringLiteral("from"), from}};
}

QJsonArray probeParams(const QJsonObject& call) {
    return QJsonArray{call, QStringLiteral("latest")};
}

} // namespace

BigInt DexLpPosition::ownedKvn() const {
    return lpSupply == 0 ? BigInt(0) : kvnReserve * lpBalance / lpSupply;
}

BigInt DexLpPosition::ownedBnb() const {
    return lpSupply == 0 ? BigInt(0) : bnbReserve * lpBalance / lpSupply;
}

BigInt DexLpPosition::netKvn() const {
    return afterTax(ownedKvn());
}

DexLiquidityClient::DexLiquidityClient(std::shared_ptr<CorvaneClient> client)
    : m_client(client), m_zap(client, CorvaneConfig::current().zap, dexAbi(DexAbiRole::zap)),
      m_pair(client, CorvaneConfig::current().pair, dexAbi(DexAbiRole::pair)) {}

QCoro::Task<DexLpPosition> DexLiquidityClient::position() {
    const QList<Getter> getters = configuredGetters();
    // A build without the zap or one of its counterparts refuses before any request.
    if (m_zap.address().isEmpty())
        fail("Unexpected liquidity contract.");
    for (const Getter& getter : getters)
        if (getter.expected.isEmpty())
            fail("Unexpected liquidity contract.");
    QCoro::Task<ChainBlock> latest = m_client->block();
    const ChainBlock block = co_await std::move(latest);
    for (const Getter& getter : getters) {
        QCoro::Task<QVariant> read = m_zap.read(getter.function, {}, block.number);
        const QVariant answer = co_await std::move(read);
        if (answer.toString().toLower() != getter.expected)
            fail("Unexpected liquidity contract.");
    }
    const QString kvn = CorvaneConfig::current().kvnToken;
    QCoro::Task<QVariant> taxRead = m_client->read(QStringLiteral("TAX_BPS"), {}, block.number, kvn);
    const QVariant tax = co_await std::move(taxRead);
    if (integerOf(tax) != kTaxBps)
        fail("KVN tax changed.");

    QCoro::Task<QVariant> reservesRead = m_zap.read(QStringLiteral("reserves"), {}, block.number);
    const QVariantList reserves = (co_await std::move(reservesRead)).toList();
    if (reserves.size() != 2)
        throw std::invalid_argument("the zap's reserves are not two values");
    QCoro::Task<QVariant> supplyRead = m_pair.read(QStringLiteral("totalSupply"), {}, block.number);
    const QVariant supply = co_await std::move(supplyRead);
    QCoro::Task<QVariant> balanceRead = m_client->read(
        QStringLiteral("balanceOf"), {m_client->session().maker()}, block.number, m_pair.address());
    const QVariant balance = co_await std::move(balanceRead);
    DexLpPosition position;
    position.kvnReserve = integerOf(reserves.at(0));
    position.bnbReserve = integerOf(reserves.at(1));
    position.lpSupply = integerOf(supply);
    position.lpBalance = integerOf(balance);
    co_return position;
}

QCoro::Task<CorvaneCall> DexLiquidityClient::add(BigInt kvnIn, BigInt bnbIn, int slippage) {
    QCoro::Task<DexLpPosition> checks = position();
    co_await std::move(checks);
    if (kvnIn < 0 || bnbIn < 0 || kvnIn + bnbIn == 0 || slippage < 10 || slippage > 500)
        fail("Enter a deposit amount and slippage from 0.1% to 5%.");
    const QString maker = m_client->session().maker();
    QCoro::Task<QVariant> kvnRead = m_client->read(
        QStringLiteral("balanceOf"), {maker}, QStringLiteral("latest"), CorvaneConfig::current().kvnToken);
    const BigInt kvnBalance = integerOf(co_await std::move(kvnRead));
    if (kvnIn > kvnBalance)
        fail("Insufficient KVN.");
    QCoro::Task<ChainBlock> latest = m_client->block();
    const ChainBlock block = co_await std::move(latest);
    const qint64 deadline = block.timestamp + kDeadlineSeconds;

    // The deposit as it would run now, from the wallet: the LP it would mint.
    const QString probeData = m_zap.encode(
        QStringLiteral("add"), {bigIntValue(kvnIn), bigIntValue(BigInt(1)), bigIntValue(BigInt(deadline))});
    QCoro::Task<QJsonValue> probe = m_client->rpc(
        QStringLiteral("eth_call"), probeParams(probeCall(m_zap.address(), probeData, bnbIn, maker)));
    const QJsonValue probed = co_await std::move(probe);
    if (!probed.isString())
        throw std::invalid_argument("the node's eth_call answer is not a text");
    const BigInt lp = integerOf(m_zap.decode(QStringLiteral("add"), probed.toString()));
    const BigInt minLp = lessSlippage(lp, slippage);
    if (minLp <= 0)
        fail("Deposit is too small.");

    const QString description = QStringLiteral("Add ") + amountText(kvnIn) + QStringLiteral(" KVN + ") +
                                amountText(bnbIn) + QStringLiteral(" BNB\nMinimum LP received: ") +
                                amountText(minLp) + QStringLiteral("\nSlippage: ") + slippageText(slippage) +
                                QStringLiteral("%\nKVN tax: 3% per pool transfer. Automatic balancing may "
                                               "involve multiple taxable transfers.\nLP value and asset "
                                               "quantities change with trading.\nContract: ") +
                                m_zap.address();
    CorvaneCall call = m_zap.call(QStringLiteral("add"),
                                  {bigIntValue(kvnIn), bigIntValue(minLp), bigIntValue(BigInt(deadline))},
                                  description, bnbIn, deadline);
    co_return call;
}

QCoro::Task<CorvaneCall> DexLiquidityClient::remove(BigInt lp, int slippage) {
    QCoro::Task<DexLpPosition> read = position();
    const DexLpPosition held = co_await std::move(read);
    const auto [minKvn, minBnb] = lpWithdrawalMinimum(held, lp, slippage);
    QCoro::Task<ChainBlock> latest = m_client->block();
    const ChainBlock block = co_await std::move(latest);
    const qint64 deadline = block.timestamp + kDeadlineSeconds;
    const QString description = QStringLiteral("Withdraw ") + amountText(lp) +
                                QStringLiteral(" LP\nMinimum received after KVN tax:\n") +
                                amountText(minKvn) + QStringLiteral(" KVN + ") + amountText(minBnb) +
                                QStringLiteral(" BNB\nSlippage: ") + slippageText(slippage) +
                                QStringLiteral("%; network fee is separate.\nContract: ") + m_zap.address();
    CorvaneCall call =
        m_zap.call(QStringLiteral("remove"),
                   {bigIntValue(lp), bigIntValue(minKvn), bigIntValue(minBnb), bigIntValue(BigInt(deadline))},
                   description, std::nullopt, deadline);
    co_return call;
}

QCoro::Task<std::optional<CorvaneCall>> DexLiquidityClient::approval(BigInt amount, bool removing) {
    const QString token = removing ? m_pair.address() : CorvaneConfig::current().kvnToken;
    const QString symbol = removing ? QStringLiteral("LP") : QStringLiteral("KVN");
    QCoro::Task<std::optional<CorvaneCall>> needed =
        dexApproval(m_client, token, m_zap.address(), std::move(amount), symbol);
    std::optional<CorvaneCall> call = co_await std::move(needed);
    co_return call;
}

std::pair<BigInt, BigInt> lpWithdrawalMinimum(const DexLpPosition& position, const BigInt& lp, int slippage) {
    if (lp <= 0 || lp > position.lpBalance || position.lpSupply <= 0 || slippage < 10 || slippage > 500)
        fail("Invalid liquidity withdrawal.");
    const BigInt kvnOut = position.kvnReserve * lp / position.lpSupply;
    const BigInt minKvn = lessSlippage(afterTax(kvnOut), slippage);
    const BigInt minBnb = lessSlippage(position.bnbReserve * lp / position.lpSupply, slippage);
    if (minKvn == 0 || minBnb == 0)
        fail("Withdrawal is too small.");
    return {minKvn, minBnb};
}

BigInt lpCounterpart(const BigInt& amount, bool kvnSide, const DexLpPosition& position) {
    if (position.kvnReserve <= 0 || position.bnbReserve <= 0)
        fail("Pool ratio unavailable.");
    if (kvnSide)
        return ceilDiv(afterTax(amount) * position.bnbReserve, position.kvnReserve);
    return amount * position.kvnReserve / position.bnbReserve * 10000 / 9700;
}

std::pair<BigInt, BigInt> lpMaxPair(const BigInt& kvnBalance, const BigInt& bnbBalance, bool kvnSide,
                                    const DexLpPosition& position) {
    if (kvnBalance < 0 || bnbBalance < 0)
        fail("Invalid balance.");
    if (kvnBalance == 0 || bnbBalance == 0)
        return {0, 0};
    BigInt lo = 0;
    BigInt hi = kvnSide ? kvnBalance : bnbBalance;
    const BigInt& limit = kvnSide ? bnbBalance : kvnBalance;
    while (lo < hi) {
        const BigInt mid = (lo + hi + 1) / 2;
        if (lpCounterpart(mid, kvnSide, position) > limit)
            hi = mid - 1;
        else
            lo = mid;
    }
    const BigInt c = lpCounterpart(lo, kvnSide, position);
    if (c == 0)
        return {0, 0};
    return kvnSide ? std::pair{lo, c} : std::pair{c, lo};
}

} // namespace qv
