// The range sell client on a ganache node of chain 56 with the backend's answers scripted per path: the
// configuration switch, the on-chain cancel, whether an order is finished, and the submission loop broken
// mid-way and resumed from the saved batch with a counting signer.

#include "corvane_test_chain.h"
#include "node_session.h"
#include "run_task.h"

#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_range_orders.h"

#include "qvcommon/encoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

using test::addressValue;
using test::failureOf;
using test::runTask;
using test::words;
namespace abi = qvcommon::abi;

const QString kRouter = QStringLiteral("0x5555555555555555555555555555555555555555");
const BigInt kUnit = BigInt(1000000000000000000ULL);

class DexRangeOrdersChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        chain = new test::CorvaneChain();
        kvn = chain->deploy("KvnToken", words({addressValue(chain->helper)}, "(address)"));
        wbnb = chain->deploy("UsdtToken");
        wbnbOrders = chain->deploy("CorvaneOrders", words({addressValue(kvn), addressValue(wbnb),
                                                           addressValue(kRouter), abi::Value::integer(30)},
                                                          "(address,address,address,uint16)"));
    }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }
    void SetUp() override {
        configBefore = CorvaneConfig::current();
        CorvaneConfig config;
        config.kvnToken = kvn;
        config.wbnbToken = wbnb;
        config.router = kRouter;
        config.wbnbOrderContract = wbnbOrders;
        CorvaneConfig::replace(config);
        snapshot = chain->node.snapshot();
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        dex.client = std::make_shared<CorvaneClient>(session);
        dex.request = [this](QString method, QString path, std::optional<QMap<QString, QString>>,
                             std::optional<QJsonObject> body) -> QCoro::Task<QJsonObject> {
            return answer(method, path, body);
        };
        blockTime = chain->latestTimestamp();
    }
    void TearDown() override {
        chain->node.revert(snapshot);
        CorvaneConfig::replace(configBefore);
    }

    // The backend: the configuration as scripted; posted orders kept by hash, each post counted, and a
    // post that fails either before the backend got it or after it kept the order (a lost answer).
    QCoro::Task<QJsonObject> answer(QString method, QString path, std::optional<QJsonObject> body) {
        QJsonObject out;
        if (path == QLatin1String("/api/corvane/config")) {
            out = config;
        } else if (method == QLatin1String("POST") && path == QLatin1String("/api/orders")) {
            const QString hash = rangeOrderFrom(*body, chain->maker).hash();
            if (dropNextPost) {
                dropNextPost = false;
                throw DexApiException(503, QStringLiteral("DEX request failed"));
            }
            ++posts[hash];
            held.insert(hash, body->value(QStringLiteral("signature")).toString());
            if (loseNextAnswer) {
                loseNextAnswer = false;
                throw CorvaneException(QStringLiteral("DEX request timed out."));
            }
            out.insert(QStringLiteral("orderHash"), hash);
        }
        co_return out;
    }
    QJsonObject configOf() const {
        return QJsonObject{{QStringLiteral("chainId"), 56},
                           {QStringLiteral("kvn"), kvn.toUpper().replace(u'X', u'x')},
                           {QStringLiteral("wbnb"), wbnb},
                           {QStringLiteral("contracts"),
                            QJsonObject{{QStringLiteral("limitOrders"), wbnbOrders.toLower()}}},
                           {QStringLiteral("rangeOrdersEnabled"), true},
                           {QStringLiteral("rangeMode"), QStringLiteral("wallet-limit-orders")}};
    }
    QList<DexOrder> ladder(int levels, qint64 expiry, const BigInt& salt = 100) const {
        return buildRangeOrders(levels, expiry, kUnit, chain->maker, 1, blockTime, salt, levels * kUnit,
                                2 * kUnit);
    }

    static inline test::CorvaneChain* chain = nullptr;
    static inline QString kvn, wbnb, wbnbOrders;
    CorvaneConfig configBefore;
    QString snapshot;
    std::shared_ptr<test::NodeSession> session;
    DexClient dex;
    QJsonObject config;
    std::map<QString, int> posts;
    QMap<QString, QString> held; // hash -> signature the backend keeps
    bool dropNextPost = false;
    bool loseNextAnswer = false;
    qint64 blockTime = 0;
};

TEST_F(DexRangeOrdersChainTest, TheBackendSwitchChecksItsConfiguration) {
    const DexRangeOrdersClient ranges(dex);
    const QString unexpected = QStringLiteral("Unexpected Range sell configuration.");
    using Change = std::function<void(QJsonObject&)>;
    struct Case {
        const char* what;
        Change change;
        QString result; // "true", "false" or the failure
    };
    const auto set = [](const char* key, QJsonValue value) -> Change {
        return [key, value](QJsonObject& o) { o.insert(QLatin1String(key), value); };
    };
    const Case cases[] = {
        {"as configured", [](QJsonObject&) {}, QStringLiteral("true")},
        {"switched off", set("rangeOrdersEnabled", false), QStringLiteral("false")},
        {"enabled as text", set("rangeOrdersEnabled", QStringLiteral("true")), QStringLiteral("false")},
        {"another mode", set("rangeMode", QStringLiteral("pool")), QStringLiteral("false")},
        {"chain 97", set("chainId", 97), unexpected},
        {"chain as text", set("chainId", QStringLiteral("56")), unexpected},
        {"another token", set("kvn", wbnb), unexpected},
        {"another quote token", set("wbnb", kvn), unexpected},
        {"no contracts", set("contracts", QStringLiteral("x")), unexpected},
        {"another order contract", set("contracts", QJsonObject{{QStringLiteral("limitOrders"), kvn}}),
         unexpected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        config = configOf();
        c.change(config);
        const QString result = failureOf([&] {
            throw CorvaneException(runTask(ranges.enabled()) ? QStringLiteral("true") : QStringLiteral("false"));
        });
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(DexRangeOrdersChainTest, TheCancelIsTheMakersOwnOnChainCall) {
    const DexRangeOrdersClient ranges(dex);
    const DexOrder order = ladder(2, blockTime + 3600)[1];
    const CorvaneCall call = ranges.cancel(order);
    EXPECT_EQ(call.to.toLower(), wbnbOrders.toLower());
    EXPECT_EQ(call.function, QStringLiteral("cancelOrder"));
    const std::vector<abi::Value> tuple{addressValue(chain->maker),
                                        abi::Value::boolean(true),
                                        abi::Value::integer(order.makerAmount),
                                        abi::Value::integer(order.minTakerAmount),
                                        abi::Value::integer(order.expiry),
                                        abi::Value::integer(BigInt(order.salt))};
    EXPECT_EQ(call.data, test::abiCall("cancelOrder((address,bool,uint256,uint256,uint64,uint64))",
                                       {abi::Value::list(tuple)}));
    EXPECT_EQ(call.description,
              QStringLiteral("Cancel the unfilled remainder of this KVN sell order on chain. Already filled "
                             "sales cannot be reversed.\n") +
                  order.hash());

    DexOrder foreign = order;
    foreign.maker = QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690");
    EXPECT_EQ(failureOf([&] { ranges.cancel(foreign); }), QStringLiteral("Wrong order owner."));
    session->current = false;
    EXPECT_EQ(failureOf([&] { ranges.cancel(order); }),
              QStringLiteral("Wallet or network changed. Reopen Corvane."));
}

TEST_F(DexRangeOrdersChainTest, AnExpiredOrInvalidatedOrderIsClosed) {
    const DexRangeOrdersClient ranges(dex);
    // Expired at the block's time: nothing is read after the block.
    const DexOrder expired = ladder(2, blockTime + 3600)[0];
    DexOrder atBlock = expired;
    atBlock.expiry = chain->latestTimestamp();
    session->calls.clear();
    EXPECT_TRUE(runTask(ranges.closed(atBlock)));
    EXPECT_FALSE(session->calls.contains(QStringLiteral("eth_call"))) << session->calls.join(u' ').toStdString();

    // A salt below the contract's floor for the maker.
    chain->node.receipt(chain->helperSend(
        wbnbOrders, test::abiCall("setMinSalt(address,uint64)",
                                  {addressValue(chain->maker), abi::Value::integer(BigInt(101))})));
    EXPECT_TRUE(runTask(ranges.closed(expired))); // salt 100
}

TEST_F(DexRangeOrdersChainTest, ACancelledOrWhollyFilledOrderIsClosed) {
    // An order contract that cancels by the order's typed-data hash and whose fills the test sets.
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/corvane/range_orders/contracts.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    chain->code.insert(QStringLiteral("CorvaneRangeOrders"), QJsonDocument::fromJson(file.readAll())
                                                                 .object()[QStringLiteral("contracts")]
                                                                 .toObject()[QStringLiteral("CorvaneRangeOrders")]);
    CorvaneConfig config = CorvaneConfig::current();
    config.wbnbOrderContract = chain->deploy("CorvaneRangeOrders");
    CorvaneConfig::replace(config);
    const DexRangeOrdersClient ranges(dex);
    const QList<DexOrder> orders = ladder(2, blockTime + 3600);
    const auto fill = [&](const DexOrder& order, const BigInt& amount) {
        chain->node.receipt(chain->helperSend(
            config.wbnbOrderContract,
            test::abiCall("setFilled(bytes32,uint256)",
                          {abi::Value::bytes(qvcommon::fromHex(order.hash().mid(2).toStdString())),
                           abi::Value::integer(amount)})));
    };
    EXPECT_FALSE(runTask(ranges.closed(orders[0])));
    fill(orders[0], orders[0].makerAmount - 1);
    EXPECT_FALSE(runTask(ranges.closed(orders[0])));
    fill(orders[0], orders[0].makerAmount);
    EXPECT_TRUE(runTask(ranges.closed(orders[0])));

    // The prepared cancel, sent by the maker, cancels exactly its order.
    const CorvaneCall cancel = ranges.cancel(orders[1]);
    chain->node.receipt(chain->node
                            .rpc(QStringLiteral("eth_sendTransaction"),
                                 {QJsonObject{{QStringLiteral("from"), chain->maker},
                                              {QStringLiteral("to"), cancel.to},
                                              {QStringLiteral("data"), cancel.data},
                                              {QStringLiteral("gas"), QStringLiteral("0x100000")}}})
                            .toString());
    EXPECT_TRUE(runTask(ranges.closed(orders[1])));
    EXPECT_FALSE(runTask(ranges.closed(ladder(2, blockTime + 3600, 200)[1])));
}

TEST_F(DexRangeOrdersChainTest, ABrokenDeliveryResumesWithoutSigningOrPostingALevelTwice) {
    RangeOrderBatch batch;
    batch.maker = chain->maker;
    batch.fee = 30;
    for (const DexOrder& order : ladder(5, blockTime + 86400))
        {
            RangeOrderPart part;
            part.order = order;
            batch.parts.append(part);
        }
    std::map<unsigned long long, int> signatures; // salt -> times signed
    QJsonObject saved;
    int checks = 0;
    const DexClient client = dex;
    const auto steps = [&] {
        RangeSubmitSteps s;
        s.check = [&]() -> QCoro::Task<void> {
            ++checks;
            session->assertCurrent();
            co_return;
        };
        s.known = [&](DexOrder order) -> QCoro::Task<bool> {
            const bool known = held.contains(order.hash());
            co_return known;
        };
        s.postOrder = [&](DexOrder order, QString signature) { return client.post(order, signature); };
        s.store = [&]() -> QCoro::Task<void> {
            saved = batch.object();
            co_return;
        };
        s.signOrder = [&](DexOrder order) -> QCoro::Task<QString> {
            ++signatures[order.salt];
            const QString signature =
                QStringLiteral("0x") + QString::number(order.salt).rightJustified(130, u'0');
            co_return signature;
        };
        return s;
    };
    const auto accepted = [&] {
        QList<bool> out;
        for (const RangeOrderPart& part : batch.parts)
            out.append(part.accepted);
        return out;
    };

    // The first run: levels 0 and 1 accepted; level 2's answer is lost after the backend kept it.
    {
        int postCount = 0;
        RangeSubmitSteps s = steps();
        auto post = s.postOrder;
        s.postOrder = [&, post](DexOrder order, QString signature) {
            if (++postCount == 3)
                loseNextAnswer = true;
            return post(order, signature);
        };
        EXPECT_EQ(failureOf([&] { runTask(submitRangeOrders(batch, s)); }),
                  QStringLiteral("DEX request timed out."));
    }
    EXPECT_EQ(accepted(), (QList<bool>{true, true, false, false, false}));
    ASSERT_TRUE(batch.parts[2].signature);

    // The second run starts from what was saved; level 3's post never reaches the backend.
    batch = RangeOrderBatch::load(saved, chain->maker);
    EXPECT_EQ(accepted(), (QList<bool>{true, true, false, false, false}));
    {
        RangeSubmitSteps s = steps();
        auto post = s.postOrder;
        s.postOrder = [&, post](DexOrder order, QString signature) {
            if (order.salt == batch.parts[3].order.salt)
                dropNextPost = true;
            return post(order, signature);
        };
        EXPECT_EQ(failureOf([&] { runTask(submitRangeOrders(batch, s)); }), QStringLiteral("DEX request failed"));
    }
    EXPECT_EQ(accepted(), (QList<bool>{true, true, true, false, false}));
    ASSERT_TRUE(batch.parts[3].signature);

    // The third run posts level 3 with its saved signature and finishes level 4.
    batch = RangeOrderBatch::load(saved, chain->maker);
    runTask(submitRangeOrders(batch, steps()));
    EXPECT_EQ(accepted(), (QList<bool>{true, true, true, true, true}));
    EXPECT_EQ(RangeOrderBatch::load(saved, chain->maker).parts[4].accepted, true);
    for (const RangeOrderPart& part : batch.parts) {
        SCOPED_TRACE(part.order.salt);
        EXPECT_EQ(signatures[part.order.salt], 1);
        EXPECT_EQ(posts[part.order.hash()], 1);
        EXPECT_EQ(held.value(part.order.hash()), *part.signature);
    }

    // Nothing is left to do: no callback runs; a stopping batch is refused.
    checks = 0;
    signatures.clear();
    runTask(submitRangeOrders(batch, steps()));
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(signatures.empty());
    batch.parts[4].accepted = false;
    batch.stopping = true;
    EXPECT_EQ(failureOf([&] { runTask(submitRangeOrders(batch, steps())); }),
              QStringLiteral("This range is being cancelled."));
    EXPECT_EQ(checks, 0);
}

} // namespace
} // namespace qv
