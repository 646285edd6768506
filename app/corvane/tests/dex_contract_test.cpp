// The DEX contract layer without a node: its ABI catalogue, encoding with tuples from maps, decoding, and
// the market table.

#include "corvane/corvane_config.h"
#include "corvane/dex_contract.h"
#include "corvane/dex_market.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace abi = qvcommon::abi;

const QString kMaker = QStringLiteral("0xAbCdEf0123456789abcdef0123456789ABCDEF01");

QString hexOf(const qvcommon::Bytes& bytes) {
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(bytes));
}

DexContract contract(DexAbiRole role) {
    return DexContract(nullptr, QStringLiteral("0x1111111111111111111111111111111111111111"), dexAbi(role));
}

TEST(DexContract, AnOrderTupleFromItsMessageMapEncodesAsTheDirectValues) {
    const DexContract order = contract(DexAbiRole::wbnbOrderContract);
    const QVariantMap message{{QStringLiteral("maker"), kMaker},
                              {QStringLiteral("isSell"), true},
                              {QStringLiteral("makerAmount"), QStringLiteral("1500000000000000000")},
                              {QStringLiteral("minTakerAmount"), QStringLiteral("0x10")},
                              {QStringLiteral("expiry"), 1767225600},
                              {QStringLiteral("salt"), QStringLiteral("42")}};
    const QString data = order.encode(QStringLiteral("cancelOrder"), {message});
    EXPECT_EQ(data,
              hexOf(abi::encodeCall(
                  "cancelOrder((address,bool,uint256,uint256,uint64,uint64))",
                  {abi::Value::list({abi::Value::address(kMaker.toStdString()), abi::Value::boolean(true),
                                     abi::Value::integer(abi::Integer("1500000000000000000")),
                                     abi::Value::integer(16), abi::Value::integer(1767225600),
                                     abi::Value::integer(42)})})));
    // Bytes as hex texts, with or without "0x".
    const QString hash = QStringLiteral("0x") + QString(64, u'a');
    EXPECT_EQ(order.encode(QStringLiteral("filled"), {hash}),
              order.encode(QStringLiteral("filled"), {hash.mid(2)}));
    // Wrong shapes and counts.
    EXPECT_THROW(order.encode(QStringLiteral("filled"), {}), std::invalid_argument);
    EXPECT_THROW(order.encode(QStringLiteral("cancelOrder"), {QVariantList{}}), std::invalid_argument);
    QVariantMap badAmount = message;
    badAmount.insert(QStringLiteral("makerAmount"), QStringLiteral("1.5"));
    EXPECT_THROW(order.encode(QStringLiteral("cancelOrder"), {badAmount}), std::invalid_argument);
    EXPECT_THROW(order.encode(QStringLiteral("noSuch"), {}), std::out_of_range);
    try {
        order.encode(QStringLiteral("filled"), {hash, hash});
        ADD_FAILURE() << "two arguments for one input";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid arguments");
    }
}

TEST(DexContract, DecodingGivesLowerCaseAddressesAndListsInOutputOrder) {
    const DexContract twap = contract(DexAbiRole::twapContract);
    const QString keeper =
        hexOf(abi::encode({abi::Type::parse("address")}, {abi::Value::address(kMaker.toStdString())}));
    EXPECT_EQ(twap.decode(QStringLiteral("keeper"), keeper), QVariant(kMaker.toLower()));
    const QVariantList progress =
        twap.decode(QStringLiteral("progress"),
                    hexOf(abi::encode(
                        abi::Type::parseList("(uint256,uint64,bool)"),
                        {abi::Value::integer(7), abi::Value::integer(9), abi::Value::boolean(true)})))
            .toList();
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0].value<BigInt>(), 7);
    EXPECT_EQ(progress[1].value<BigInt>(), 9);
    EXPECT_TRUE(progress[2].toBool());
    // Every role's ABI parses.
    for (DexAbiRole role :
         {DexAbiRole::wbnbOrderContract, DexAbiRole::twapContract, DexAbiRole::usdtTwapContract,
          DexAbiRole::zap, DexAbiRole::pair, DexAbiRole::positionManager, DexAbiRole::poolManager,
          DexAbiRole::rangeExit, DexAbiRole::poolKeyContract})
        EXPECT_NO_THROW(contract(role));
    EXPECT_EQ(
        contract(DexAbiRole::positionManager).abi().function("positions")->outputs.at(0).type.canonical(),
        "(address,address,address,address,uint24,bytes32)");
    EXPECT_THROW(DexContract(nullptr, QString(), QStringLiteral("{}")), std::invalid_argument);
}

TEST(DexContract, TheFirstFunctionOfANameIsUsed) {
    const DexContract twice(nullptr, QStringLiteral("0x1111111111111111111111111111111111111111"),
                            QStringLiteral(R"([
        {"type":"function","name":"f","inputs":[{"name":"a","type":"uint8"}],"outputs":[{"name":"","type":"address"}]},
        {"type":"function","name":"f","inputs":[{"name":"a","type":"address"}],"outputs":[]}])"));
    EXPECT_EQ(twice.encode(QStringLiteral("f"), {5}),
              hexOf(abi::encodeCall("f(uint8)", {abi::Value::integer(5)})));
    const CorvaneCall call =
        twice.call(QStringLiteral("f"), {5}, QStringLiteral("F"), BigInt(3), 100, BigInt(1));
    EXPECT_EQ(call.to, twice.address());
    EXPECT_EQ(call.value, BigInt(3));
    EXPECT_EQ(call.deadline, 100);
    EXPECT_EQ(call.rpc().value(QStringLiteral("value")), QStringLiteral("0x3"));
    // The node's transaction object: exactly to, data and value, 0 written "0x0" and no leading zeros.
    CorvaneCall plain = twice.call(QStringLiteral("f"), {5}, QStringLiteral("F"));
    EXPECT_EQ(plain.rpc(), (QJsonObject{{QStringLiteral("to"), twice.address()},
                                        {QStringLiteral("data"), plain.data},
                                        {QStringLiteral("value"), QStringLiteral("0x0")}}));
    plain.value = BigInt(256);
    EXPECT_EQ(plain.rpc().value(QStringLiteral("value")), QStringLiteral("0x100"));
}

TEST(DexMarket, TheTableAndTheSearchOrder) {
    const CorvaneConfig before = CorvaneConfig::current();
    CorvaneConfig config;
    config.usdtOrderContract = QStringLiteral("0xAAAA000000000000000000000000000000000001");
    config.wbnbOrderContract =
        QStringLiteral("0xaaaa000000000000000000000000000000000001"); // the same contract
    config.usdtToken = QStringLiteral("0x55");
    config.wbnbToken = QStringLiteral("0xbb");
    CorvaneConfig::replace(config);
    const struct {
        DexMarket market;
        const char* symbol;
        const char* code;
        int hops;
        const char* token;
    } rows[] = {{DexMarket::usdt, "USDT", "kvn-usdt", 2, "0x55"},
                {DexMarket::wbnb, "WBNB", "kvn-wbnb", 1, "0xbb"}};
    for (const auto& r : rows) {
        EXPECT_EQ(dexMarketSymbol(r.market), QString::fromLatin1(r.symbol));
        EXPECT_EQ(dexMarketCode(r.market), QString::fromLatin1(r.code));
        EXPECT_EQ(dexMarketHops(r.market), r.hops);
        EXPECT_EQ(dexMarketQuoteToken(r.market), QString::fromLatin1(r.token));
        EXPECT_EQ(dexMarketForCode(dexMarketCode(r.market)), r.market);
    }
    EXPECT_EQ(dexMarketContract(DexMarket::usdt), config.usdtOrderContract.toLower());
    // USDT is visited first.
    EXPECT_EQ(dexMarketForContract(
                  config.wbnbOrderContract.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"))),
              DexMarket::usdt);
    config.usdtOrderContract = QStringLiteral("0x01");
    CorvaneConfig::replace(config);
    EXPECT_EQ(dexMarketForContract(config.wbnbOrderContract), DexMarket::wbnb);
    EXPECT_EQ(dexMarketForContract(QString()), std::nullopt);
    EXPECT_EQ(dexMarketForCode(QStringLiteral("kvn-eth")), std::nullopt);
    CorvaneConfig::replace(before);
}

} // namespace
} // namespace qv
