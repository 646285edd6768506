// The chain client on a ganache node of chain 56 (and one of chain 1): the chain and catching-up checks,
// reads at one block, the pre-flight's deadline, fee and balance rules, retired contracts, receipts, and
// the waits and limits on a hand-driven clock.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"
#include "wait_until.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"

#include "wallets/evm/evm_chain_exceptions.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;
using test::waitUntil;
namespace abi = qvcommon::abi;

const QString kRetired = QStringLiteral("0x9999999999999999999999999999999999999999");
const QString kGwei = QStringLiteral("0x3b9aca00");

template <typename F> QString failureOf(F&& run) {
    try {
        run();
    } catch (const CorvaneException& e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

class CorvaneClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        token = chain->deploy("UsdtToken");
        reverting = chain->deploy("RevertingTarget");
        chain->helperSend(token, test::abiCall("mint(address,uint256)",
                                               {abi::Value::address(chain->maker.toStdString()),
                                                abi::Value::integer(BigInt("5000000000000000000"))}));
    }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.programme = token; // any contract: the reads below name their own
        config.retired = {kRetired.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"))};
        CorvaneConfig::replace(config);
        snapshot = chain->node.snapshot();
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
    }
    void TearDown() override {
        chain->node.revert(snapshot);
        CorvaneConfig::replace(configBefore);
    }
    CorvaneCall transfer(std::optional<qint64> deadline = std::nullopt,
                         std::optional<BigInt> value = std::nullopt) {
        CorvaneCall call;
        call.to = chain->helper;
        call.function = QStringLiteral("transfer");
        call.data = QStringLiteral("0x");
        call.deadline = deadline;
        call.value = value;
        return call;
    }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString token;
    static inline QString reverting;
    CorvaneConfig configBefore;
    QString snapshot;
    std::shared_ptr<test::NodeSession> session;
};

TEST_F(CorvaneClientTest, ReadsAtTheLatestBlockAfterTheChainCheck) {
    CorvaneClient client(session);
    const ChainBlock block = runTask(client.block());
    EXPECT_EQ(block.number, chain->latestNumber());
    EXPECT_EQ(block.timestamp, chain->latestTimestamp());
    EXPECT_EQ(session->calls.mid(0, 2), (QStringList{"eth_chainId", "eth_getBlockByNumber"}));
    const QVariant balance =
        runTask(client.read(QStringLiteral("balanceOf"), {chain->maker}, block.number, token));
    EXPECT_EQ(balance.value<BigInt>(), BigInt("5000000000000000000"));
    // The programme contract by default (here the token), at the block read before.
    EXPECT_EQ(runTask(client.read(QStringLiteral("decimals"), {}, block.number)).value<BigInt>(), 18);
    // Every node call is checked before and after.
    session->checks = 0;
    runTask(client.rpc(QStringLiteral("eth_blockNumber")));
    EXPECT_EQ(session->checks, 2);
    session->current = false;
    EXPECT_EQ(failureOf([&] { runTask(client.block()); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
}

TEST_F(CorvaneClientTest, AnEmptyProgrammeAddressIsRefusedBeforeAnyRequest) {
    CorvaneConfig::replace(CorvaneConfig{});
    CorvaneClient client(session);
    EXPECT_EQ(failureOf([&] { client.call(QStringLiteral("harvest"), {}, QStringLiteral("Harvest")); }),
              QStringLiteral("Select BNB Smart Chain (BSC)."));
    EXPECT_EQ(
        failureOf([&] { runTask(client.read(QStringLiteral("launchedAt"), {}, QStringLiteral("latest"))); }),
        QStringLiteral("Select BNB Smart Chain (BSC)."));
    EXPECT_TRUE(session->calls.isEmpty());
}

TEST_F(CorvaneClientTest, AfterAReceiptAnOlderLatestBlockIsCatchingUp) {
    CorvaneClient client(session);
    const QString before = chain->node.snapshot();
    const QString hash = chain->helperSend(chain->maker, QStringLiteral("0x"), QStringLiteral("0x1"));
    session->pending = hash;
    runTask(client.waitForReceipt(hash));
    EXPECT_EQ(client.blockNumber(), BigInt(chain->latestNumber().toStdString()));
    EXPECT_FALSE(session->pending);
    EXPECT_NO_THROW(runTask(client.block()));
    chain->node.revert(before); // the node now answers the block before the receipt's
    EXPECT_EQ(failureOf([&] { runTask(client.block()); }),
              QStringLiteral("The node is catching up to your transaction. Refresh shortly."));
    EXPECT_EQ(failureOf([&] { runTask(client.simulate(transfer())); }),
              QStringLiteral("The node is catching up to your transaction. Refresh shortly."));
    chain->node.rpc(QStringLiteral("evm_mine"));
    EXPECT_NO_THROW(runTask(client.block()));
}

TEST_F(CorvaneClientTest, TheDeadlineMustBeAfterTheLatestBlock) {
    CorvaneClient client(session);
    const qint64 time = chain->latestTimestamp();
    EXPECT_EQ(failureOf([&] { runTask(client.simulate(transfer(time))); }),
              QStringLiteral("Quote expired. Review a new quote."));
    EXPECT_EQ(failureOf([&] { runTask(client.simulate(transfer(time - 1))); }),
              QStringLiteral("Quote expired. Review a new quote."));
    EXPECT_NO_THROW(runTask(client.simulate(transfer(time + 1))));
}

TEST_F(CorvaneClientTest, TheFeeIsAFifthMoreGasRoundedUpAndTheBalanceMustCoverItWithTheValue) {
    session->answers[QStringLiteral("eth_gasPrice")] = kGwei;
    const BigInt value("1000");
    const struct {
        const char* gas;
        BigInt fee;
    } cases[] = {
        {"0x5208", BigInt(25200) * 1000000000}, // 21,000
        {"0x5209", BigInt(25202) * 1000000000}, // 21,001: 25,201.2 rounded up
    };
    for (const auto& c : cases) {
        session->answers[QStringLiteral("eth_estimateGas")] = QString::fromLatin1(c.gas);
        CorvaneClient client(session);
        for (const BigInt& balance : std::vector<BigInt>{c.fee + value, c.fee + value - 1}) {
            chain->node.rpc(
                QStringLiteral("evm_setAccountBalance"),
                {chain->maker, QString::fromStdString("0x" + balance.str(0, std::ios_base::hex))});
            if (balance == c.fee + value) {
                const CorvanePreview preview = runTask(client.simulate(transfer(std::nullopt, value)));
                EXPECT_EQ(preview.fee, c.fee) << c.gas;
                EXPECT_EQ(preview.call.value, value);
            } else {
                EXPECT_EQ(failureOf([&] { runTask(client.simulate(transfer(std::nullopt, value))); }),
                          QStringLiteral("Insufficient BNB for the network fee."))
                    << c.gas;
            }
        }
    }
    // The node's own estimate and price for the real call: the dry run, estimate, price and balance in order.
    session->answers.clear();
    session->calls.clear();
    CorvaneClient client(session);
    chain->node.rpc(QStringLiteral("evm_setAccountBalance"),
                    {chain->maker, QStringLiteral("0xde0b6b3a7640000")});
    const CorvanePreview preview = runTask(client.simulate(transfer()));
    const BigInt price(chain->node.rpc(QStringLiteral("eth_gasPrice")).toString().toStdString());
    EXPECT_EQ(preview.fee, BigInt(25200) * price);
    EXPECT_EQ(session->calls.filter(QStringLiteral("eth_")).mid(2),
              (QStringList{"eth_call", "eth_estimateGas", "eth_gasPrice", "eth_getBalance"}));
}

TEST_F(CorvaneClientTest, ARevertFailsThePreFlightWithTheNodesError) {
    CorvaneClient client(session);
    CorvaneCall call = transfer();
    call.to = reverting;
    call.data = QStringLiteral("0x12345678");
    try {
        runTask(client.simulate(call));
        ADD_FAILURE() << "a reverting call passed";
    } catch (const evmchain::EvmRpcError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("target reverts"))) << e.message().toStdString();
    }
}

TEST_F(CorvaneClientTest, RetiredTargetsAndSpendersAreRefusedBeforeTheNodeIsAsked) {
    CorvaneClient client(session);
    const CorvaneCall toRetired = client.call(QStringLiteral("balanceOf"), {chain->maker}, {}, kRetired);
    const CorvaneCall approveRetired =
        client.call(QStringLiteral("approve"),
                    {kRetired.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")), 1},
                    QStringLiteral("Approve"), token);
    for (const CorvaneCall& call : {toRetired, approveRetired})
        EXPECT_EQ(
            failureOf([&] { runTask(client.simulate(call)); }),
            QStringLiteral("This operation targets retired Corvane contracts. Review it again in v10."));
    EXPECT_TRUE(session->calls.isEmpty());
    // Approval data of exactly 73 characters is too short to name a spender and is not inspected.
    CorvaneCall shortData = approveRetired;
    shortData.data = approveRetired.data.left(73);
    ASSERT_EQ(shortData.data.right(39), kRetired.mid(2, 39));
    EXPECT_NO_THROW(rejectRetiredCorvaneCall(shortData));
    const CorvaneCall live =
        client.call(QStringLiteral("approve"), {chain->helper, 1}, QStringLiteral("Approve"), token);
    EXPECT_NO_THROW(rejectRetiredCorvaneCall(live));
}

TEST_F(CorvaneClientTest, ARevertedTransactionStillClearsTheRecordAndSetsTheBlock) {
    CorvaneClient client(session);
    const QString hash = chain->helperSend(reverting, QStringLiteral("0x01"));
    ASSERT_EQ(chain->node.receipt(hash)[QStringLiteral("status")].toString(), QStringLiteral("0x0"));
    session->pending = hash;
    EXPECT_EQ(failureOf([&] { runTask(client.waitForReceipt(hash)); }),
              QStringLiteral("Transaction reverted on BSC. No action was completed."));
    EXPECT_FALSE(session->pending);
    EXPECT_EQ(client.blockNumber(), BigInt(chain->latestNumber().toStdString()));
}

TEST_F(CorvaneClientTest, WaitsAndLimitsRunOnTheSchedulersClock) {
    reactive::ManualScheduler clock;
    std::vector<std::chrono::milliseconds> polls;
    session->onCall = [&](const QString& method) {
        if (method == QLatin1String("eth_getTransactionReceipt"))
            polls.push_back(clock.now());
    };
    CorvaneClient client(session, CorvaneTiming::manual(clock));
    // A transaction the node holds and has not mined.
    chain->node.rpc(QStringLiteral("miner_stop"));
    const QString unknown = chain->helperSend(chain->maker, QStringLiteral("0x"), QStringLiteral("0x1"));
    session->pending = unknown;
    bool finished = false;
    QString failure;
    // Named: a coroutine lambda's captures must outlive its frame.
    auto body = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<void> wait = client.waitForReceipt(unknown, std::chrono::seconds(5));
            co_await std::move(wait);
        } catch (const CorvaneException& e) {
            failure = e.message();
        }
        finished = true;
    };
    auto waiting = body();
    // Each poll leaves its node call's time limit on the clock, then the 3 s pause.
    ASSERT_TRUE(waitUntil([&] { return polls.size() == 1 && clock.pendingCount() == 2; }));
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitUntil([&] { return polls.size() == 2 && clock.pendingCount() == 3; }));
    EXPECT_FALSE(finished);
    clock.advance(std::chrono::seconds(3));
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(failure,
              QStringLiteral("Confirmation is still pending. Check the saved transaction before retrying."));
    EXPECT_EQ(polls,
              (std::vector<std::chrono::milliseconds>{std::chrono::seconds(0), std::chrono::seconds(3)}));
    EXPECT_EQ(session->pending, unknown); // a time-out keeps the record
    chain->node.rpc(QStringLiteral("miner_start"));

    // A hash the node has never seen: the record goes, and nothing was sent.
    const QString never = QStringLiteral("0x") + QString(64, u'a');
    session->pending = never;
    QString unknownFailure;
    auto unknownBody = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<void> wait = client.waitForReceipt(never, std::chrono::seconds(1));
            co_await std::move(wait);
        } catch (const CorvaneException& e) {
            unknownFailure = e.message();
        }
    };
    auto unknownWait = unknownBody();
    ASSERT_TRUE(waitUntil([&] { return polls.size() == 3; }));
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(std::chrono::seconds(3));
        return !unknownFailure.isEmpty();
    }));
    EXPECT_EQ(unknownFailure,
              QStringLiteral("The saved transaction is unknown to the node. Nothing was sent."));
    EXPECT_FALSE(session->pending);

    // A node that never answers is given up after 30 s.
    struct Never : test::NodeSession {
        using NodeSession::NodeSession;
        QCoro::Task<QJsonValue> rpc(QString, QJsonArray) override {
            reactive::ManualScheduler never;
            QCoro::Task<void> endless = corvaneSleep(never, std::chrono::hours(1));
            co_await std::move(endless);
            co_return QJsonValue();
        }
    };
    CorvaneClient stuck(std::make_shared<Never>(QStringLiteral("127.0.0.1:9"), chain->maker),
                        CorvaneTiming::manual(clock));
    bool timedOut = false;
    auto askBody = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<QJsonValue> ask = stuck.rpc(QStringLiteral("eth_chainId"));
            co_await std::move(ask);
        } catch (const TimeoutException&) {
            timedOut = true;
        }
    };
    auto asking = askBody();
    clock.advance(std::chrono::milliseconds(29999));
    EXPECT_FALSE(timedOut);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(timedOut);
}

TEST(CorvaneClientOtherChain, ANodeOfAnotherChainIsRefused) {
    test::CorvaneChain chain(1);
    auto session = std::make_shared<test::NodeSession>(chain.node.hostPort(), chain.maker);
    CorvaneConfig::replace([] {
        CorvaneConfig c = CorvaneConfig::current();
        c.programme = QStringLiteral("0x1111111111111111111111111111111111111111");
        return c;
    }());
    CorvaneClient client(session);
    CorvaneCall call;
    call.to = chain.helper;
    call.data = QStringLiteral("0x");
    EXPECT_EQ(failureOf([&] { runTask(client.block()); }), QStringLiteral("Select BNB Smart Chain (BSC)."));
    EXPECT_EQ(failureOf([&] { runTask(client.simulate(call)); }),
              QStringLiteral("Select BNB Smart Chain (BSC)."));
    CorvaneConfig::replace(CorvaneConfig{});
}

} // namespace
} // namespace qv
