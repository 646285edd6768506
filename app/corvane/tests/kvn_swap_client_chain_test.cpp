// The KVN swap client on ganache: the published V2 factory, pair and router with the taxed KVN fixture
// token, pools of KVN/WBNB and USDT/WBNB, and a wallet holding BNB, USDT, WBNB and KVN. Quotes follow
// the router after the tax, approvals are exact or a reset, and a prepared swap pays at least its
// minimum. Odd router answers come from a router contract answering a scripted list, another tax from a
// token that keeps 2.99 %; only a quote token's other precision is still scripted at the node.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_codec.h"
#include "corvane/corvane_config.h"
#include "corvane/kvn_swap_client.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::artifactCode;
using test::words;
using test::addressValue;
namespace abi = qvcommon::abi;

const BigInt kE18("1000000000000000000");

abi::Value amount(const BigInt& value) {
    return abi::Value::integer(value);
}

// The node's answers, with chosen contract reads answered by the test instead.
class ScriptedReads : public test::NodeSession {
public:
    using NodeSession::NodeSession;
    // (contract, call data's selector) -> the encoded result.
    std::map<std::pair<QString, QString>, QString> reads;

    QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params) override {
        if (method == QLatin1String("eth_call") && !params.isEmpty()) {
            const QJsonObject tx = params.at(0).toObject();
            const auto key = std::pair{tx.value(QLatin1String("to")).toString().toLower(),
                                       tx.value(QLatin1String("data")).toString().left(10)};
            const auto found = reads.find(key);
            if (found != reads.end()) {
                QJsonValue answer = QStringLiteral("0x") + found->second;
                co_return answer;
            }
        }
        QCoro::Task<QJsonValue> real = NodeSession::rpc(method, params);
        QJsonValue answer = co_await std::move(real);
        co_return answer;
    }
};

class KvnSwapClientChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { chain = new test::CorvaneChain(); }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        snapshot = chain->node.snapshot();
        wbnb = deployCode(artifactCode("v2-periphery", "WETH9"));
        factory = deployCode(artifactCode("v2-core", "UniswapV2Factory") +
                             words({addressValue(chain->helper)}, "(address)"));
        router = deployCode(artifactCode("v2-periphery", "UniswapV2Router02") +
                            words({addressValue(factory), addressValue(wbnb)}, "(address,address)"));
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        usdt = chain->deploy("UsdtToken");
        mined(chain->helperSend(
            factory, test::abiCall("createPair(address,address)", {addressValue(kvn), addressValue(wbnb)})));
        pair = pairOf(kvn, wbnb);
        mined(chain->helperSend(
            kvn, test::abiCall("configure(address,address,address)",
                               {addressValue(router), addressValue(pair), addressValue(chain->helper)})));
        // 1,000 KVN against 10 BNB (the pair keeps 970 after the tax), 20,000 USDT against 10 BNB.
        addLiquidity(kvn, kE18 * 1000);
        addLiquidity(usdt, kE18 * 20000);
        // The wallet: KVN, USDT and WBNB beside its BNB.
        for (const QString& token : {kvn, usdt})
            mined(chain->helperSend(token, test::abiCall("mint(address,uint256)",
                                                         {addressValue(chain->maker), amount(kE18 * 500)})));
        const QString wrapped =
            chain->node
                .rpc(QStringLiteral("eth_sendTransaction"),
                     {QJsonObject{{QStringLiteral("from"), chain->maker},
                                  {QStringLiteral("to"), wbnb},
                                  {QStringLiteral("data"), test::abiCall("deposit()", {})},
                                  {QStringLiteral("value"), QStringLiteral("0x4563918244f40000")}}})
                .toString();
        mined(wrapped);

        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = kvn;
        config.kvnToken = kvn;
        config.usdtToken = usdt;
        config.wbnbToken = wbnb;
        config.router = router;
        config.pair = pair;
        CorvaneConfig::replace(config);
        session = std::make_shared<ScriptedReads>(chain->node.hostPort(), chain->maker);
        client = std::make_shared<CorvaneClient>(session);
    }
    void TearDown() override {
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
    }

    QString deployCode(const QString& creation) {
        const QJsonObject receipt = chain->node.receipt(chain->helperSend({}, creation));
        EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        return receipt[QStringLiteral("contractAddress")].toString().toLower();
    }
    void mined(const QString& hash) {
        ASSERT_EQ(chain->node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    }
    QString pairOf(const QString& a, const QString& b) {
        const QString word =
            chain->node
                .rpc(
                    QStringLiteral("eth_call"),
                    {QJsonObject{{QStringLiteral("to"), factory},
                                 {QStringLiteral("data"), test::abiCall("getPair(address,address)",
                                                                        {addressValue(a), addressValue(b)})}},
                     QStringLiteral("latest")})
                .toString();
        return QStringLiteral("0x") + word.right(40).toLower();
    }
    void addLiquidity(const QString& token, const BigInt& tokens) {
        mined(chain->helperSend(
            token, test::abiCall("mint(address,uint256)", {addressValue(chain->helper), amount(tokens)})));
        mined(chain->helperSend(
            token, test::abiCall("approve(address,uint256)", {addressValue(router), amount(tokens)})));
        mined(chain->helperSend(
            router,
            test::abiCall("addLiquidityETH(address,uint256,uint256,uint256,address,uint256)",
                          {addressValue(token), amount(tokens), amount(0), amount(0),
                           addressValue(chain->helper), amount(chain->latestTimestamp() + 3600)}),
            QStringLiteral("0x8ac7230489e80000")));
    }
    BigInt routerOut(const BigInt& in, const QStringList& path) {
        QVariantList list;
        for (const QString& a : path)
            list.push_back(a);
        return runTask(client->read(QStringLiteral("getAmountsOut"), {bigIntValue(in), list},
                                    QStringLiteral("latest"), router))
            .toList()
            .back()
            .value<BigInt>();
    }
    BigInt balanceOf(const QString& token) {
        return runTask(
                   client->read(QStringLiteral("balanceOf"), {chain->maker}, QStringLiteral("latest"), token))
            .value<BigInt>();
    }
    // The maker's own transaction, as the node's unlocked account, after the client's pre-flight.
    void sendAsMaker(const CorvaneCall& call) {
        runTask(client->simulate(call));
        const QString hash = chain->node
                                 .rpc(QStringLiteral("eth_sendTransaction"),
                                      {QJsonObject{{QStringLiteral("from"), chain->maker},
                                                   {QStringLiteral("to"), call.to},
                                                   {QStringLiteral("data"), call.data},
                                                   {QStringLiteral("gas"), QStringLiteral("0x4c4b40")}}})
                                 .toString();
        runTask(client->waitForReceipt(hash));
    }
    template <typename F> static QString failureOf(F&& run) {
        try {
            run();
        } catch (const QovaException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QStringLiteral("(no failure)");
    }
    QString selector(const char* function, const QVariantList& arguments) {
        return CorvaneCodec().encode(QString::fromLatin1(function), arguments).left(10);
    }

    static test::CorvaneChain* chain;
    QString snapshot;
    QString wbnb, factory, router, kvn, usdt, pair;
    std::shared_ptr<ScriptedReads> session;
    std::shared_ptr<CorvaneClient> client;
    CorvaneConfig configBefore;
};

test::CorvaneChain* KvnSwapClientChainTest::chain = nullptr;

TEST_F(KvnSwapClientChainTest, QuotesFollowTheRouterAfterTheTax) {
    KvnSwapClient swapUsdt(client, usdt);
    // Selling 100 KVN: the pair receives 97, and what leaves it is not taxed.
    const KvnSwapQuote sell = runTask(swapUsdt.quote(QStringLiteral("100"), false));
    const BigInt sold = routerOut(kE18 * 97, {kvn, wbnb, usdt});
    EXPECT_EQ(sell.expectedOut, sold);
    EXPECT_EQ(sell.path(), (QStringList{kvn, wbnb, usdt}));
    // Buying with 100 USDT: 3 % of the KVN that leaves the pair stays with the token.
    const KvnSwapQuote buy = runTask(swapUsdt.quote(QStringLiteral("100"), true));
    const BigInt bought = routerOut(kE18 * 100, {usdt, wbnb, kvn});
    EXPECT_EQ(buy.expectedOut, bought - bought * 300 / 10000);
    for (const KvnSwapQuote& q : {sell, buy}) {
        EXPECT_EQ(q.amountIn, kE18 * 100);
        EXPECT_EQ(q.minimumOut, ceilDiv(q.expectedOut * 9900, BigInt(10000)));
        EXPECT_LT(q.minimumOut * 10000, q.expectedOut * 9900 + 10000); // rounded up, by less than one
        EXPECT_EQ(q.deadline, chain->latestTimestamp() + 120);
        EXPECT_EQ(q.maker, chain->maker);
    }
    KvnSwapClient swapWbnb(client, wbnb);
    EXPECT_EQ(runTask(swapWbnb.quote(QStringLiteral("1"), true)).path(), (QStringList{wbnb, kvn}));
    EXPECT_EQ(failureOf([&] { runTask(swapWbnb.quote(QStringLiteral("501"), false)); }),
              QStringLiteral("Insufficient wallet token balance."));
    EXPECT_EQ(failureOf([&] { KvnSwapClient(client, kvn); }), QStringLiteral("Unsupported swap token"));
}

TEST_F(KvnSwapClientChainTest, OddAnswersOfTheRouterOrTheTokenStopTheQuote) {
    KvnSwapClient swap(client, usdt);
    const BigInt in = kE18 * 97;
    const auto list = [](std::vector<BigInt> values) {
        std::vector<abi::Value> items;
        for (const BigInt& v : values)
            items.push_back(amount(v));
        return abi::Value::list(items);
    };
    // The product token names the router the client is pointed at; this one answers the given list.
    const auto scriptedRouter = [&](std::vector<BigInt> answer) {
        const QString scripted = chain->deploy("ScriptedRouter", words({addressValue(wbnb)}, "(address)")).toLower();
        mined(chain->helperSend(scripted, test::abiCall("script(uint256[])", {list(std::move(answer))})));
        mined(chain->helperSend(
            kvn, test::abiCall("configure(address,address,address)",
                               {addressValue(scripted), addressValue(pair), addressValue(chain->helper)})));
        CorvaneConfig config = CorvaneConfig::current();
        config.router = scripted;
        CorvaneConfig::replace(config);
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    const Case cases[] = {
        {"a zero", [&] { scriptedRouter({in, kE18, 0}); }, "Swap quote is unavailable."},
        {"too short", [&] { scriptedRouter({in, kE18}); }, "Swap quote is unavailable."},
        {"another input", [&] { scriptedRouter({in + 1, kE18, kE18}); }, "Swap quote is unavailable."},
        // A token like the product's, with its own funded pool, that keeps 2.99 %: only the tax is off.
        {"a tax of 299",
         [&] {
             const QString other = chain->deploy("OtherTaxKvnToken").toLower();
             addLiquidity(other, kE18 * 1000);
             const QString otherPair = pairOf(other, wbnb);
             mined(chain->helperSend(other, test::abiCall("configure(address,address)",
                                                          {addressValue(router), addressValue(otherPair)})));
             mined(chain->helperSend(other, test::abiCall("mint(address,uint256)",
                                                          {addressValue(chain->maker), amount(kE18 * 500)})));
             CorvaneConfig config = CorvaneConfig::current();
             config.kvnToken = other;
             config.pair = otherPair;
             CorvaneConfig::replace(config);
         },
         "Unexpected KVN market tax."},
        {"another router",
         [&] {
             mined(chain->helperSend(
                 kvn, test::abiCall("configure(address,address,address)",
                                    {addressValue(factory), addressValue(pair), addressValue(chain->helper)})));
         },
         "Unexpected KVN market configuration."},
        // The fixture's tokens all have 18 decimals, so this answer stays scripted at the node.
        {"17 decimals",
         [&] { session->reads = {{{usdt, selector("decimals", {})}, words({amount(17)}, "(uint8)")}}; },
         "Unexpected token precision."},
    };
    const CorvaneConfig fixture = CorvaneConfig::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = chain->node.snapshot();
        c.arrange();
        EXPECT_EQ(failureOf([&] { runTask(swap.quote(QStringLiteral("100"), false)); }),
                  QLatin1String(c.message));
        session->reads.clear();
        CorvaneConfig::replace(fixture);
        chain->node.revert(before);
    }
    EXPECT_NO_THROW(runTask(swap.quote(QStringLiteral("100"), false)));
}

TEST_F(KvnSwapClientChainTest, ApprovalsAreExactOrAResetAndTheSwapPaysItsMinimum) {
    KvnSwapClient swap(client, usdt);
    const KvnSwapQuote q = runTask(swap.quote(QStringLiteral("100"), true));
    const auto allow = [&](const BigInt& value) {
        sendAsMaker(client->call(QStringLiteral("approve"), {router, bigIntValue(value)},
                                 QStringLiteral("test"), usdt));
    };
    const auto approved = [&](const CorvaneCall& call) { return call.arguments.at(1).value<BigInt>(); };
    // None yet: exactly the amount.
    std::optional<CorvaneCall> first = runTask(swap.approval(q));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->to, usdt);
    EXPECT_EQ(approved(*first), q.amountIn);
    EXPECT_TRUE(first->description.startsWith(QStringLiteral("Approve exactly 100 USDT for PancakeSwap V2.")))
        << first->description.toStdString();
    EXPECT_EQ(failureOf([&] { runTask(swap.swap(q)); }),
              QStringLiteral("Approve the token before swapping."));
    // One wei short: reset to 0 first.
    allow(q.amountIn - 1);
    std::optional<CorvaneCall> reset = runTask(swap.approval(q));
    ASSERT_TRUE(reset);
    EXPECT_EQ(approved(*reset), 0);
    EXPECT_TRUE(reset->description.startsWith(QStringLiteral("Reset USDT allowance")));
    sendAsMaker(*reset);
    // The exact amount covers it: the swap, and what arrives is at least the minimum.
    allow(q.amountIn);
    EXPECT_FALSE(runTask(swap.approval(q)));
    const CorvaneCall call = runTask(swap.swap(q));
    EXPECT_EQ(call.to, router);
    EXPECT_EQ(call.deadline, q.deadline);
    EXPECT_EQ(call.description.split(QLatin1Char('\n')).value(5), QStringLiteral("Route: USDT → WBNB → KVN"));
    const BigInt before = balanceOf(kvn);
    sendAsMaker(call);
    EXPECT_GE(balanceOf(kvn) - before, q.minimumOut);
}

TEST_F(KvnSwapClientChainTest, AQuoteHoldsOnlyForItsWalletWithoutAPendingTransaction) {
    KvnSwapClient swap(client, wbnb);
    const KvnSwapQuote q = runTask(swap.quote(QStringLiteral("1"), false));
    KvnSwapQuote other = q;
    other.maker = QStringLiteral("0x") + QString(40, u'1');
    EXPECT_EQ(failureOf([&] { runTask(swap.approval(other)); }),
              QStringLiteral("Wallet changed. Review a new quote."));
    session->pending = QStringLiteral("0x") + QString(64, u'a');
    EXPECT_EQ(failureOf([&] { runTask(swap.approval(q)); }),
              QStringLiteral("Check the pending transaction first."));
    session->pending.reset();
    KvnSwapQuote late = q;
    late.deadline = chain->latestTimestamp();
    EXPECT_EQ(failureOf([&] { runTask(swap.approval(late)); }),
              QStringLiteral("Quote expired. Review a new quote."));
    KvnSwapQuote more = q;
    more.amountIn = kE18 * 501;
    EXPECT_EQ(failureOf([&] { runTask(swap.approval(more)); }),
              QStringLiteral("Available token balance has changed."));
    session->current = false;
    EXPECT_EQ(failureOf([&] { runTask(swap.approval(q)); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
}

} // namespace
} // namespace qv
