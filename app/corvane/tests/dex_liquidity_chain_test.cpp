// The liquidity client on ganache: the published V2 factory, pair and router, the taxed KVN fixture token
// in a pool of 1,000 KVN and 10 BNB, and the fixture zap. The zap's configuration and the KVN tax are
// checked before the position is read; deposits of BNB, KVN and both mint at least their minimum, with
// the KVN approval first and a smaller allowance reset; withdrawals of a quarter and of the rest pay at
// least their minima. Sends go out as the node's unlocked maker account, where the wallet would sign.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_values.h"
#include "corvane/dex_liquidity.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::addressValue;
using test::artifactCode;
using test::failureOf;
using test::runTask;
using test::words;
namespace abi = qvcommon::abi;

const BigInt kE18("1000000000000000000");

abi::Value amount(const BigInt& value) {
    return abi::Value::integer(value);
}

// The node's answers, with the zap's dry-run deposit answered by the test when `probe` is set.
class ProbedSession : public test::NodeSession {
public:
    using NodeSession::NodeSession;
    std::optional<QString> probe; // the encoded LP amount
    QStringList probes;           // the value and sender of each dry run

    QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params) override {
        if (method == QLatin1String("eth_call") && params.at(0).toObject().contains(QLatin1String("from"))) {
            const QJsonObject tx = params.at(0).toObject();
            probes.push_back(tx.value(QLatin1String("value")).toString() + u' ' +
                             tx.value(QLatin1String("from")).toString() + u' ' + params.at(1).toString());
            if (probe) {
                QJsonValue answer = QStringLiteral("0x") + *probe;
                co_return answer;
            }
        }
        QCoro::Task<QJsonValue> real = NodeSession::rpc(method, params);
        QJsonValue answer = co_await std::move(real);
        co_return answer;
    }
};

class DexLiquidityChainTest : public ::testing::Test {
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
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)")).toLower();
        mined(chain->helperSend(
            factory, test::abiCall("createPair(address,address)", {addressValue(kvn), addressValue(wbnb)})));
        pair = pairOf(kvn, wbnb);
        mined(chain->helperSend(
            kvn, test::abiCall("configure(address,address,address)",
                               {addressValue(router), addressValue(pair), addressValue(chain->helper)})));
        // 1,000 KVN against 10 BNB; the pair keeps 970 KVN after the tax.
        mined(chain->helperSend(
            kvn, test::abiCall("mint(address,uint256)", {addressValue(chain->helper), amount(kE18 * 1000)})));
        mined(chain->helperSend(
            kvn, test::abiCall("approve(address,uint256)", {addressValue(router), amount(kE18 * 1000)})));
        mined(chain->helperSend(
            router,
            test::abiCall("addLiquidityETH(address,uint256,uint256,uint256,address,uint256)",
                          {addressValue(kvn), amount(kE18 * 1000), amount(0), amount(0),
                           addressValue(chain->helper), amount(chain->latestTimestamp() + 3600)}),
            QStringLiteral("0x8ac7230489e80000")));
        mined(chain->helperSend(
            kvn, test::abiCall("mint(address,uint256)", {addressValue(chain->maker), amount(kE18 * 500)})));
        zap = deployZap(kvn, wbnb, pair, router);

        configBefore = CorvaneConfig::current();
        configure(zap, kvn);
        session = std::make_shared<ProbedSession>(chain->node.hostPort(), chain->maker);
        client = std::make_shared<CorvaneClient>(session);
    }
    void TearDown() override {
        CorvaneConfig::replace(configBefore);
        chain->node.revert(snapshot);
    }

    void configure(const QString& zapAddress, const QString& kvnToken) {
        CorvaneConfig config;
        config.kvnToken = kvnToken;
        config.wbnbToken = wbnb;
        config.router = router;
        config.pair = pair;
        config.zap = zapAddress;
        CorvaneConfig::replace(config);
    }
    QString deployZap(const QString& k, const QString& w, const QString& p, const QString& r) {
        return chain
            ->deploy("CorvaneZap", words({addressValue(k), addressValue(w), addressValue(p), addressValue(r)},
                                         "(address,address,address,address)"))
            .toLower();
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
    BigInt tokenBalance(const QString& token) {
        return integerOf(runTask(
            client->read(QStringLiteral("balanceOf"), {chain->maker}, QStringLiteral("latest"), token)));
    }
    BigInt bnbBalance() {
        return parseHexQuantity(
            chain->node.rpc(QStringLiteral("eth_getBalance"), {chain->maker, QStringLiteral("latest")}));
    }
    // The maker's own transaction after the client's pre-flight; answers the BNB its gas cost.
    BigInt sendAsMaker(const CorvaneCall& call) {
        runTask(client->simulate(call));
        QJsonObject tx = call.rpc();
        tx.insert(QStringLiteral("from"), chain->maker);
        tx.insert(QStringLiteral("gas"), QStringLiteral("0x4c4b40"));
        const QString hash = chain->node.rpc(QStringLiteral("eth_sendTransaction"), {tx}).toString();
        const QJsonObject receipt = chain->node.receipt(hash);
        EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"))
            << call.description.toStdString();
        return parseHexQuantity(receipt[QStringLiteral("gasUsed")]) *
               parseHexQuantity(receipt[QStringLiteral("effectiveGasPrice")]);
    }
    // Approvals as the client asks them, then the deposit; answers its minimum LP.
    BigInt deposit(const BigInt& kvnIn, const BigInt& bnbIn, int approvals) {
        DexLiquidityClient liquidity(client);
        for (int i = 0; i < approvals; ++i) {
            const std::optional<CorvaneCall> approval = runTask(liquidity.approval(kvnIn));
            if (!approval) {
                ADD_FAILURE() << "no approval " << i;
                return 0;
            }
            sendAsMaker(*approval);
        }
        EXPECT_FALSE(runTask(liquidity.approval(kvnIn)).has_value());
        const CorvaneCall add = runTask(liquidity.add(kvnIn, bnbIn, 100));
        EXPECT_EQ(add.value.value_or(0), bnbIn);
        const BigInt lpBefore = tokenBalance(pair);
        const BigInt kvnBefore = tokenBalance(kvn);
        sendAsMaker(add);
        const BigInt minLp = integerOf(add.arguments.at(1));
        EXPECT_GE(tokenBalance(pair) - lpBefore, minLp);
        EXPECT_LE(kvnBefore - tokenBalance(kvn), kvnIn);
        return minLp;
    }

    static test::CorvaneChain* chain;
    QString snapshot;
    QString wbnb, factory, router, kvn, pair, zap;
    std::shared_ptr<ProbedSession> session;
    std::shared_ptr<CorvaneClient> client;
    CorvaneConfig configBefore;
};

test::CorvaneChain* DexLiquidityChainTest::chain = nullptr;

TEST_F(DexLiquidityChainTest, PositionIsReadOnlyFromTheConfiguredZapAndTax) {
    DexLiquidityClient liquidity(client);
    const DexLpPosition empty = runTask(liquidity.position());
    EXPECT_EQ(empty.kvnReserve, kE18 * 970);
    EXPECT_EQ(empty.bnbReserve, kE18 * 10);
    EXPECT_GT(empty.lpSupply, 0);
    EXPECT_EQ(empty.lpBalance, 0);

    const QString other =
        chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)")).toLower();
    struct Case {
        const char* what;
        QString zap;
        QString kvnToken;
        const char* message;
    };
    const QString changedTax = chain->deploy("ChangedTaxToken").toLower();
    for (const Case& c : {
             Case{"another KVN", deployZap(other, wbnb, pair, router), kvn, "Unexpected liquidity contract."},
             Case{"another WBNB", deployZap(kvn, other, pair, router), kvn, "Unexpected liquidity contract."},
             Case{"another pair", deployZap(kvn, wbnb, other, router), kvn, "Unexpected liquidity contract."},
             Case{"another router", deployZap(kvn, wbnb, pair, factory), kvn,
                  "Unexpected liquidity contract."},
             Case{"no zap", QString(), kvn, "Unexpected liquidity contract."},
             Case{"a tax of 299", deployZap(changedTax, wbnb, pair, router), changedTax, "KVN tax changed."},
         }) {
        SCOPED_TRACE(c.what);
        configure(c.zap, c.kvnToken);
        DexLiquidityClient odd(client);
        EXPECT_EQ(failureOf([&] { runTask(odd.position()); }), QString::fromLatin1(c.message));
        EXPECT_EQ(failureOf([&] { runTask(odd.add(kE18, 0, 100)); }), QString::fromLatin1(c.message));
        EXPECT_EQ(failureOf([&] { runTask(odd.remove(kE18, 100)); }), QString::fromLatin1(c.message));
    }
}

TEST_F(DexLiquidityChainTest, DepositMinimumComesFromTheDryRun) {
    DexLiquidityClient liquidity(client);
    session->probe = words({amount(1000)}, "(uint256)");
    const CorvaneCall add = runTask(liquidity.add(kE18, kE18 / 2, 100));
    const qint64 deadline = chain->latestTimestamp() + 600;
    EXPECT_EQ(add.to, zap);
    EXPECT_EQ(add.function, QStringLiteral("add"));
    EXPECT_EQ(add.arguments,
              (QVariantList{bigIntValue(kE18), bigIntValue(BigInt(990)), bigIntValue(BigInt(deadline))}));
    EXPECT_EQ(add.deadline, deadline);
    EXPECT_EQ(add.value, kE18 / 2);
    EXPECT_EQ(session->probes,
              (QStringList{QStringLiteral("0x6f05b59d3b20000 ") + chain->maker + QStringLiteral(" latest")}));
    EXPECT_EQ(
        add.description,
        QStringLiteral("Add 1 KVN + 0.5 BNB\nMinimum LP received: 0.00000000000000099\nSlippage: 1.0%\n"
                       "KVN tax: 3% per pool transfer. Automatic balancing may involve multiple taxable "
                       "transfers.\nLP value and asset quantities change with trading.\nContract: ") +
            zap);
    EXPECT_EQ(integerOf(runTask(liquidity.add(kE18, 0, 25)).arguments.at(1)), 997);

    session->probe = words({amount(1)}, "(uint256)");
    struct Case {
        BigInt kvn;
        BigInt bnb;
        int slippage;
        const char* message;
    };
    for (const Case& c : {
             Case{0, 0, 100, "Enter a deposit amount and slippage from 0.1% to 5%."},
             Case{-1, kE18, 100, "Enter a deposit amount and slippage from 0.1% to 5%."},
             Case{kE18, 0, 9, "Enter a deposit amount and slippage from 0.1% to 5%."},
             Case{kE18, 0, 501, "Enter a deposit amount and slippage from 0.1% to 5%."},
             Case{kE18 * 500 + 1, 0, 100, "Insufficient KVN."},
             Case{kE18, 0, 100, "Deposit is too small."},
         }) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(failureOf([&] { runTask(liquidity.add(c.kvn, c.bnb, c.slippage)); }),
                  QString::fromLatin1(c.message));
    }
}

TEST_F(DexLiquidityChainTest, DepositsInEachModeMintAtLeastTheirMinimum) {
    // BNB only: nothing to approve.
    DexLiquidityClient liquidity(client);
    EXPECT_FALSE(runTask(liquidity.approval(0)).has_value());
    EXPECT_GT(deposit(0, kE18 / 2, 0), 0);
    // KVN only: the exact approval first.
    const std::optional<CorvaneCall> approve = runTask(liquidity.approval(kE18 * 20));
    ASSERT_TRUE(approve);
    EXPECT_EQ(approve->to, kvn);
    EXPECT_EQ(approve->arguments, (QVariantList{zap, bigIntValue(kE18 * 20)}));
    EXPECT_GT(deposit(kE18 * 20, 0, 1), 0);
    // Both, over a smaller allowance left standing: reset to 0, then the amount.
    sendAsMaker(client->call(QStringLiteral("approve"), {zap, bigIntValue(kE18)}, QString(), kvn));
    const std::optional<CorvaneCall> reset = runTask(liquidity.approval(kE18 * 10));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->arguments, (QVariantList{zap, bigIntValue(BigInt(0))}));
    const DexLpPosition before = runTask(liquidity.position());
    const BigInt bnb = lpCounterpart(kE18 * 10, true, before);
    EXPECT_GT(deposit(kE18 * 10, bnb, 2), 0);
    const DexLpPosition after = runTask(liquidity.position());
    EXPECT_GT(after.lpBalance, before.lpBalance);
    EXPECT_EQ(after.lpBalance, tokenBalance(pair));
}

TEST_F(DexLiquidityChainTest, WithdrawalsOfAQuarterAndTheRestPayAtLeastTheirMinima) {
    deposit(0, kE18, 0);
    DexLiquidityClient liquidity(client);
    const BigInt held = runTask(liquidity.position()).lpBalance;
    ASSERT_GT(held, 0);
    for (const int share : {2500, 10000}) {
        SCOPED_TRACE(share);
        const DexLpPosition position = runTask(liquidity.position());
        const BigInt lp = position.lpBalance * share / 10000;
        const std::optional<CorvaneCall> approval = runTask(liquidity.approval(lp, true));
        if (approval) {
            EXPECT_EQ(approval->to, pair);
            sendAsMaker(*approval);
        }
        EXPECT_FALSE(runTask(liquidity.approval(lp, true)).has_value());
        const CorvaneCall remove = runTask(liquidity.remove(lp, 100));
        const auto [minKvn, minBnb] = lpWithdrawalMinimum(position, lp, 100);
        EXPECT_EQ(remove.function, QStringLiteral("remove"));
        EXPECT_EQ(remove.arguments.at(1), bigIntValue(minKvn));
        EXPECT_EQ(remove.arguments.at(2), bigIntValue(minBnb));
        EXPECT_FALSE(remove.value && *remove.value != 0);
        EXPECT_TRUE(remove.description.startsWith(QStringLiteral("Withdraw ") + units(lp, 18, 18) +
                                                  QStringLiteral(" LP\nMinimum received after KVN tax:\n")));
        EXPECT_TRUE(
            remove.description.endsWith(QStringLiteral(" BNB\nSlippage: 1.0%; network fee is separate.\n"
                                                       "Contract: ") +
                                        zap));
        const BigInt kvnBefore = tokenBalance(kvn);
        const BigInt bnbBefore = bnbBalance();
        const BigInt gas = sendAsMaker(remove);
        EXPECT_GE(tokenBalance(kvn) - kvnBefore, minKvn);
        EXPECT_GE(bnbBalance() + gas - bnbBefore, minBnb);
    }
    EXPECT_EQ(tokenBalance(pair), 0);
    EXPECT_EQ(failureOf([&] { runTask(liquidity.remove(1, 100)); }),
              QStringLiteral("Invalid liquidity withdrawal."));
}

} // namespace
} // namespace qv
