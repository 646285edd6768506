// The TWAP client against TWAP contracts on a ganache node of chain 56, with the backend's answers
// scripted per route: the gas account's checks, the quote with its fee and price checks, schedules read at
// one block three at a time, what open schedules and orders promise, submitting and cancelling.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_twap_client.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::failureOf;
using test::words;
using test::addressValue;
namespace abi = qvcommon::abi;

const QString kKeeper = QStringLiteral("0x9999999999999999999999999999999999999999");
const QString kWbnb = QStringLiteral("0x3333333333333333333333333333333333333333");
const QString kPair = QStringLiteral("0x4444444444444444444444444444444444444444");
const QString kRouter = QStringLiteral("0x5555555555555555555555555555555555555555");

QJsonObject planObject(const DexJson& plan) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(plan.dump())).object();
}

class DexTwapClientChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        usdt = chain->deploy("UsdtToken");
        const auto twap = [] {
            return chain->deploy("CorvaneTwap",
                                 words({addressValue(kvn), addressValue(kWbnb), addressValue(kPair),
                                        addressValue(kRouter), addressValue(kKeeper), addressValue(usdt)},
                                       "(address,address,address,address,address,address)"));
        };
        usdtTwap = twap();
        wbnbTwap = twap();
    }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.kvnToken = kvn;
        config.usdtToken = usdt;
        config.wbnbToken = kWbnb;
        config.pair = kPair;
        config.router = kRouter;
        config.usdtTwapContract = usdtTwap;
        config.wbnbTwapContract = wbnbTwap;
        CorvaneConfig::replace(config);
        snapshot = chain->node.snapshot();
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        dex.client = std::make_shared<CorvaneClient>(session);
        dex.request = [this](QString method, QString path, std::optional<QMap<QString, QString>> query,
                             std::optional<QJsonObject> body) -> QCoro::Task<QJsonObject> {
            sent.push_back(method + u' ' + path);
            bodies.push_back(body.value_or(QJsonObject()));
            QString key = path;
            if (query && query->contains(QStringLiteral("market")))
                key += u'?' + query->value(QStringLiteral("market"));
            QJsonObject answer = answers.value(key);
            co_return answer;
        };
        now = chain->latestTimestamp();
    }
    void TearDown() override {
        chain->node.revert(snapshot);
        CorvaneConfig::replace(configBefore);
    }
    DexTwapClient twap(DexMarket market = DexMarket::usdt) {
        return DexTwapClient(dex, market, [this] { return now; });
    }
    void helper(const QString& to, const QString& data) { chain->node.receipt(chain->helperSend(to, data)); }
    void setQuote(const QString& contract, qint64 out, int impact, int fee) {
        helper(contract, test::abiCall("setQuote(uint256,uint256,uint16)",
                                       {abi::Value::integer(out), abi::Value::integer(impact),
                                        abi::Value::integer(fee)}));
    }
    // A schedule of `totalIn` as the backend lists it, with its progress on the contract.
    QJsonObject schedule(DexMarket market, bool isSell, qint64 totalIn, qint64 spent, qint64 end,
                         const QString& status = {}) {
        DexJson plan = DexJson::object();
        plan["maker"] = chain->maker.toStdString();
        plan["isSell"] = isSell;
        plan["totalIn"] = std::to_string(totalIn);
        plan["maxSlice"] = std::to_string(totalIn / 4 + 1);
        plan["minTotalOut"] = "1";
        plan["start"] = std::to_string(now - 100);
        plan["end"] = std::to_string(end);
        plan["interval"] = "600";
        plan["maxImpactBps"] = "50";
        plan["nonce"] = BigInt(dexNonce().toStdString()).str();
        const QString hash = twapHash(market, plan);
        if (spent > 0)
            helper(dexTwapContract(market),
                   test::abiCall("setProgress(bytes32,uint256,bool)",
                                 {abi::Value::bytes(qvcommon::fromHex(hash.mid(2).toStdString())),
                                  abi::Value::integer(spent), abi::Value::boolean(false)}));
        QJsonObject item{{QStringLiteral("hash"), hash}, {QStringLiteral("plan"), planObject(plan)}};
        if (!status.isEmpty())
            item.insert(QStringLiteral("execution"), QJsonObject{{QStringLiteral("status"), status}});
        return item;
    }
    void list(DexMarket market, const QJsonArray& items) {
        answers.insert(QStringLiteral("/api/corvane/schedules?") + dexMarketCode(market),
                       QJsonObject{{QStringLiteral("items"), items}});
    }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString kvn, usdt, usdtTwap, wbnbTwap;
    CorvaneConfig configBefore;
    QString snapshot;
    std::shared_ptr<test::NodeSession> session;
    DexClient dex;
    QMap<QString, QJsonObject> answers;
    QStringList sent;
    QList<QJsonObject> bodies;
    qint64 now = 0;
};

TEST_F(DexTwapClientChainTest, TheGasAccountIsTheVerifiedKeepersAndAddsUp) {
    const QJsonObject good{{QStringLiteral("keeper"), kKeeper.toUpper().replace(u'X', u'x')},
                           {QStringLiteral("depositData"), twapDepositTag()},
                           {QStringLiteral("freeWei"), QStringLiteral("7")},
                           {QStringLiteral("reservedWei"), 3},
                           {QStringLiteral("balanceWei"), QStringLiteral("10")}};
    answers.insert(QStringLiteral("/api/corvane/gas/balance"), good);
    EXPECT_EQ(runTask(twap().gas()), good);
    EXPECT_EQ(sent.last(), QStringLiteral("GET /api/corvane/gas/balance"));
    struct Case {
        const char* key;
        QJsonValue value;
    };
    const Case cases[] = {{"balanceWei", QStringLiteral("11")},
                          {"balanceWei", QStringLiteral("9")},
                          {"keeper", QStringLiteral("0x8888888888888888888888888888888888888888")},
                          {"depositData", twapDepositTag().toUpper()},
                          {"freeWei", QStringLiteral("-1")},
                          {"reservedWei", QStringLiteral("x")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject answer = good;
        answer.insert(QLatin1String(c.key), c.value);
        answers.insert(QStringLiteral("/api/corvane/gas/balance"), answer);
        EXPECT_EQ(failureOf([&] { runTask(twap().gas()); }),
                  QStringLiteral("TWAP gas account could not be verified."));
    }
}

TEST_F(DexTwapClientChainTest, AQuoteIsCheckedAgainstTheContractsFeeAndSlicePrice) {
    answers.insert(QStringLiteral("/api/corvane/schedule-preview?kvn-usdt"),
                   QJsonObject{{QStringLiteral("market"), QStringLiteral("kvn-usdt")},
                               {QStringLiteral("totalIn"), QStringLiteral("100")},
                               {QStringLiteral("duration"), 3600},
                               {QStringLiteral("quotedAt"), now},
                               {QStringLiteral("maxSlice"), QStringLiteral("10")},
                               {QStringLiteral("parts"), 10},
                               {QStringLiteral("interval"), 360},
                               {QStringLiteral("expectedOut"), QStringLiteral("1000")},
                               {QStringLiteral("minTotalOut"), QStringLiteral("25")},
                               {QStringLiteral("feeBps"), 30},
                               {QStringLiteral("gasPrepay"), false},
                               {QStringLiteral("totalGasWei"), QStringLiteral("0")}});
    // minTotalOut 25 of 1000 needs tolerance 9750, which no quote may have: the quote checks come first.
    EXPECT_EQ(failureOf([&] { runTask(twap().preview(100, true, 3600, 300)); }),
              QStringLiteral("Invalid or expired schedule quote. Refresh the preview."));
    QJsonObject quote = answers.value(QStringLiteral("/api/corvane/schedule-preview?kvn-usdt"));
    quote.insert(QStringLiteral("minTotalOut"), QStringLiteral("970"));
    answers.insert(QStringLiteral("/api/corvane/schedule-preview?kvn-usdt"), quote);
    struct Case {
        const char* what;
        qint64 out;
        int impact;
        int fee;
        QString failure;
    };
    // One slice of 10 must bring at least ceil(10 × 970 / 100) = 97.
    const Case cases[] = {
        {"as quoted", 97, 50, 30, {}},
        {"another fee", 97, 50, 31, QStringLiteral("Execution fee changed.")},
        {"impact 51", 97, 51, 30, QStringLiteral("Liquidity or price changed. Review a fresh schedule.")},
        {"one short", 96, 0, 30, QStringLiteral("Liquidity or price changed. Review a fresh schedule.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setQuote(usdtTwap, c.out, c.impact, c.fee);
        if (c.failure.isEmpty())
            EXPECT_EQ(runTask(twap().preview(100, true, 3600, 300)).number(QStringLiteral("parts")), 10);
        else
            EXPECT_EQ(failureOf([&] { runTask(twap().preview(100, true, 3600, 300)); }), c.failure);
    }
    // maxSlice 10, minTotalOut 25, totalIn 100: 2.5 rounded up.
    DexJson plan = DexJson::object();
    plan["isSell"] = false;
    plan["totalIn"] = "100";
    plan["maxSlice"] = "10";
    plan["minTotalOut"] = "25";
    setQuote(usdtTwap, 3, 0, 30);
    runTask(twap().checkPrice(plan));
    setQuote(usdtTwap, 2, 0, 30);
    EXPECT_EQ(failureOf([&] { runTask(twap().checkPrice(plan)); }),
              QStringLiteral("Liquidity or price changed. Review a fresh schedule."));
}

TEST_F(DexTwapClientChainTest, SchedulesAreReadAtOneBlockAndTheirStatusFollowsTheContract) {
    list(DexMarket::usdt, {schedule(DexMarket::usdt, true, 100, 0, now + 3600, QStringLiteral("running")),
                           schedule(DexMarket::usdt, true, 100, 100, now + 3600),
                           schedule(DexMarket::usdt, false, 100, 40, now + 3600),
                           schedule(DexMarket::usdt, true, 100, 10, now - 1)});
    const QList<TwapRow> rows = runTask(twap().rows());
    ASSERT_EQ(rows.size(), 4);
    QStringList statuses;
    for (const TwapRow& row : rows)
        statuses << row.status();
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("running"), QStringLiteral("Completed"),
                                     QStringLiteral("queued"), QStringLiteral("Expired")}));
    EXPECT_EQ(rows.at(2).spent, 40);

    // Cancelling the third one's nonce on chain makes it cancelled.
    const QString nonce = rows.at(2).plan().value(QStringLiteral("nonce")).toString();
    const CorvaneCall cancel = twap().cancel(rows.at(2).plan());
    EXPECT_TRUE(cancel.description.endsWith(QStringLiteral("\nNonce: ") + nonce));
    chain->node.receipt(chain->node
                            .rpc(QStringLiteral("eth_sendTransaction"),
                                 {QJsonObject{{QStringLiteral("from"), chain->maker},
                                              {QStringLiteral("to"), cancel.to},
                                              {QStringLiteral("data"), cancel.data},
                                              {QStringLiteral("gas"), QStringLiteral("0x100000")}}})
                            .toString());
    EXPECT_EQ(runTask(twap().rows()).at(2).status(), QStringLiteral("Cancelled"));
    QJsonObject foreign = rows.at(2).plan();
    foreign.insert(QStringLiteral("maker"), kKeeper);
    EXPECT_EQ(failureOf([&] { twap().cancel(foreign); }), QStringLiteral("Not your schedule."));

    // A hash that is not the plan's, and a list too long to read, are refused before any contract read.
    QJsonObject wrong = schedule(DexMarket::usdt, true, 100, 0, now + 3600);
    wrong.insert(QStringLiteral("hash"), QStringLiteral("0x") + QString(64, u'1'));
    list(DexMarket::usdt, {wrong});
    EXPECT_EQ(failureOf([&] { runTask(twap().rows()); }),
              QStringLiteral("Unexpected schedule owner or hash."));
    QJsonArray many;
    for (int i = 0; i < 101; ++i)
        many.append(QJsonObject());
    list(DexMarket::usdt, many);
    session->calls.clear();
    EXPECT_EQ(failureOf([&] { runTask(twap().rows()); }), QStringLiteral("Schedule history is too large."));
    EXPECT_FALSE(session->calls.contains(QStringLiteral("eth_call")));
}

TEST_F(DexTwapClientChainTest, ASellCountsBothMarketsAndABuyItsOwn) {
    list(DexMarket::usdt, {schedule(DexMarket::usdt, true, 100, 30, now + 3600),
                           schedule(DexMarket::usdt, false, 50, 0, now + 3600)});
    list(DexMarket::wbnb, {schedule(DexMarket::wbnb, true, 40, 0, now + 3600)});
    const auto order = [&](bool isSell, qint64 amount, qint64 expiry) {
        return QJsonObject{{QStringLiteral("maker"), chain->maker},
                           {QStringLiteral("isSell"), isSell},
                           {QStringLiteral("makerAmount"), QString::number(amount)},
                           {QStringLiteral("filledAmount"), QStringLiteral("0")},
                           {QStringLiteral("expiry"), expiry}};
    };
    answers.insert(
        QStringLiteral("/api/orders?kvn-usdt"),
        QJsonObject{{QStringLiteral("open"), QJsonArray{order(true, 5, now + 60), order(true, 9, now)}}});
    answers.insert(QStringLiteral("/api/orders?kvn-wbnb"),
                   QJsonObject{{QStringLiteral("open"),
                                QJsonArray{order(true, 6, now + 60), order(false, 8, now + 60)}}});
    // 70 + 40 of schedules, 5 + 6 of orders; the expired order never counts.
    EXPECT_EQ(runTask(twap().committed(true)), 121);
    EXPECT_EQ(runTask(twap().committed(true, true)), 70);
    EXPECT_EQ(runTask(twap().committed(false)), 50);
    EXPECT_EQ(runTask(twap(DexMarket::wbnb).committed(false)), 8);

    // The allowance target is this contract's open schedules on the side plus the new one.
    helper(kvn,
           test::abiCall("mint(address,uint256)", {addressValue(chain->maker), abi::Value::integer(1121)}));
    const std::optional<CorvaneCall> approve = runTask(twap().approval(1000, true));
    ASSERT_TRUE(approve);
    EXPECT_EQ(approve->to.toLower(), kvn.toLower());
    EXPECT_TRUE(approve->data.endsWith(QString::number(1070, 16).rightJustified(64, u'0')))
        << approve->data.toStdString();
    EXPECT_EQ(
        failureOf([&] { runTask(twap().approval(1001, true)); }),
        QStringLiteral("Insufficient uncommitted balance. Cancel existing orders or reduce the amount."));
}

TEST_F(DexTwapClientChainTest, ASubmittedScheduleIsAnsweredWithItsHash) {
    const QJsonObject item = schedule(DexMarket::usdt, true, 100, 0, now + 3600);
    DexJson plan =
        DexJson::parse(QJsonDocument(item.value(QStringLiteral("plan")).toObject()).toJson().toStdString());
    // The wallet's order of members, as it signs them.
    DexJson ordered = DexJson::object();
    for (const char* key : {"maker", "isSell", "totalIn", "maxSlice", "minTotalOut", "start", "end",
                            "interval", "maxImpactBps", "nonce"})
        ordered[key] = plan[key];
    answers.insert(
        QStringLiteral("/api/corvane/schedules"),
        QJsonObject{{QStringLiteral("hash"),
                     item.value(QStringLiteral("hash")).toString().toUpper().replace(u'X', u'x')}});
    runTask(twap().submit(QStringLiteral("kvn-usdt"), ordered, QStringLiteral("0xsig")));
    EXPECT_EQ(sent.last(), QStringLiteral("POST /api/corvane/schedules"));
    EXPECT_EQ(bodies.last().value(QStringLiteral("signature")), QStringLiteral("0xsig"));
    EXPECT_EQ(failureOf([&] {
                  runTask(twap().submit(QStringLiteral("kvn-wbnb"), ordered, QStringLiteral("0xsig")));
              }),
              QStringLiteral("Wallet or market changed."));
    answers.insert(QStringLiteral("/api/corvane/schedules"),
                   QJsonObject{{QStringLiteral("hash"), QStringLiteral("0x00")}});
    EXPECT_EQ(failureOf([&] {
                  runTask(twap().submit(QStringLiteral("kvn-usdt"), ordered, QStringLiteral("0xsig")));
              }),
              QStringLiteral("Schedule response unverified. Check the saved schedule."));
}

TEST_F(DexTwapClientChainTest, ValidateRefusesAStaleQuoteAPendingSendAnApprovalOrTooLittleGas) {
    const QJsonObject response{{QStringLiteral("market"), QStringLiteral("kvn-usdt")},
                               {QStringLiteral("totalIn"), QStringLiteral("100")},
                               {QStringLiteral("duration"), 3600},
                               {QStringLiteral("quotedAt"), now},
                               {QStringLiteral("maxSlice"), QStringLiteral("10")},
                               {QStringLiteral("parts"), 10},
                               {QStringLiteral("interval"), 360},
                               {QStringLiteral("expectedOut"), QStringLiteral("1000")},
                               {QStringLiteral("minTotalOut"), QStringLiteral("970")},
                               {QStringLiteral("feeBps"), 30},
                               {QStringLiteral("gasPrepay"), true},
                               {QStringLiteral("totalGasWei"), QStringLiteral("8")}};
    const TwapPreview preview(response, 100, 3600, DexMarket::usdt, now, 300);
    const DexJson plan = preview.plan(chain->maker, true, now);
    setQuote(usdtTwap, 97, 0, 30);
    list(DexMarket::usdt, {});
    list(DexMarket::wbnb, {});
    answers.insert(QStringLiteral("/api/orders?kvn-usdt"),
                   QJsonObject{{QStringLiteral("open"), QJsonArray()}});
    answers.insert(QStringLiteral("/api/orders?kvn-wbnb"),
                   QJsonObject{{QStringLiteral("open"), QJsonArray()}});
    helper(kvn,
           test::abiCall("mint(address,uint256)", {addressValue(chain->maker), abi::Value::integer(100)}));
    const QString approvalChanged = QStringLiteral("Approval changed. Review again.");
    EXPECT_EQ(failureOf([&] { runTask(twap().validate(preview, plan)); }), approvalChanged);
    chain->node.receipt(
        chain->node
            .rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), chain->maker},
                              {QStringLiteral("to"), kvn},
                              {QStringLiteral("data"),
                               test::abiCall("approve(address,uint256)",
                                             {addressValue(usdtTwap), abi::Value::integer(100)})},
                              {QStringLiteral("gas"), QStringLiteral("0x100000")}}})
            .toString());
    QJsonObject account{{QStringLiteral("keeper"), kKeeper},
                        {QStringLiteral("depositData"), twapDepositTag()},
                        {QStringLiteral("freeWei"), QStringLiteral("7")},
                        {QStringLiteral("reservedWei"), QStringLiteral("0")},
                        {QStringLiteral("balanceWei"), QStringLiteral("7")}};
    answers.insert(QStringLiteral("/api/corvane/gas/balance"), account);
    EXPECT_EQ(failureOf([&] { runTask(twap().validate(preview, plan)); }),
              QStringLiteral("Top up TWAP execution gas before signing."));
    account.insert(QStringLiteral("freeWei"), QStringLiteral("8"));
    account.insert(QStringLiteral("balanceWei"), QStringLiteral("8"));
    answers.insert(QStringLiteral("/api/corvane/gas/balance"), account);
    runTask(twap().validate(preview, plan));

    now += 61;
    EXPECT_EQ(failureOf([&] { runTask(twap().validate(preview, plan)); }),
              QStringLiteral("Quote expired. Review again."));
    now -= 1;
    session->pending = QStringLiteral("0x") + QString(64, u'b');
    EXPECT_EQ(failureOf([&] { runTask(twap().validate(preview, plan)); }),
              QStringLiteral("Check the pending transaction first."));
}

} // namespace
} // namespace qv
