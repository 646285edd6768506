// The legacy range position client against stand-ins of the position manager, pool manager, hooks and
// exit contracts (tests/fixtures/corvane/range) on a ganache node of chain 56: reading a position with
// its owner, pool key, tick and configuration checks, closing it in two transactions that pay both
// assets, switching its automatic withdrawal off, and the NFT id of a mint receipt.

#include "node_session.h"
#include "range_test_contracts.h"
#include "run_task.h"

#include "corvane/corvane_amounts.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"
#include "corvane/dex_range_client.h"
#include "corvane/range_math.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace abi = qvcommon::abi;
using test::abiCall;
using test::addressValue;
using test::failureOf;
using test::runTask;

const BigInt kE18("1000000000000000000");
const QString kParameters = QStringLiteral("0x") + QString(58, u'0') + QStringLiteral("320cc1");
constexpr std::string_view kKeyType = test::kRangeKeyType;
using Key = test::RangeKey;

class DexRangeClientChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { chain = new test::CorvaneChain(); }
    static void TearDownTestSuite() {
        delete chain;
        chain = nullptr;
    }

    void SetUp() override {
        contracts = std::make_unique<test::RangeContracts>(*chain);
        kvn = contracts->kvn;
        wbnb = contracts->wbnb;
        poolManager = contracts->poolManager;
        hooks = contracts->hooks;
        positionManager = contracts->positionManager;
        exit = contracts->exit;
        poolId = contracts->poolId;
        key = contracts->key;
        configBefore = CorvaneConfig::current();
        CorvaneConfig::replace(contracts->config());
        session = std::make_shared<test::NodeSession>(chain->node.hostPort(), chain->maker);
        client = std::make_unique<DexRangeClient>(DexClient::of(std::make_shared<CorvaneClient>(session)));
    }
    void TearDown() override {
        client.reset();
        CorvaneConfig::replace(configBefore);
    }

    QString deploy(const char* name, const QString& arguments = {}) { return contracts->deploy(name, arguments); }
    QJsonObject helper(const QString& to, const QString& data, const QString& value = QStringLiteral("0x0")) {
        return contracts->helper(to, data, value);
    }
    QJsonObject fromMaker(const QString& to, const QString& data) { return contracts->fromMaker(to, data); }
    QJsonObject send(const CorvaneCall& call) { return fromMaker(call.to, call.data); }
    void setPrice(const BigInt& price) { contracts->setPrice(price); }
    BigInt mint(const QString& to, int lower, int upper, const BigInt& liquidity = kE18,
                std::optional<Key> withKey = std::nullopt) {
        return contracts->mint(to, lower, upper, liquidity, withKey);
    }
    BigInt balance(const QString& token, const QString& owner) { return contracts->balance(token, owner); }
    BigInt nativeBalance(const QString& owner) {
        return parseHexQuantity(
            chain->node.rpc(QStringLiteral("eth_getBalance"), {owner, QStringLiteral("latest")}));
    }
    void registerFrom(const QString& sender, const BigInt& id, qint64 expiry) {
        contracts->registerFrom(sender, id, expiry);
    }
    void approveFromMaker(const BigInt& id, const QString& spender) {
        EXPECT_EQ(fromMaker(positionManager, abiCall("approve(address,uint256)",
                                                     {addressValue(spender), abi::Value::integer(id)}))
                      [QStringLiteral("status")]
                          .toString(),
                  QStringLiteral("0x1"));
    }
    RangePosition position(const BigInt& id) { return runTask(client->position(id)); }
    QString positionFailure(const BigInt& id) {
        return failureOf([&] { position(id); });
    }

    static test::CorvaneChain* chain;
    std::unique_ptr<test::RangeContracts> contracts;
    QString kvn, wbnb, poolManager, hooks, positionManager, exit, poolId;
    Key key;
    CorvaneConfig configBefore;
    std::shared_ptr<test::NodeSession> session;
    std::unique_ptr<DexRangeClient> client;
};

test::CorvaneChain* DexRangeClientChainTest::chain = nullptr;

TEST_F(DexRangeClientChainTest, ReadsAPositionAtOneBlockWithWhatItHolds) {
    const BigInt id = mint(chain->maker, -100, 250);
    const RangePosition read = position(id);
    EXPECT_EQ(read.id, id);
    EXPECT_EQ(read.lower, -100);
    EXPECT_EQ(read.upper, 250);
    EXPECT_EQ(read.liquidity, kE18);
    EXPECT_EQ(read.snapshot.sqrtPrice, rangeQ96);
    EXPECT_EQ(read.snapshot.block.number, chain->latestNumber());
    const auto [kvnHeld, bnbHeld] = rangeInventory(kE18, rangeQ96, -100, 250);
    EXPECT_EQ(read.kvnAmount, kvnHeld);
    EXPECT_EQ(read.bnbAmount, bnbHeld);
    // At price 1 the value share is the amounts' share, four places truncated.
    const BigInt share = kvnHeld * 10000 / (kvnHeld + bnbHeld);
    EXPECT_DOUBLE_EQ(read.kvnShare(), static_cast<double>(share) / 10000.0);
    EXPECT_GT(read.kvnShare(), 0.5);
    EXPECT_FALSE(read.registered());
    EXPECT_FALSE(read.automatic());
    EXPECT_EQ(read.approved, QStringLiteral("0x0000000000000000000000000000000000000000"));
    // Every read of the snapshot and of the position names the snapshot's block.
    EXPECT_GE(session->checks, 1);
}

TEST_F(DexRangeClientChainTest, RefusesAnotherOwnerAnotherPoolAndUnsupportedTicks) {
    EXPECT_EQ(positionFailure(mint(chain->helper, -100, 100)), QStringLiteral("This NFT is not owned by this wallet."));
    const QString other = chain->helper;
    const std::vector<std::pair<const char*, Key>> keys = {
        {"currency0", Key{wbnb, wbnb, hooks, poolManager, 2500, kParameters}},
        {"currency1", Key{kvn, kvn, hooks, poolManager, 2500, kParameters}},
        {"hooks", Key{kvn, wbnb, other, poolManager, 2500, kParameters}},
        {"pool manager", Key{kvn, wbnb, hooks, other, 2500, kParameters}},
        {"fee", Key{kvn, wbnb, hooks, poolManager, 500, kParameters}},
        {"parameters", Key{kvn, wbnb, hooks, poolManager, 2500, kParameters.left(65) + u'2'}},
    };
    for (const auto& [what, otherKey] : keys)
        EXPECT_EQ(positionFailure(mint(chain->maker, -100, 100, kE18, otherKey)), QStringLiteral("Unexpected range pool."))
            << what;
    struct Ticks {
        int lower, upper;
        const char* failure;
    };
    for (const Ticks& t : {Ticks{-100, 250, "(no failure)"}, Ticks{-75, 100, "Unsupported range."},
                           Ticks{-100, 125, "Unsupported range."}, Ticks{-887300, 100, "Invalid range tick."},
                           Ticks{100, 100, "Empty or invalid range position."}})
        EXPECT_EQ(positionFailure(mint(chain->maker, t.lower, t.upper)), QString::fromLatin1(t.failure))
            << t.lower << " " << t.upper;
    EXPECT_EQ(positionFailure(mint(chain->maker, -100, 100, 0)), QStringLiteral("Empty or invalid range position."));
    // An id that was never minted fails with the node's own refusal of the read, passed on unchanged.
    EXPECT_TRUE(positionFailure(BigInt(999)).startsWith(QStringLiteral("VM Exception")));
}

TEST_F(DexRangeClientChainTest, TheSnapshotChecksTheContractsConfiguration) {
    const BigInt id = mint(chain->maker, -100, 100);
    const QString configure = QStringLiteral("setConfiguration(bytes32,address,address,address)");
    const abi::Value pool = abi::Value::bytes(qvcommon::fromHex(poolId.mid(2).toStdString()));
    const abi::Value otherPool = abi::Value::bytes(qvcommon::Bytes(32, 7));
    struct Case {
        const char* what;
        std::vector<abi::Value> exitConfiguration;
    };
    const Case cases[] = {
        {"pool id", {otherPool, addressValue(positionManager), addressValue(kvn), addressValue(wbnb)}},
        {"positions", {pool, addressValue(chain->helper), addressValue(kvn), addressValue(wbnb)}},
        {"kvn", {pool, addressValue(positionManager), addressValue(wbnb), addressValue(wbnb)}},
        {"wbnb", {pool, addressValue(positionManager), addressValue(kvn), addressValue(kvn)}},
    };
    for (const Case& c : cases) {
        helper(exit, abiCall(configure.toStdString(), c.exitConfiguration));
        EXPECT_EQ(positionFailure(id), QStringLiteral("Unexpected range contract configuration.")) << c.what;
    }
    helper(exit, abiCall(configure.toStdString(),
                         {pool, addressValue(positionManager), addressValue(kvn), addressValue(wbnb)}));
    EXPECT_EQ(positionFailure(id), QStringLiteral("(no failure)"));

    // A position manager on another pool manager.
    const QString strayManager = deploy("RangePositionManager", test::words({addressValue(chain->helper)}, "(address)"));
    helper(exit, abiCall(configure.toStdString(),
                         {pool, addressValue(strayManager), addressValue(kvn), addressValue(wbnb)}));
    CorvaneConfig config = CorvaneConfig::current();
    config.positionManager = strayManager;
    CorvaneConfig::replace(config);
    DexRangeClient stray(DexClient::of(std::make_shared<CorvaneClient>(session)));
    EXPECT_EQ(failureOf([&] { runTask(stray.snapshot()); }),
              QStringLiteral("Unexpected range contract configuration."));
    config.positionManager = positionManager;
    CorvaneConfig::replace(config);
    helper(exit, abiCall(configure.toStdString(),
                         {pool, addressValue(positionManager), addressValue(kvn), addressValue(wbnb)}));

    // The hooks contract's key, the pool's price and the visit.
    helper(hooks, abiCall(std::string("setPoolKey(") + std::string(kKeyType) + ")",
                          {Key{kvn, wbnb, hooks, poolManager, 100, kParameters}.value()}));
    EXPECT_EQ(positionFailure(id), QStringLiteral("Unexpected range pool."));
    helper(hooks, abiCall(std::string("setPoolKey(") + std::string(kKeyType) + ")", {key.value()}));
    setPrice(0);
    EXPECT_EQ(positionFailure(id), QStringLiteral("Range pool is not initialized."));
    setPrice(rangeSqrtAtTick(-200));
    EXPECT_EQ(position(id).bnbAmount, 0);
    session->current = false;
    EXPECT_EQ(positionFailure(id), QStringLiteral("Wallet or network changed. Reopen Corvane."));
}

TEST_F(DexRangeClientChainTest, WithdrawBothApprovesTheNftThenPaysBothAssets) {
    const BigInt id = mint(chain->maker, -100, 100);
    const RangePosition read = position(id);
    const BigInt minKvn = rangeMinimum(read.kvnAmount), minBnb = rangeMinimum(read.bnbAmount);

    const CorvaneCall approval = runTask(client->withdrawStep(id));
    EXPECT_EQ(approval.to, positionManager);
    EXPECT_EQ(approval.function, QStringLiteral("approve"));
    EXPECT_FALSE(approval.deadline);
    EXPECT_FALSE(approval.value);
    EXPECT_EQ(approval.description, QStringLiteral("Approve only NFT #") + QString::fromStdString(id.str()) +
                                        QStringLiteral(" for the Corvane Range exit contract.\nThis does not "
                                                       "withdraw or enable automation. Continue after confirmation."));
    ASSERT_TRUE(client->nftApproval(read));
    EXPECT_EQ(client->nftApproval(read)->data, approval.data);
    EXPECT_EQ(send(approval)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(position(id).approved, exit.toLower());
    EXPECT_FALSE(client->nftApproval(position(id)));

    const CorvaneCall withdrawal = runTask(client->withdrawStep(id));
    EXPECT_EQ(withdrawal.to, exit);
    EXPECT_EQ(withdrawal.function, QStringLiteral("withdraw"));
    EXPECT_FALSE(withdrawal.value);
    ASSERT_TRUE(withdrawal.deadline);
    EXPECT_EQ(*withdrawal.deadline, chain->latestTimestamp() + 600);
    EXPECT_EQ(withdrawal.description,
              QStringLiteral("Close NFT #") + QString::fromStdString(id.str()) +
                  QStringLiteral(" and withdraw both assets.\nMinimum: ") + units(minKvn, 18, 18) +
                  QStringLiteral(" KVN + ") + units(minBnb, 18, 18) +
                  QStringLiteral(" BNB before network gas.\nMinima are 1% below current principal. Earned fees are "
                                 "also returned. Auto-withdraw is disabled."));
    EXPECT_EQ(withdrawal.arguments.at(1).toString(), QString::fromStdString(minKvn.str()));
    EXPECT_EQ(withdrawal.arguments.at(2).toString(), QString::fromStdString(minBnb.str()));

    // The exit pays what the test sets, and refuses minima above it.
    helper(kvn, abiCall("mint(address,uint256)", {addressValue(exit), abi::Value::integer(read.kvnAmount)}));
    helper(exit, "0x", hexQuantity(read.bnbAmount));
    helper(exit, abiCall("setPayout(uint256,uint256)", {abi::Value::integer(minKvn - 1), abi::Value::integer(minBnb)}));
    EXPECT_EQ(send(withdrawal)[QStringLiteral("status")].toString(), QStringLiteral("0x0"));
    helper(exit, abiCall("setPayout(uint256,uint256)",
                         {abi::Value::integer(read.kvnAmount), abi::Value::integer(read.bnbAmount)}));
    const BigInt kvnBefore = balance(kvn, chain->maker), bnbBefore = nativeBalance(chain->maker);
    const QJsonObject receipt = send(withdrawal);
    ASSERT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    const BigInt gas = parseHexQuantity(receipt[QStringLiteral("gasUsed")]) *
                       parseHexQuantity(receipt[QStringLiteral("effectiveGasPrice")]);
    EXPECT_EQ(balance(kvn, chain->maker) - kvnBefore, read.kvnAmount);
    EXPECT_EQ(nativeBalance(chain->maker) + gas - bnbBefore, read.bnbAmount);
    EXPECT_GE(read.kvnAmount, minKvn);
    EXPECT_EQ(positionFailure(id), QStringLiteral("This NFT is not owned by this wallet."));

    // Amounts of at most one base unit leave no minimum.
    EXPECT_EQ(failureOf([&] { runTask(client->withdrawStep(mint(chain->maker, -100, 100, 1))); }),
              QStringLiteral("Position is too small or large for withdrawal."));
}

TEST_F(DexRangeClientChainTest, AutomaticWithdrawalLinesAndTheirCancellation) {
    const qint64 later = chain->latestTimestamp() + 86400;
    const BigInt id = mint(chain->maker, -100, 100);
    EXPECT_EQ(failureOf([&] { runTask(client->cancel(id)); }), QStringLiteral("Auto-withdraw is already off."));
    registerFrom(chain->maker, id, later);
    RangePosition read = position(id);
    EXPECT_TRUE(read.registered());
    EXPECT_EQ(read.expiry(), later);
    EXPECT_EQ(rangeHex(read.instructions.at(0)), chain->maker.toLower());
    EXPECT_FALSE(read.automatic()) << "not approved";
    approveFromMaker(id, exit);
    EXPECT_TRUE(position(id).automatic());
    helper(positionManager, abiCall("setLiquidity(uint256,uint128)", {abi::Value::integer(id), abi::Value::integer(kE18 / 2)}));
    read = position(id);
    EXPECT_TRUE(read.registered());
    EXPECT_FALSE(read.automatic()) << "liquidity changed";
    helper(positionManager, abiCall("setLiquidity(uint256,uint128)", {abi::Value::integer(id), abi::Value::integer(kE18)}));
    approveFromMaker(id, QStringLiteral("0x0000000000000000000000000000000000000000"));
    EXPECT_FALSE(position(id).automatic()) << "approval removed";
    approveFromMaker(id, exit);
    registerFrom(chain->maker, id, chain->latestTimestamp() - 1);
    read = position(id);
    EXPECT_TRUE(read.registered());
    EXPECT_FALSE(read.automatic()) << "expired";

    const CorvaneCall cancel = runTask(client->cancel(id));
    EXPECT_EQ(cancel.to, exit);
    EXPECT_EQ(cancel.function, QStringLiteral("cancel"));
    EXPECT_FALSE(cancel.deadline);
    EXPECT_FALSE(cancel.value);
    EXPECT_EQ(cancel.description, QStringLiteral("Disable automatic withdrawal for NFT #") +
                                      QString::fromStdString(id.str()) + QStringLiteral(". The position stays open."));
    EXPECT_EQ(send(cancel)[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_FALSE(position(id).registered());
    EXPECT_EQ(failureOf([&] { runTask(client->cancel(id)); }), QStringLiteral("Auto-withdraw is already off."));

    // An instruction a former holder left counts as none.
    const BigInt inherited = mint(chain->helper, -100, 100);
    registerFrom(chain->helper, inherited, later);
    helper(positionManager, abiCall("transferFrom(address,address,uint256)",
                                    {addressValue(chain->helper), addressValue(chain->maker),
                                     abi::Value::integer(inherited)}));
    read = position(inherited);
    EXPECT_FALSE(read.registered());
    EXPECT_FALSE(read.automatic());
    EXPECT_EQ(rangeHex(read.instructions.at(0)), QStringLiteral("0x0000000000000000000000000000000000000000"));
    EXPECT_EQ(failureOf([&] { runTask(client->cancel(inherited)); }), QStringLiteral("Auto-withdraw is already off."));
}

TEST_F(DexRangeClientChainTest, MintedIdReadsExactlyOneMintToTheWallet) {
    // A real mint sent by the wallet to the position manager.
    const QJsonObject minted = fromMaker(
        positionManager, abiCall(std::string("mint(address,") + std::string(kKeyType) + ",int24,int24,uint128)",
                                 {addressValue(chain->maker), key.value(), abi::Value::integer(-100),
                                  abi::Value::integer(100), abi::Value::integer(kE18)}));
    const BigInt id = client->mintedId(minted);
    EXPECT_EQ(position(id).id, id);

    const QString wallet = chain->maker.toLower();
    const QString walletTopic = QStringLiteral("0x") + QString(24, u'0') + wallet.mid(2);
    const QString zeroTopic = QStringLiteral("0x") + QString(64, u'0');
    const QString transfer = QStringLiteral("0xddf252ad1be2c89b69c2b068fc378daa952ba7f163c4a11628f55a4df523b3ef");
    const auto log = [&](QString from, QString to, QString token, QString address = {}) {
        return QJsonObject{{QStringLiteral("address"), address.isEmpty() ? positionManager : address},
                           {QStringLiteral("topics"), QJsonArray{transfer, from, to, token}}};
    };
    const auto receipt = [&](QJsonArray logs, QJsonValue status = QStringLiteral("0x1"), QString from = {},
                             QString to = {}) {
        return QJsonObject{{QStringLiteral("status"), status},
                           {QStringLiteral("from"), from.isEmpty() ? chain->maker : from},
                           {QStringLiteral("to"), to.isEmpty() ? positionManager.toUpper().replace(u'X', u'x') : to},
                           {QStringLiteral("logs"), logs}};
    };
    const QJsonObject mint7 = log(zeroTopic, walletTopic, QStringLiteral("0x07"));
    const QJsonObject transferIn = log(walletTopic.left(40) + QStringLiteral("1") + walletTopic.mid(41), walletTopic,
                                       QStringLiteral("0x08"));
    const QJsonObject mintElsewhere = log(zeroTopic, walletTopic, QStringLiteral("0x09"), exit);
    const QJsonObject mintToOther = log(zeroTopic, zeroTopic.left(65) + u'5', QStringLiteral("0x0a"));
    QJsonObject approvalLog = mint7;
    approvalLog[QStringLiteral("topics")] = QJsonArray{transfer, zeroTopic, walletTopic};
    struct Case {
        const char* what;
        QJsonObject receipt;
        std::optional<int> id;
        const char* failure;
    };
    const char* importIt = "Position confirmed. Import its NFT ID from the transaction receipt.";
    const char* unexpected = "Unexpected Range position receipt.";
    const Case cases[] = {
        {"one mint among others", receipt({transferIn, mintElsewhere, mint7, mintToOther, approvalLog}), 7, ""},
        {"decimal topics", receipt({log(QStringLiteral("0"), wallet, QStringLiteral("12"))}, 1), 12, ""},
        {"two mints", receipt({mint7, log(zeroTopic, walletTopic, QStringLiteral("0x0b"))}), std::nullopt, importIt},
        {"no mint", receipt({transferIn, mintElsewhere}), std::nullopt, importIt},
        {"reverted", receipt({mint7}, QStringLiteral("0x0")), std::nullopt, unexpected},
        {"another sender", receipt({mint7}, QStringLiteral("0x1"), chain->helper), std::nullopt, unexpected},
        {"another contract", receipt({mint7}, QStringLiteral("0x1"), {}, exit), std::nullopt, unexpected},
    };
    for (const Case& c : cases) {
        if (c.id)
            EXPECT_EQ(client->mintedId(c.receipt), *c.id) << c.what;
        else
            EXPECT_EQ(failureOf([&] { client->mintedId(c.receipt); }), QString::fromLatin1(c.failure)) << c.what;
    }
}

TEST(DexRange, IdsAndHexTexts) {
    const BigInt max = (BigInt(1) << 256) - 1;
    const QString below = QString::fromStdString(max.str()); // 78 digits
    const QString at = QString::fromStdString(BigInt(max + 1).str());
    ASSERT_EQ(below.size(), 78);
    struct Case {
        QString text;
        std::optional<BigInt> id;
        const char* failure;
    };
    const Case cases[] = {
        {QStringLiteral("1"), BigInt(1), ""},
        {QStringLiteral("0042"), BigInt(42), ""},
        {below, max, ""},
        {QStringLiteral("0"), std::nullopt, "Invalid NFT ID."},
        {at, std::nullopt, "Invalid NFT ID."},
        {QStringLiteral("12a"), std::nullopt, "Enter a valid NFT ID."},
        {QString(), std::nullopt, "Enter a valid NFT ID."},
        {QString(79, u'1'), std::nullopt, "Enter a valid NFT ID."},
        {QStringLiteral("12\n"), std::nullopt, "Enter a valid NFT ID."},
        {QStringLiteral("-1"), std::nullopt, "Enter a valid NFT ID."},
        {QStringLiteral("١٢"), std::nullopt, "Enter a valid NFT ID."},
    };
    for (const Case& c : cases) {
        if (c.id)
            EXPECT_EQ(rangeId(c.text), *c.id) << c.text.toStdString();
        else
            EXPECT_EQ(failureOf([&] { rangeId(c.text); }), QString::fromLatin1(c.failure)) << c.text.toStdString();
    }
    EXPECT_EQ(rangeHex(QByteArray::fromHex("00ABff")), QStringLiteral("0x00abff"));
    EXPECT_EQ(rangeHex(QStringLiteral("0xAbC")), QStringLiteral("0xabc"));
    EXPECT_EQ(rangeHex(bigIntValue(BigInt(2500))), QStringLiteral("2500"));
    EXPECT_EQ(rangeHex(2500), QStringLiteral("2500"));
}

} // namespace
} // namespace qv
