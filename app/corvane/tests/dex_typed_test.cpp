// The DEX's typed data, hashes and signatures against those ethers makes of the same documents
// (tests/fixtures/corvane/make_dex_signatures.js), the order builder's arithmetic, and the TWAP gas
// message with its refusals.

#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_typed.h"

#include "qvcommon/encoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qv {
namespace {

QJsonObject fixture() {
    QFile file(QStringLiteral(QV_TESTS_DIR "/fixtures/corvane/dex_signatures.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

DexMarket marketOf(const QJsonValue& value) {
    return value.toString() == QLatin1String("wbnb") ? DexMarket::wbnb : DexMarket::usdt;
}

qvcommon::SecureBytes keyOf(const QJsonObject& data) {
    return qvcommon::toSecure(
        qvcommon::fromHex(data.value(QStringLiteral("key")).toString().mid(2).toStdString()));
}

DexJson documentOf(const QJsonValue& entry) {
    return DexJson::parse(entry.toObject().value(QStringLiteral("typed")).toString().toStdString());
}

QString text(const QJsonValue& entry, const char* key) {
    return entry.toObject().value(QLatin1String(key)).toString();
}

class DexTyped : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = CorvaneConfig::current();
        const QJsonObject config = m_data.value(QStringLiteral("config")).toObject();
        CorvaneConfig replaced = m_before;
        replaced.usdtOrderContract = config.value(QStringLiteral("usdtOrderContract")).toString();
        replaced.wbnbOrderContract = config.value(QStringLiteral("wbnbOrderContract")).toString();
        replaced.usdtTwapContract = config.value(QStringLiteral("usdtTwapContract")).toString();
        replaced.wbnbTwapContract = config.value(QStringLiteral("wbnbTwapContract")).toString();
        CorvaneConfig::replace(replaced);
    }
    void TearDown() override { CorvaneConfig::replace(m_before); }

    const QJsonObject m_data = fixture();
    CorvaneConfig m_before;
};

TEST_F(DexTyped, OrdersAndCancelsAgreeWithEthers) {
    const qvcommon::SecureBytes key = keyOf(m_data);
    const QJsonArray orders = m_data.value(QStringLiteral("orders")).toArray();
    ASSERT_EQ(orders.size(), 3);
    for (const QJsonValue& entry : orders) {
        const DexJson given = documentOf(entry);
        const DexJson& message = given["message"];
        DexOrder order;
        order.market = marketOf(entry.toObject().value(QStringLiteral("market")));
        order.maker = QString::fromStdString(message["maker"].get<std::string>());
        order.isSell = message["isSell"].get<bool>();
        order.makerAmount = BigInt(message["makerAmount"].get<std::string>());
        order.minTakerAmount = BigInt(message["minTakerAmount"].get<std::string>());
        order.expiry = message["expiry"].get<qint64>();
        order.salt = std::stoull(message["salt"].get<std::string>());
        SCOPED_TRACE(text(entry, "hash").toStdString());
        EXPECT_EQ(dexJsonText(order.typed()), text(entry, "typed"));
        EXPECT_EQ(order.hash(), text(entry, "hash"));
        const QString signature = dexSignDigest(key, dexTypedDataDigest(order.typed()));
        EXPECT_EQ(signature, text(entry, "signature"));
        EXPECT_EQ(signature.size(), 132);
    }
    for (const QJsonValue& entry : m_data.value(QStringLiteral("cancels")).toArray()) {
        const DexJson given = documentOf(entry);
        const DexJson rebuilt = dexTyped(marketOf(entry.toObject().value(QStringLiteral("market"))),
                                         QStringLiteral("Cancel"), given["message"]);
        EXPECT_EQ(dexJsonText(rebuilt), text(entry, "typed"));
        EXPECT_EQ(dexTypedDataHash(rebuilt), text(entry, "hash"));
        EXPECT_EQ(dexSignDigest(key, dexTypedDataDigest(rebuilt)), text(entry, "signature"));
    }
    EXPECT_THROW(dexTyped(DexMarket::usdt, QStringLiteral("Plan"), DexJson::object()), std::invalid_argument);
}

TEST_F(DexTyped, PlansAndGasMessagesAgreeWithEthers) {
    const qvcommon::SecureBytes key = keyOf(m_data);
    for (const QJsonValue& entry : m_data.value(QStringLiteral("plans")).toArray()) {
        const DexJson given = documentOf(entry);
        const DexMarket market = marketOf(entry.toObject().value(QStringLiteral("market")));
        const DexJson rebuilt = twapTyped(market, given["message"]);
        EXPECT_EQ(dexJsonText(rebuilt), text(entry, "typed"));
        EXPECT_EQ(twapHash(market, given["message"]), text(entry, "hash"));
        EXPECT_EQ(dexSignDigest(key, dexTypedDataDigest(rebuilt)), text(entry, "signature"));
    }
    for (const QJsonValue& entry : m_data.value(QStringLiteral("gas")).toArray()) {
        const QJsonObject authorization = entry.toObject().value(QStringLiteral("authorization")).toObject();
        const QString message = twapGasMessage(authorization, text(entry, "keeper"));
        EXPECT_EQ(message, text(entry, "text"));
        const QByteArray utf8 = message.toUtf8();
        const qvcommon::Hash256 digest = qvcommon::personalMessageHash(qvcommon::ByteView(
            reinterpret_cast<const std::uint8_t*>(utf8.constData()), std::size_t(utf8.size())));
        EXPECT_EQ(dexSignDigest(key, digest), text(entry, "signature"));
    }
}

TEST_F(DexTyped, TheSamePlanAlwaysHashesAlikeAndTheDomainIsLowerCase) {
    CorvaneConfig config = CorvaneConfig::current();
    config.wbnbTwapContract =
        config.wbnbTwapContract.toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
    CorvaneConfig::replace(config);
    const DexJson plan = documentOf(m_data.value(QStringLiteral("plans")).toArray().at(1))["message"];
    const DexJson typed = twapTyped(DexMarket::wbnb, plan);
    EXPECT_EQ(typed["domain"]["verifyingContract"], "0xabcdefabcdefabcdefabcdefabcdefabcdef0044");
    EXPECT_TRUE(typed["domain"]["chainId"].is_number());
    EXPECT_EQ(twapHash(DexMarket::wbnb, plan), twapHash(DexMarket::wbnb, plan));
    EXPECT_NE(twapHash(DexMarket::wbnb, plan), twapHash(DexMarket::usdt, plan));
}

TEST_F(DexTyped, BuildDexOrderTakesTaxHopsAndFeeOffTheLimitPrice) {
    const QString maker = QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690");
    const qint64 now = 1767312000;
    struct Case {
        const char* amount;
        const char* price;
        DexMarket market;
        bool isSell;
        int fee;
        int days;
        const char* makerAmount;
        const char* minTakerAmount;
    };
    const Case cases[] = {
        {"100", "0.5", DexMarket::usdt, true, 10, 1, "100000000000000000000", "48209545321875000000"},
        {"100", "0.5", DexMarket::usdt, false, 10, 7, "50000000000000000000", "96419090643750000000"},
        {"1000", "0.003", DexMarket::wbnb, true, 30, 30, "1000000000000000000000", "2894016825000000000"},
        {"1", "1", DexMarket::wbnb, false, 100, 30, "1000000000000000000", "957899250000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minTakerAmount);
        const DexOrder order = buildDexOrder(QString::fromLatin1(c.amount), c.days, c.fee, maker, c.market,
                                             now, QString::fromLatin1(c.price), 42, c.isSell);
        EXPECT_EQ(order.makerAmount, BigInt(c.makerAmount));
        EXPECT_EQ(order.minTakerAmount, BigInt(c.minTakerAmount));
        EXPECT_EQ(order.expiry, now + c.days * 86400);
        EXPECT_EQ(order.salt, 42u);
        EXPECT_EQ(order.maker, maker);
        // The salt is a text and the expiry a number.
        EXPECT_EQ(
            dexJsonText(order.message()),
            QStringLiteral("{\"maker\":\"%1\",\"isSell\":%2,\"makerAmount\":\"%3\",\"minTakerAmount\":\"%4\","
                           "\"expiry\":%5,\"salt\":\"42\"}")
                .arg(maker, c.isSell ? QStringLiteral("true") : QStringLiteral("false"),
                     QLatin1String(c.makerAmount), QLatin1String(c.minTakerAmount))
                .arg(now + c.days * 86400));
    }
    const BigInt top = (BigInt(1) << 64) - 1;
    EXPECT_EQ(
        buildDexOrder(QStringLiteral("1"), 1, 0, maker, DexMarket::usdt, now, QStringLiteral("1"), top, true)
            .salt,
        18446744073709551615ull);

    struct Refusal {
        const char* what;
        const char* amount;
        const char* price;
        int days;
        int fee;
        BigInt salt;
        QString maker;
        const char* message;
    };
    const Refusal refusals[] = {
        {"14 days", "1", "1", 14, 10, 0, maker, "Invalid order parameters."},
        {"fee 101", "1", "1", 1, 101, 0, maker, "Invalid order parameters."},
        {"fee -1", "1", "1", 1, -1, 0, maker, "Invalid order parameters."},
        {"negative salt", "1", "1", 1, 10, -1, maker, "Invalid order parameters."},
        {"salt 2^64", "1", "1", 1, 10, top + 1, maker, "Invalid order parameters."},
        {"short maker", "1", "1", 1, 10, 0, maker.left(41), "Invalid order parameters."},
        {"maker without 0x", "1", "1", 1, 10, 0, QStringLiteral("45E6ebC25Eb6C4054c6973D573e4CC83ACbE769000"),
         "Invalid order parameters."},
        {"minimum rounds to 0", "0.000000000000000001", "0.5", 1, 10, 0, maker,
         "Order amount is out of range."},
        {"bad amount", "1,5", "1", 1, 10, 0, maker, "Enter a positive decimal amount."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        try {
            buildDexOrder(QString::fromLatin1(r.amount), r.days, r.fee, r.maker, DexMarket::usdt, now,
                          QString::fromLatin1(r.price), r.salt, true);
            ADD_FAILURE() << "accepted";
        } catch (const CorvaneException& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(r.message));
        }
    }
}

TEST_F(DexTyped, TwapGasMessageRefusesMalformedAuthorizations) {
    const QJsonObject good{
        {QStringLiteral("maker"), QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690")},
        {QStringLiteral("amount"), QStringLiteral("1000")},
        {QStringLiteral("nonce"), QStringLiteral("0x00112233445566778899aabbccddeeff")},
        {QStringLiteral("deadline"), 1767312600}};
    const QString keeper = QStringLiteral("0x9999999999999999999999999999999999999999");
    EXPECT_EQ(twapGasMessage(good, keeper).split(u'\n').first(), QStringLiteral("Corvane TWAP gas refund"));
    EXPECT_EQ(twapGasMessage(good, keeper).split(u'\n').last(), QStringLiteral("Deadline: 1767312600"));
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value; // undefined: the key is removed
    };
    const Case cases[] = {
        {"zero amount", "amount", QStringLiteral("0")},
        {"leading zero", "amount", QStringLiteral("01")},
        {"79 digits", "amount", QString(79, u'9')},
        {"upper-case nonce", "nonce", QStringLiteral("0x00112233445566778899AABBCCDDEEFF")},
        {"short nonce", "nonce", QStringLiteral("0x00112233445566778899aabbccddee")},
        {"deadline as text", "deadline", QStringLiteral("1767312600")},
        {"fractional deadline", "deadline", 1767312600.5},
        {"no deadline", "deadline", QJsonValue(QJsonValue::Undefined)},
        {"bad maker", "maker", QStringLiteral("0x45E6")},
        {"bad plan hash", "planHash", QStringLiteral("0x") + QString(63, u'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject authorization = good;
        if (c.value.isUndefined())
            authorization.remove(QLatin1String(c.key));
        else
            authorization.insert(QLatin1String(c.key), c.value);
        try {
            twapGasMessage(authorization, keeper);
            ADD_FAILURE() << "accepted";
        } catch (const CorvaneException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid TWAP gas authorization."));
        }
    }
    EXPECT_THROW(twapGasMessage(good, QStringLiteral("0x99")), CorvaneException);
    // The 78-digit largest amount and an upper-case plan hash pass.
    QJsonObject allocation = good;
    allocation.insert(QStringLiteral("amount"), QString(78, u'9'));
    allocation.insert(QStringLiteral("planHash"), QStringLiteral("0x") + QString(64, u'A'));
    EXPECT_TRUE(
        twapGasMessage(allocation, keeper).startsWith(QStringLiteral("Corvane TWAP gas allocation 0xAAAA")));
}

TEST_F(DexTyped, NoncesAreFreshAndTheDepositTagIsFixed) {
    static const QRegularExpression form(QStringLiteral("^0x[0-9a-f]{32}$"));
    const QString first = dexNonce();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(dexNonce(), first);
    EXPECT_EQ(twapDepositTag(), QStringLiteral("0x436f7276616e65205457415020676173207631"));
    EXPECT_EQ(twapDepositTag().size(), 40);
}

} // namespace
} // namespace qv
