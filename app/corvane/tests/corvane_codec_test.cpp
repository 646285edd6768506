// The contract codec: call data of named functions, its selectors against the ones ethers computed, and
// returned data decoded into plain values.

#include "corvane/corvane_codec.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"

#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace abi = qvcommon::abi;

const QString kSpender = QStringLiteral("0x1111111111111111111111111111111111111111");
const QString kMixed = QStringLiteral("0xAbCdEf0123456789abcdef0123456789ABCDEF01");

QString hexOf(const qvcommon::Bytes& bytes) {
    return QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(bytes));
}
// Returned data as a contract gives it.
QString answer(std::string_view types, const std::vector<abi::Value>& values) {
    return hexOf(abi::encode(abi::Type::parseList(types), values));
}

TEST(CorvaneCodec, ApproveIsItsSelectorAndTwoWords) {
    CorvaneCodec codec;
    const QString data = codec.encode(QStringLiteral("approve"), {kSpender, bigIntValue(BigInt(5))});
    EXPECT_TRUE(data.startsWith(QStringLiteral("0x095ea7b3")));
    EXPECT_EQ(data.size(), 10 + 128);
    EXPECT_EQ(data,
              QStringLiteral("0x095ea7b3") + QString(24, u'0') + kSpender.mid(2) + QString(63, u'0') + u'5');
    // A machine integer encodes like the same big integer.
    EXPECT_EQ(codec.encode(QStringLiteral("approve"), {kSpender, 5}), data);
    EXPECT_EQ(codec.encode(QStringLiteral("approve"), {kSpender, qint64(5)}), data);
}

TEST(CorvaneCodec, EverySelectorEqualsTheOneEthersComputed) {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/corvane/selectors.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject selectors = QJsonDocument::fromJson(file.readAll()).object();
    ASSERT_FALSE(selectors.isEmpty());
    CorvaneCodec codec;
    QStringList names;
    for (const QJsonValue& entry : codec.definitions())
        if (entry[QStringLiteral("type")] == QStringLiteral("function"))
            names << entry[QStringLiteral("name")].toString();
    names.removeDuplicates();
    const QStringList fixtureNames = selectors.keys();
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()),
              QSet<QString>(fixtureNames.begin(), fixtureNames.end()));
    for (const QString& name : names) {
        const abi::Entry* entry = codec.abi().function(name.toStdString());
        ASSERT_NE(entry, nullptr) << name.toStdString();
        EXPECT_EQ(hexOf(entry->selector()), selectors.value(name).toString()) << name.toStdString();
    }
}

TEST(CorvaneCodec, WrongCountsAndUnknownNamesFailBeforeEncoding) {
    CorvaneCodec codec;
    const struct {
        const char* name;
        QVariantList arguments;
    } wrong[] = {
        {"approve", {kSpender}},
        {"approve", {kSpender, 1, 2}},
        {"harvest", {1}},
        {"capitalLot", {}},
    };
    for (const auto& c : wrong) {
        try {
            codec.encode(QString::fromLatin1(c.name), c.arguments);
            ADD_FAILURE() << c.name;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid arguments for ") + c.name);
        }
    }
    EXPECT_THROW(codec.encode(QStringLiteral("noSuchFunction"), {}), std::out_of_range);
    EXPECT_THROW(codec.definition(QStringLiteral("AssetPaid")), std::out_of_range); // an event
    // A value of the wrong kind fails in the conversion.
    EXPECT_ANY_THROW(codec.encode(QStringLiteral("approve"), {5, 5}));
    EXPECT_ANY_THROW(codec.encode(QStringLiteral("approve"), {kSpender, QStringLiteral("5")}));
}

TEST(CorvaneCodec, ArraysAndTuplesEncodeAsTheirMembers) {
    CorvaneCodec codec;
    const QVariantList path{kSpender, kMixed};
    EXPECT_EQ(codec.encode(QStringLiteral("getAmountsOut"), {bigIntValue(BigInt(7)), path}),
              hexOf(abi::encodeCall(
                  "getAmountsOut(uint256,address[])",
                  {abi::Value::integer(7), abi::Value::list({abi::Value::address(kSpender.toStdString()),
                                                             abi::Value::address(kMixed.toStdString())})})));
    EXPECT_EQ(codec.encode(QStringLiteral("setMatchingThresholds"), {QVariant(QVariantList{1, 2, 3, 4})}),
              hexOf(abi::encodeCall("setMatchingThresholds(uint256[4])",
                                    {abi::Value::list({abi::Value::integer(1), abi::Value::integer(2),
                                                       abi::Value::integer(3), abi::Value::integer(4)})})));
    // The first definition of a name: the gateway's paused(), not the extras' one, of the same shape.
    EXPECT_EQ(
        codec.definition(QStringLiteral("paused"))[QStringLiteral("outputs")][0][QStringLiteral("name")],
        QJsonValue(QString()));
}

TEST(CorvaneCodec, DecodedValuesArePlain) {
    CorvaneCodec codec;
    const abi::Value a = abi::Value::address(kMixed.toStdString());
    const abi::Value b = abi::Value::address(kSpender.toStdString());
    EXPECT_EQ(
        codec.decode(QStringLiteral("sponsoredMembers"), answer("(address[])", {abi::Value::list({a, b})})),
        QVariant(QVariantList{kMixed.toLower(), kSpender}));
    const QVariant member =
        codec.decode(QStringLiteral("isMember"), answer("(bool)", {abi::Value::boolean(true)}));
    EXPECT_EQ(member.metaType(), QMetaType::fromType<bool>());
    EXPECT_TRUE(member.toBool());
    EXPECT_EQ(codec.decode(QStringLiteral("sponsorOf"), answer("(address)", {a})),
              QVariant(kMixed.toLower()));

    const QVariant lot =
        codec.decode(QStringLiteral("capitalLot"),
                     answer("((uint256,uint256,uint256,uint256,uint8,bool))",
                            {abi::Value::list({abi::Value::integer(100), abi::Value::integer(2),
                                               abi::Value::integer(3), abi::Value::integer(4),
                                               abi::Value::integer(1), abi::Value::boolean(true)})}));
    const QVariantMap lotMap = lot.toMap();
    EXPECT_EQ(lotMap.keys(), (QStringList{"harvestedUsd", "isCommitted", "openedAt", "principalUsd",
                                          "settledAt", "strategy"}));
    EXPECT_EQ(lotMap.value("principalUsd").value<BigInt>(), 100);
    EXPECT_EQ(lotMap.value("strategy").value<BigInt>(), 1);
    EXPECT_TRUE(lotMap.value("isCommitted").toBool());

    const QVariantList yield =
        codec
            .decode(QStringLiteral("dailyYieldBps"),
                    answer("(uint16,uint16,uint16)",
                           {abi::Value::integer(30), abi::Value::integer(20), abi::Value::integer(10)}))
            .toList();
    ASSERT_EQ(yield.size(), 3);
    EXPECT_EQ(yield.at(0).value<BigInt>(), 30);
    EXPECT_EQ(yield.at(2).value<BigInt>(), 10);

    std::vector<abi::Value> words;
    for (int i = 0; i < 10; ++i)
        words.push_back(abi::Value::integer(i + 1));
    words.push_back(abi::Value::boolean(true));
    words.push_back(abi::Value::boolean(false));
    const QVariantMap positions = codec
                                      .decode(QStringLiteral("memberPositions"),
                                              answer("(uint256,uint256,uint256,uint256,uint256,uint256,"
                                                     "uint256,uint256,uint256,uint16,bool,bool)",
                                                     words))
                                      .toMap();
    const QStringList keys{"initialKvn",   "remainingKvn",   "gatewayKvn",   "bnbAccrued",
                           "bnbWithdrawn", "referencePrice", "ladderAmount", "ladderSold",
                           "lastSoldAt",   "ladderSteps",    "entered",      "paused"};
    EXPECT_EQ(QSet<QString>(positions.keyBegin(), positions.keyEnd()),
              QSet<QString>(keys.begin(), keys.end()));
    EXPECT_EQ(positions.value("initialKvn").value<BigInt>(), 1);
    EXPECT_EQ(positions.value("ladderSteps").value<BigInt>(), 10);
    EXPECT_TRUE(positions.value("entered").toBool());
    EXPECT_FALSE(positions.value("paused").toBool());

    // Data that does not decode for the outputs fails in the codec.
    EXPECT_THROW(codec.decode(QStringLiteral("isMember"), QStringLiteral("0x01")), abi::AbiError);
    EXPECT_THROW(codec.decode(QStringLiteral("isMember"), QStringLiteral("zz")), std::invalid_argument);
}

} // namespace
} // namespace qv
