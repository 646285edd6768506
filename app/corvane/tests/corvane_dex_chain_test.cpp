// The DEX contracts the chain client addresses by name, on ganache: WBNB, the V2 factory, pair and router
// from their published artifacts, and the fixture KVN token that keeps 3 % of pair transfers. Quotes are
// the pool's constant product; a fee-on-transfer swap is approved and sent through the visit's session.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"

#include <QFile>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::artifactCode;
using test::words;
using test::addressValue;
namespace abi = qvcommon::abi;

const BigInt kE18("1000000000000000000");

class CorvaneDexChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        wbnb = deployCode(artifactCode("v2-periphery", "WETH9"));
        factory = deployCode(artifactCode("v2-core", "UniswapV2Factory") +
                             words({addressValue(chain.helper)}, "(address)"));
        router = deployCode(artifactCode("v2-periphery", "UniswapV2Router02") +
                            words({addressValue(factory), addressValue(wbnb)}, "(address,address)"));
        kvn = chain.deploy("KvnToken", words({addressValue(chain.helper)}, "(address)"));
        mined(chain.helperSend(
            factory, test::abiCall("createPair(address,address)", {addressValue(kvn), addressValue(wbnb)})));
        const QString pairWord =
            chain.node
                .rpc(QStringLiteral("eth_call"),
                     {QJsonObject{
                          {QStringLiteral("to"), factory},
                          {QStringLiteral("data"), test::abiCall("getPair(address,address)",
                                                                 {addressValue(kvn), addressValue(wbnb)})}},
                      QStringLiteral("latest")})
                .toString();
        pair = QStringLiteral("0x") + pairWord.right(40);
        mined(chain.helperSend(
            kvn, test::abiCall("configure(address,address,address)",
                               {addressValue(router), addressValue(pair), addressValue(chain.helper)})));
        // The pool: 1,000 KVN against 10 BNB. The tax applies to the pair transfer of the liquidity too.
        mined(chain.helperSend(
            kvn, test::abiCall("mint(address,uint256)",
                               {addressValue(chain.helper), abi::Value::integer(kE18 * 2000)})));
        mined(chain.helperSend(kvn, test::abiCall("approve(address,uint256)",
                                                  {addressValue(router), abi::Value::integer(kE18 * 2000)})));
        mined(chain.helperSend(
            router,
            test::abiCall("addLiquidityETH(address,uint256,uint256,uint256,address,uint256)",
                          {addressValue(kvn), abi::Value::integer(kE18 * 1000), abi::Value::integer(0),
                           abi::Value::integer(0), addressValue(chain.helper),
                           abi::Value::integer(chain.latestTimestamp() + 3600)}),
            QStringLiteral("0x8ac7230489e80000")));
        session = std::make_shared<test::NodeSession>(chain.node.hostPort(), chain.maker);
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = kvn;
        CorvaneConfig::replace(config);
    }
    void TearDown() override { CorvaneConfig::replace(configBefore); }

    QString deployCode(const QString& creation) {
        const QJsonObject receipt = chain.node.receipt(chain.helperSend({}, creation));
        EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
        return receipt[QStringLiteral("contractAddress")].toString();
    }
    void mined(const QString& hash) {
        ASSERT_EQ(chain.node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    }
    BigInt reserveOf(const QString& token) {
        CorvaneClient client(session);
        return runTask(client.read(QStringLiteral("balanceOf"), {pair}, QStringLiteral("latest"), token))
            .value<BigInt>();
    }

    test::CorvaneChain chain;
    QString wbnb, factory, router, kvn, pair;
    std::shared_ptr<test::NodeSession> session;
    CorvaneConfig configBefore;
};

TEST_F(CorvaneDexChainTest, TheTokenAndRouterAnswerByNameAndQuotesAreTheConstantProduct) {
    CorvaneClient client(session);
    EXPECT_EQ(runTask(client.read(QStringLiteral("TAX_BPS"), {}, QStringLiteral("latest"))).value<BigInt>(),
              300);
    EXPECT_EQ(runTask(client.read(QStringLiteral("rewardPair"), {}, QStringLiteral("latest"))).toString(),
              pair.toLower());
    EXPECT_EQ(runTask(client.read(QStringLiteral("rewardRouter"), {}, QStringLiteral("latest"))).toString(),
              router.toLower());
    EXPECT_EQ(runTask(client.read(QStringLiteral("dividends"), {}, QStringLiteral("latest"))).toString(),
              chain.helper.toLower());
    EXPECT_TRUE(
        runTask(client.read(QStringLiteral("automatedMarketMakerPairs"), {pair}, QStringLiteral("latest")))
            .toBool());
    EXPECT_FALSE(
        runTask(client.read(QStringLiteral("automatedMarketMakerPairs"), {router}, QStringLiteral("latest")))
            .toBool());
    EXPECT_EQ(runTask(client.read(QStringLiteral("WETH"), {}, QStringLiteral("latest"), router)).toString(),
              wbnb.toLower());
    EXPECT_EQ(
        runTask(client.read(QStringLiteral("decimals"), {}, QStringLiteral("latest"), wbnb)).value<BigInt>(),
        18);

    const BigInt kvnReserve = reserveOf(kvn);
    const BigInt bnbReserve = reserveOf(wbnb);
    EXPECT_EQ(kvnReserve, kE18 * 970); // 3 % of the liquidity went to the tax wallet
    EXPECT_EQ(bnbReserve, kE18 * 10);
    const BigInt in = kE18 * 5;
    const QVariantList amounts =
        runTask(client.read(QStringLiteral("getAmountsOut"), {bigIntValue(in), QVariantList{kvn, wbnb}},
                            QStringLiteral("latest"), router))
            .toList();
    ASSERT_EQ(amounts.size(), 2);
    EXPECT_EQ(amounts[0].value<BigInt>(), in);
    EXPECT_EQ(amounts[1].value<BigInt>(), in * 997 * bnbReserve / (kvnReserve * 1000 + in * 997));
}

TEST_F(CorvaneDexChainTest, AFeeOnTransferSwapPaysOutForWhatReachesThePool) {
    CorvaneClient client(session);
    mined(chain.helperSend(kvn, test::abiCall("mint(address,uint256)",
                                              {addressValue(chain.maker), abi::Value::integer(kE18 * 10)})));
    const BigInt in = kE18 * 10;
    const BigInt kvnReserve = reserveOf(kvn);
    const BigInt bnbReserve = reserveOf(wbnb);
    // The pool receives 97 % of the amount.
    const BigInt arriving = in * 9700 / 10000;
    const BigInt expected = arriving * 997 * bnbReserve / (kvnReserve * 1000 + arriving * 997);

    // The maker's own transactions, as the node's unlocked account: the client prepares and pre-flights them.
    auto sendAsMaker = [&](const CorvaneCall& call) {
        runTask(client.simulate(call));
        const QString hash = chain.node
                                 .rpc(QStringLiteral("eth_sendTransaction"),
                                      {QJsonObject{{QStringLiteral("from"), chain.maker},
                                                   {QStringLiteral("to"), call.to},
                                                   {QStringLiteral("data"), call.data},
                                                   {QStringLiteral("gas"), QStringLiteral("0x4c4b40")}}})
                                 .toString();
        runTask(client.waitForReceipt(hash));
    };
    sendAsMaker(
        client.call(QStringLiteral("approve"), {router, bigIntValue(in)}, QStringLiteral("Approve"), kvn));
    const qint64 deadline = chain.latestTimestamp() + 600;
    sendAsMaker(client.call(
        QStringLiteral("swapExactTokensForTokensSupportingFeeOnTransferTokens"),
        {bigIntValue(in), bigIntValue(expected), QVariantList{kvn, wbnb}, chain.maker, bigIntValue(deadline)},
        QStringLiteral("Swap"), router, deadline));
    EXPECT_EQ(runTask(client.read(QStringLiteral("balanceOf"), {chain.maker}, QStringLiteral("latest"), wbnb))
                  .value<BigInt>(),
              expected);
    EXPECT_EQ(runTask(client.read(QStringLiteral("balanceOf"), {chain.maker}, QStringLiteral("latest"), kvn))
                  .value<BigInt>(),
              0);
}

} // namespace
} // namespace qv
