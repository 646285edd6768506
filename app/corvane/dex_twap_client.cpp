#include "corvane/dex_twap_client.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"
#include "corvane/dex_typed.h"

#include "core_services/settle.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace qv {

namespace {

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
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

// Plain functions: literals inside coroutines trip the compiler.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QString kvnToken() {
    return CorvaneConfig::current().kvnToken;
}

QString usdtToken() {
    return CorvaneConfig::current().usdtToken.toLower();
}

QJsonObject planObject(const DexJson& plan) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(plan.dump())).object();
}

// The plan as the wallet's builder orders it, for its hash.
DexJson orderedPlan(const QJsonObject& plan) {
    DexJson out = DexJson::object();
    for (const char* key : {"maker", "isSell", "totalIn", "maxSlice", "minTotalOut", "start", "end",
                            "interval", "maxImpactBps", "nonce"}) {
        const QJsonValue value = plan.value(QLatin1String(key));
        if (value.isBool())
            out[key] = value.toBool();
        else
            out[key] = value.toString().toStdString();
    }
    return out;
}

QString planText(const DexJson& plan, const char* key) {
    const auto found = plan.find(key);
    if (found == plan.end() || !found->is_string())
        throw std::invalid_argument(std::string("the plan has no text ") + key);
    return QString::fromStdString(found->get<std::string>());
}

bool planSells(const DexJson& plan) {
    const auto found = plan.find("isSell");
    return found != plan.end() && found->is_boolean() && found->get<bool>();
}

QMap<QString, QString> textQuery(std::initializer_list<std::pair<const char*, QString>> members) {
    QMap<QString, QString> out;
    for (const auto& [key, value] : members)
        out.insert(QString::fromLatin1(key), value);
    return out;
}

QMap<QString, QString> makerQuery(const QString& maker) {
    return textQuery({{"maker", maker}});
}

QMap<QString, QString> schedulesQuery(const QString& maker, DexMarket market) {
    return textQuery({{"maker", maker}, {"market", dexMarketCode(market)}});
}

QMap<QString, QString> ordersQuery(const QString& maker, DexMarket market) {
    return textQuery({{"market", dexMarketCode(market)}, {"maker", maker}});
}

QMap<QString, QString> previewQuery(DexMarket market, const BigInt& amount, bool isSell, qint64 duration,
                                    int toleranceBps) {
    return textQuery({{"market", dexMarketCode(market)},
                      {"amount", QString::fromStdString(amount.str())},
                      {"is_sell", isSell ? QStringLiteral("true") : QStringLiteral("false")},
                      {"duration", QString::number(duration)},
                      {"tolerance_bps", QString::number(toleranceBps)}});
}

QJsonObject submitBody(const QString& marketCode, const DexJson& plan, const QString& signature) {
    QJsonObject out;
    out.insert(QStringLiteral("market"), marketCode);
    out.insert(QStringLiteral("plan"), planObject(plan));
    out.insert(QStringLiteral("signature"), signature);
    return out;
}

void checkGasAccount(const QJsonObject& account, const QString& keeper) {
    bool valid = account.value(QStringLiteral("keeper")).toString().toLower() == keeper &&
                 account.value(QStringLiteral("depositData")) == QJsonValue(twapDepositTag());
    try {
        const BigInt free = dexAnswerInteger(account.value(QStringLiteral("freeWei")));
        const BigInt reserved = dexAnswerInteger(account.value(QStringLiteral("reservedWei")));
        const BigInt total = dexAnswerInteger(account.value(QStringLiteral("balanceWei")));
        valid = valid && free >= 0 && reserved >= 0 && total == free + reserved;
    } catch (const std::invalid_argument&) {
        valid = false;
    }
    if (!valid)
        fail("TWAP gas account could not be verified.");
}

// The open limit orders of one market's answer on the side, of the maker, not yet expired.
BigInt openOrderAmounts(const QJsonObject& book, bool isSell, const QString& maker, qint64 now) {
    const QJsonValue open = book.value(QStringLiteral("open"));
    if (!open.isArray())
        throw std::invalid_argument("the DEX answer's open orders are not a list");
    BigInt sum = 0;
    for (const QJsonValue& entry : open.toArray()) {
        const QJsonObject o = entry.toObject();
        if (o.value(QStringLiteral("maker")).toString().toLower() != maker.toLower())
            fail("Unexpected order owner.");
        if (o.value(QStringLiteral("isSell")) != QJsonValue(isSell) ||
            dexAnswerSeconds(o.value(QStringLiteral("expiry"))) <= now)
            continue;
        const BigInt rest = dexAnswerInteger(o.value(QStringLiteral("makerAmount"))) -
                            dexAnswerInteger(o.value(QStringLiteral("filledAmount")));
        if (rest < 0)
            fail("Invalid order balance.");
        sum += rest;
    }
    return sum;
}

QString cancelDescription(const QString& nonce) {
    return QStringLiteral(
               "Cancel the unfilled remainder of this TWAP schedule on BSC.\n"
               "Already executed swaps remain completed. Execution may continue until cancellation "
               "confirms.\nNonce: ") +
           nonce;
}

QString symbolOf(bool isSell, DexMarket market) {
    return isSell ? QStringLiteral("KVN") : dexMarketSymbol(market);
}

QString spentToken(bool isSell, DexMarket market) {
    return isSell ? CorvaneConfig::current().kvnToken : dexMarketQuoteToken(market);
}

QList<DexMarket> marketsFor(bool isSell, bool thisContractOnly, DexMarket own) {
    if (!isSell || thisContractOnly)
        return QList<DexMarket>(1, own);
    return QList<DexMarket>(dexMarkets.begin(), dexMarkets.end());
}

} // namespace

BigInt TwapRow::total() const {
    return dexAnswerInteger(plan().value(QStringLiteral("totalIn")));
}

QString TwapRow::hash() const {
    const QJsonValue value = item.value(QStringLiteral("hash"));
    if (!value.isString())
        throw std::invalid_argument("a schedule's hash is not a text");
    return value.toString();
}

bool TwapRow::active() const {
    return !cancelled && spent < total() &&
           BigInt(blockTime) < dexAnswerInteger(plan().value(QStringLiteral("end")));
}

QString TwapRow::status() const {
    if (cancelled)
        return QStringLiteral("Cancelled");
    if (spent >= total())
        return QStringLiteral("Completed");
    if (!active())
        return QStringLiteral("Expired");
    const QJsonValue execution = item.value(QStringLiteral("execution"));
    if (execution.isObject() && execution.toObject().contains(QStringLiteral("status"))) {
        const QJsonValue status = execution.toObject().value(QStringLiteral("status"));
        return status.isString() ? status.toString() : QString::number(status.toDouble());
    }
    return QStringLiteral("queued");
}

DexTwapClient::DexTwapClient(DexClient dex, DexMarket market, std::function<qint64()> unixNow)
    : m_dex(std::move(dex)), m_market(market),
      m_contract(m_dex.client, dexTwapContract(market), dexAbi(DexAbiRole::twapContract)),
      m_unixNow(std::move(unixNow)) {}

qint64 DexTwapClient::now() const {
    return m_unixNow ? m_unixNow() : QDateTime::currentSecsSinceEpoch();
}

QCoro::Task<QString> DexTwapClient::verify() {
    QCoro::Task<ChainBlock> latest = m_dex.client->block();
    const ChainBlock block = co_await std::move(latest);
    for (const Getter& getter : configuredGetters()) {
        QCoro::Task<QVariant> read = m_contract.read(getter.function, {}, block.number);
        const QVariant answer = co_await std::move(read);
        if (getter.expected.isEmpty() || answer.toString().toLower() != getter.expected)
            fail("Unexpected TWAP configuration.");
    }
    QCoro::Task<QVariant> taxRead = m_dex.client->read(text("TAX_BPS"), {}, block.number, kvnToken());
    const QVariant tax = co_await std::move(taxRead);
    if (integerOf(tax) != 300)
        fail("KVN tax changed.");
    if (m_market == DexMarket::usdt) {
        const DexContract usdtView(m_dex.client, m_contract.address(), dexAbi(DexAbiRole::usdtTwapContract));
        QCoro::Task<QVariant> usdtRead = usdtView.read(text("usdt"), {}, block.number);
        const QVariant usdt = co_await std::move(usdtRead);
        const QString expected = usdtToken();
        if (expected.isEmpty() || usdt.toString().toLower() != expected)
            fail("Unexpected USDT route.");
    }
    QCoro::Task<QVariant> keeperRead = m_contract.read(text("keeper"), {}, block.number);
    const QVariant keeper = co_await std::move(keeperRead);
    co_return keeper.toString().toLower();
}

QCoro::Task<QJsonObject> DexTwapClient::api(QString route, QMap<QString, QString> query,
                                            std::optional<QJsonObject> body) const {
    const QString method = body ? text("POST") : text("GET");
    QCoro::Task<QJsonObject> sent =
        m_dex.request(method, text("/api/corvane/") + route, query, std::move(body));
    QJsonObject answer = co_await std::move(sent);
    co_return answer;
}

QCoro::Task<QJsonObject> DexTwapClient::gas() {
    QCoro::Task<QString> verified = verify();
    const QString keeper = co_await std::move(verified);
    QCoro::Task<QJsonObject> read = api(text("gas/balance"), makerQuery(m_dex.session().maker()));
    QJsonObject account = co_await std::move(read);
    checkGasAccount(account, keeper);
    co_return account;
}

QCoro::Task<TwapPreview> DexTwapClient::preview(BigInt amount, bool isSell, qint64 duration,
                                                int toleranceBps) {
    QCoro::Task<QString> verified = verify();
    co_await std::move(verified);
    QCoro::Task<QJsonObject> read =
        api(text("schedule-preview"), previewQuery(m_market, amount, isSell, duration, toleranceBps));
    const QJsonObject response = co_await std::move(read);
    TwapPreview quote(response, amount, duration, m_market, now(), toleranceBps);
    QCoro::Task<QVariant> feeRead = m_contract.read(text("feeBps"));
    const QVariant fee = co_await std::move(feeRead);
    if (integerOf(fee) != quote.number(text("feeBps")))
        fail("Execution fee changed.");
    QCoro::Task<ChainBlock> latest = m_dex.client->block();
    const ChainBlock block = co_await std::move(latest);
    QCoro::Task<void> priced = checkPrice(quote.plan(m_dex.session().maker(), isSell, block.timestamp));
    co_await std::move(priced);
    co_return quote;
}

QCoro::Task<void> DexTwapClient::checkPrice(DexJson plan) {
    const BigInt maxSlice = bigIntFromDecimalDigits(planText(plan, "maxSlice"));
    const BigInt minTotalOut = bigIntFromDecimalDigits(planText(plan, "minTotalOut"));
    const BigInt totalIn = bigIntFromDecimalDigits(planText(plan, "totalIn"));
    QCoro::Task<QVariant> read = m_contract.read(text("quote"), {planSells(plan), bigIntValue(maxSlice)});
    const QVariantList answer = (co_await std::move(read)).toList();
    if (answer.size() != 2)
        throw std::invalid_argument("the TWAP quote has not two values");
    const BigInt out = integerOf(answer.at(0));
    const BigInt impact = integerOf(answer.at(1));
    if (totalIn <= 0 || impact > 50 || out < ceilDiv(maxSlice * minTotalOut, totalIn))
        fail("Liquidity or price changed. Review a fresh schedule.");
}

QCoro::Task<BigInt> DexTwapClient::committed(bool isSell, bool thisContractOnly) {
    const QString maker = m_dex.session().maker();
    BigInt sum = 0;
    for (DexMarket market : marketsFor(isSell, thisContractOnly, m_market)) {
        DexTwapClient other(m_dex, market, m_unixNow);
        DexTwapClient& client = market == m_market ? *this : other;
        QCoro::Task<QList<TwapRow>> read = client.rows();
        const QList<TwapRow> schedules = co_await std::move(read);
        for (const TwapRow& row : schedules)
            if (row.active() && row.plan().value(text("isSell")) == QJsonValue(isSell))
                sum += row.total() - row.spent;
        if (thisContractOnly)
            continue;
        QCoro::Task<QJsonObject> booked =
            m_dex.request(text("GET"), text("/api/orders"), ordersQuery(maker, market), std::nullopt);
        const QJsonObject book = co_await std::move(booked);
        sum += openOrderAmounts(book, isSell, maker, now());
    }
    co_return sum;
}

QCoro::Task<std::optional<CorvaneCall>> DexTwapClient::approval(BigInt totalIn, bool isSell) {
    const QString token = spentToken(isSell, m_market);
    QCoro::Task<BigInt> held = m_dex.balance(token);
    const BigInt balance = co_await std::move(held);
    QCoro::Task<BigInt> promised = committed(isSell);
    const BigInt all = co_await std::move(promised);
    if (balance < totalIn + all)
        fail("Insufficient uncommitted balance. Cancel existing orders or reduce the amount.");
    QCoro::Task<BigInt> own = committed(isSell, true);
    const BigInt target = totalIn + co_await std::move(own);
    QCoro::Task<std::optional<CorvaneCall>> needed =
        dexApproval(m_dex.client, token, m_contract.address(), target, symbolOf(isSell, m_market));
    std::optional<CorvaneCall> call = co_await std::move(needed);
    co_return call;
}

QCoro::Task<void> DexTwapClient::validate(TwapPreview preview, DexJson plan) {
    QCoro::Task<QString> verified = verify();
    co_await std::move(verified);
    if (now() - preview.integer(text("quotedAt")) > 60)
        fail("Quote expired. Review again.");
    QCoro::Task<std::optional<QString>> pendingRead = m_dex.session().pendingHash();
    const std::optional<QString> pending = co_await std::move(pendingRead);
    if (pending)
        fail("Check the pending transaction first.");
    QCoro::Task<void> priced = checkPrice(plan);
    co_await std::move(priced);
    QCoro::Task<std::optional<CorvaneCall>> approving =
        approval(preview.number(text("totalIn")), planSells(plan));
    const std::optional<CorvaneCall> call = co_await std::move(approving);
    if (call)
        fail("Approval changed. Review again.");
    if (preview.response().value(text("gasPrepay")).toBool()) {
        QCoro::Task<QJsonObject> account = gas();
        const QJsonObject held = co_await std::move(account);
        if (dexAnswerInteger(held.value(text("freeWei"))) < preview.number(text("totalGasWei")))
            fail("Top up TWAP execution gas before signing.");
    }
}

QCoro::Task<void> DexTwapClient::submit(QString marketCode, DexJson plan, QString signature) {
    m_dex.session().assertCurrent();
    const QString hash = twapHash(m_market, plan);
    if (marketCode != dexMarketCode(m_market) ||
        planText(plan, "maker").toLower() != m_dex.session().maker().toLower())
        fail("Wallet or market changed.");
    QCoro::Task<QJsonObject> sent = api(text("schedules"), {}, submitBody(marketCode, plan, signature));
    const QJsonObject answer = co_await std::move(sent);
    if (answer.value(text("hash")).toString().toLower() != hash.toLower())
        fail("Schedule response unverified. Check the saved schedule.");
}

QCoro::Task<QList<TwapRow>> DexTwapClient::rows() {
    QCoro::Task<QJsonObject> read = api(text("schedules"), schedulesQuery(m_dex.session().maker(), m_market));
    const QJsonObject answer = co_await std::move(read);
    QCoro::Task<ChainBlock> latest = m_dex.client->block();
    const ChainBlock block = co_await std::move(latest);
    const QJsonValue items = answer.value(text("items"));
    if (!items.isArray())
        throw std::invalid_argument("the schedules are not a list");
    const QJsonArray list = items.toArray();
    if (list.size() > 100)
        fail("Schedule history is too large.");
    QList<TwapRow> out;
    for (qsizetype start = 0; start < list.size(); start += 3) {
        // Started together, each awaited to its end before the first failure is raised.
        std::vector<QCoro::Task<TwapRow>> group;
        for (qsizetype i = start; i < std::min<qsizetype>(start + 3, list.size()); ++i)
            group.push_back(readRow(list.at(i).toObject(), block));
        std::vector<std::optional<TwapRow>> results(group.size());
        std::exception_ptr failure;
        for (std::size_t i = 0; i < group.size(); ++i) {
            QCoro::Task<void> settled = settle(group[i], results[i], failure);
            co_await std::move(settled);
        }
        if (failure)
            std::rethrow_exception(failure);
        for (std::optional<TwapRow>& row : results)
            out.push_back(std::move(*row));
    }
    co_return out;
}

QCoro::Task<TwapRow> DexTwapClient::readRow(QJsonObject item, ChainBlock block) {
    const QJsonObject plan = item.value(text("plan")).toObject();
    const QString maker = m_dex.session().maker();
    const QJsonValue hash = item.value(text("hash"));
    if (plan.value(text("maker")).toString().toLower() != maker.toLower() || !hash.isString() ||
        twapHash(m_market, orderedPlan(plan)).toLower() != hash.toString().toLower())
        fail("Unexpected schedule owner or hash.");
    QCoro::Task<QVariant> progressRead = m_contract.read(text("progress"), {hash.toString()}, block.number);
    QCoro::Task<QVariant> nonceRead =
        m_contract.read(text("cancelledNonces"), {maker, plan.value(text("nonce")).toString()}, block.number);
    std::optional<QVariant> progress, nonceCancelled;
    std::exception_ptr failure;
    QCoro::Task<void> first = settle(progressRead, progress, failure);
    co_await std::move(first);
    QCoro::Task<void> second = settle(nonceRead, nonceCancelled, failure);
    co_await std::move(second);
    if (failure)
        std::rethrow_exception(failure);
    const QVariantList values = progress->toList();
    if (values.size() != 3)
        throw std::invalid_argument("the schedule progress has not three values");
    TwapRow row;
    row.item = item;
    row.spent = integerOf(values.at(0));
    if (row.spent > dexAnswerInteger(plan.value(text("totalIn"))))
        fail("Invalid schedule progress.");
    row.cancelled = values.at(2).toBool() || nonceCancelled->toBool();
    row.blockTime = block.timestamp;
    co_return row;
}

CorvaneCall DexTwapClient::cancel(const QJsonObject& plan) const {
    if (plan.value(QStringLiteral("maker")).toString().toLower() != m_dex.session().maker().toLower())
        fail("Not your schedule.");
    const QString nonce = plan.value(QStringLiteral("nonce")).toString();
    return m_contract.call(QStringLiteral("cancelNonce"), {nonce}, cancelDescription(nonce));
}

} // namespace qv
