// The range sell ladder, the reader of saved and listed orders and the saved batch's JSON form, without a
// node: the amounts and prices of each level, the bounds, the salts at the top of their range, and the
// batch's round trip and refusals.

#include "corvane_test_chain.h"

#include "corvane/corvane_config.h"
#include "corvane/dex_range_orders.h"

#include <prefs/preferences.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::failureOf;

const QString kMaker = QStringLiteral("0x45E6ebC25Eb6C4054c6973D573e4CC83ACbE7690");
const QString kContract = QStringLiteral("0x5B38Da6a701c568545dCfcB03FcB875f56beddC4");
const BigInt kUnit = BigInt(1000000000000000000ULL);
const qint64 kNow = 1767000000;
const QString kInvalid =
    QStringLiteral("Invalid range: use 2–20 levels, increasing positive net prices and an expiry up to 30 days.");

BigInt decimal(const char* digits) {
    return BigInt(std::string(digits));
}

QString signatureOf(int seed) {
    return QStringLiteral("0x") + QString(130, QChar(u'a' + seed % 6));
}

class DexRangeOrders : public ::testing::Test {
protected:
    void SetUp() override {
        m_before = CorvaneConfig::current();
        CorvaneConfig config = m_before;
        config.wbnbOrderContract = kContract;
        CorvaneConfig::replace(config);
    }
    void TearDown() override { CorvaneConfig::replace(m_before); }

    static QList<DexOrder> ladder(int levels, const BigInt& total, const BigInt& lower, const BigInt& upper,
                                  qint64 expiry = kNow + 86400, const BigInt& salt = 7,
                                  const BigInt& minimum = 1) {
        return buildRangeOrders(levels, expiry, lower, kMaker, minimum, kNow, salt, total, upper);
    }
    static RangeOrderBatch batchOf(const QList<DexOrder>& orders) {
        RangeOrderBatch batch;
        batch.maker = kMaker;
        batch.fee = 30;
        for (const DexOrder& order : orders)
            {
            RangeOrderPart part;
            part.order = order;
            batch.parts.append(part);
        }
        return batch;
    }

    CorvaneConfig m_before;
};

TEST_F(DexRangeOrders, TheLadderSplitsTheAmountAndStepsThePrices) {
    struct Case {
        const char* what;
        int levels;
        BigInt total, lower, upper;
        std::vector<BigInt> amounts, minimums;
    };
    const Case cases[] = {
        // The first `rest` levels carry the extra wei; a minimum of a fraction of a wei rounds up.
        {"10 wei over 3", 3, 10, kUnit, 2 * kUnit, {4, 3, 3}, {4, 5, 6}},
        {"3 KVN over 3", 3, 3 * kUnit, kUnit, 2 * kUnit, {kUnit, kUnit, kUnit},
         {kUnit, decimal("1500000000000000000"), 2 * kUnit}},
        // The middle prices round up: 1.333333333333333334 and 1.666666666666666667.
        {"4 KVN over 4", 4, 4 * kUnit, kUnit, 2 * kUnit, {kUnit, kUnit, kUnit, kUnit},
         {kUnit, decimal("1333333333333333334"), decimal("1666666666666666667"), 2 * kUnit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<DexOrder> orders = ladder(c.levels, c.total, c.lower, c.upper);
        ASSERT_EQ(orders.size(), c.levels);
        BigInt sum = 0;
        for (int i = 0; i < c.levels; ++i) {
            EXPECT_EQ(orders[i].makerAmount, c.amounts[size_t(i)]) << i;
            EXPECT_EQ(orders[i].minTakerAmount, c.minimums[size_t(i)]) << i;
            EXPECT_EQ(orders[i].salt, 7ULL + unsigned(i));
            EXPECT_EQ(orders[i].expiry, kNow + 86400);
            EXPECT_TRUE(orders[i].isSell);
            EXPECT_EQ(orders[i].market, DexMarket::wbnb);
            EXPECT_EQ(orders[i].maker, kMaker);
            sum += orders[i].makerAmount;
        }
        EXPECT_EQ(sum, c.total);
    }
}

TEST_F(DexRangeOrders, TheLadderRefusesItsBounds) {
    const BigInt top = BigInt(rangeMaxSalt);
    struct Case {
        const char* what;
        int levels;
        BigInt total, lower, upper;
        qint64 expiry;
        BigInt salt, minimum;
        QString failure; // empty: valid
    };
    const qint64 day = kNow + 86400;
    const Case cases[] = {
        {"2 wei over 3", 3, 2, kUnit, 2 * kUnit, day, 7, 1, kInvalid},
        {"one level", 1, 10, kUnit, 2 * kUnit, day, 7, 1, kInvalid},
        {"21 levels", 21, 100, kUnit, 2 * kUnit, day, 7, 1, kInvalid},
        {"20 levels", 20, 100, kUnit, 2 * kUnit, day, 7, 1, {}},
        {"no levels", 0, 100, kUnit, 2 * kUnit, day, 7, 1, kInvalid},
        {"equal prices", 3, 10, kUnit, kUnit, day, 7, 1, kInvalid},
        {"lower zero", 3, 10, 0, kUnit, day, 7, 1, kInvalid},
        {"upper above 2,000,000", 3, 10, kUnit, 2000000 * kUnit + 1, day, 7, 1, kInvalid},
        {"upper 2,000,000", 3, 10, kUnit, 2000000 * kUnit, day, 7, 1, {}},
        {"total 2^128", 3, BigInt(1) << 128, kUnit, 2 * kUnit, day, 7, 1, kInvalid},
        {"expiry in 299 s", 3, 10, kUnit, 2 * kUnit, kNow + 299, 7, 1, kInvalid},
        {"expiry in 300 s", 3, 10, kUnit, 2 * kUnit, kNow + 300, 7, 1, {}},
        {"expiry in 30 days", 3, 10, kUnit, 2 * kUnit, kNow + 2592000, 7, 1, {}},
        {"expiry in 30 days and 1 s", 3, 10, kUnit, 2 * kUnit, kNow + 2592001, 7, 1, kInvalid},
        {"last salt 2^63 - 1", 20, 100, kUnit, 2 * kUnit, day, top - 19, 1, {}},
        {"last salt 2^63", 20, 100, kUnit, 2 * kUnit, day, top - 18, 1, kInvalid},
        {"negative salt", 3, 10, kUnit, 2 * kUnit, day, -1, 1, kInvalid},
        {"no minimum", 3, 10, kUnit, 2 * kUnit, day, 7, 0, kInvalid},
        {"a level below the minimum", 3, 10, kUnit, 2 * kUnit, day, 7, 5,
         QStringLiteral("Each level must meet the market minimum. Increase KVN or use fewer levels.")},
        {"every level at the minimum", 3, 10, kUnit, 2 * kUnit, day, 7, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto build = [&] { ladder(c.levels, c.total, c.lower, c.upper, c.expiry, c.salt, c.minimum); };
        EXPECT_EQ(failureOf(build), c.failure.isEmpty() ? QStringLiteral("(no failure)") : c.failure);
    }
    const QList<DexOrder> top20 = ladder(20, 100, kUnit, 2 * kUnit, day, top - 19);
    EXPECT_EQ(top20.last().salt, rangeMaxSalt);
    EXPECT_EQ(QString::fromStdString(top20.last().message()["salt"].get<std::string>()),
              QStringLiteral("9223372036854775807"));
    EXPECT_EQ(failureOf([] { buildRangeOrders(3, kNow + 86400, kUnit, QStringLiteral("0x12"), 1, kNow, 7, 10,
                                              2 * kUnit); }),
              kInvalid);
}

TEST_F(DexRangeOrders, SavedAndListedOrdersAreReadForTheMaker) {
    const DexOrder order = ladder(3, 10, kUnit, 2 * kUnit)[0];
    QJsonObject listed = RangeOrderBatch(batchOf({order})).object().value(QStringLiteral("parts")).toArray()[0]
                             .toObject()
                             .value(QStringLiteral("order"))
                             .toObject();
    listed.insert(QStringLiteral("maker"), kMaker.toLower());
    const DexOrder read = rangeOrderFrom(listed, kMaker);
    EXPECT_EQ(read.maker, kMaker); // the given maker, not the listed text
    EXPECT_EQ(read.hash(), order.hash());

    const QString invalid = QStringLiteral("Invalid saved Range order.");
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;
        QString failure;
    };
    const Case cases[] = {
        {"another maker", "maker", QStringLiteral("0x0000000000000000000000000000000000000001"), invalid},
        {"a buy", "isSell", false, invalid},
        {"isSell as text", "isSell", QStringLiteral("true"), invalid},
        {"no amount", "makerAmount", QStringLiteral("0"), invalid},
        {"amount 2^128", "makerAmount", QStringLiteral("340282366920938463463374607431768211456"), invalid},
        {"amount 2^128 - 1", "makerAmount", QStringLiteral("340282366920938463463374607431768211455"), {}},
        {"no minimum", "minTakerAmount", QStringLiteral("0"), invalid},
        {"salt 2^63 - 1", "salt", QStringLiteral("9223372036854775807"), {}},
        {"salt 2^63", "salt", QStringLiteral("9223372036854775808"), invalid},
        {"negative salt", "salt", QStringLiteral("-1"), invalid},
        {"no expiry", "expiry", 0, invalid},
        {"expiry as text", "expiry", QStringLiteral("1767086400"), {}},
        {"amount not a number", "makerAmount", QStringLiteral("ten"),
         QStringLiteral("other: not an integer in the DEX answer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject entry = listed;
        entry.insert(QLatin1String(c.key), c.value);
        EXPECT_EQ(failureOf([&] { rangeOrderFrom(entry, kMaker); }),
                  c.failure.isEmpty() ? QStringLiteral("(no failure)") : c.failure);
    }
    EXPECT_EQ(rangeOrderFrom(listed, kMaker).salt, 7ULL);
}

TEST_F(DexRangeOrders, ABatchSurvivesItsJsonAndRefusesForeignOrBrokenRecords) {
    RangeOrderBatch batch = batchOf(ladder(3, 10, kUnit, 2 * kUnit, kNow + 86400, BigInt(rangeMaxSalt) - 2));
    batch.parts[0].signature = signatureOf(0);
    batch.parts[0].accepted = true;
    batch.parts[1].signature = signatureOf(1);
    batch.parts[2].closed = true;
    batch.stopping = true;

    const QString text = dexJsonText(batch.json());
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"version\":1,\"maker\":\"") + kMaker +
                                QStringLiteral("\",\"contract\":\"") + kContract.toLower() +
                                QStringLiteral("\",\"fee\":30,\"stopping\":true,\"parts\":[{\"order\":{")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"signature\":null,\"accepted\":false,\"closed\":true}]}")));

    const RangeOrderBatch loaded = RangeOrderBatch::load(batch.object(), kMaker.toLower());
    EXPECT_EQ(loaded.maker, kMaker.toLower());
    EXPECT_EQ(loaded.fee, 30);
    EXPECT_TRUE(loaded.stopping);
    ASSERT_EQ(loaded.parts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.parts[i].order.hash(), batch.parts[i].order.hash());
        EXPECT_EQ(loaded.parts[i].signature, batch.parts[i].signature);
        EXPECT_EQ(loaded.parts[i].accepted, batch.parts[i].accepted);
        EXPECT_EQ(loaded.parts[i].closed, batch.parts[i].closed);
    }
    EXPECT_EQ(loaded.parts[2].order.salt, rangeMaxSalt);
    EXPECT_EQ(dexJsonText(loaded.json()), QString(text).replace(kMaker, kMaker.toLower()));

    const QString foreign = QStringLiteral("Saved range belongs to another wallet or contract.");
    const QString sequence = QStringLiteral("Invalid saved Range signature or sequence.");
    using Change = std::function<void(QJsonObject&)>;
    const auto member = [](const char* key, QJsonValue value) -> Change {
        return [key, value](QJsonObject& o) { o.insert(QLatin1String(key), value); };
    };
    const auto part = [](int index, const char* key, QJsonValue value) -> Change {
        return [index, key, value](QJsonObject& o) {
            QJsonArray parts = o.value(QStringLiteral("parts")).toArray();
            QJsonObject p = parts[index].toObject();
            p.insert(QLatin1String(key), value);
            parts[index] = p;
            o.insert(QStringLiteral("parts"), parts);
        };
    };
    struct Case {
        const char* what;
        Change change;
        QString failure;
    };
    QJsonArray twentyOne;
    for (int i = 0; i < 21; ++i)
        twentyOne.append(batch.object().value(QStringLiteral("parts")).toArray()[2]);
    const Case cases[] = {
        {"version 2", member("version", 2), foreign},
        {"version as text", member("version", QStringLiteral("1")), foreign},
        {"another maker", member("maker", QStringLiteral("0x0000000000000000000000000000000000000001")),
         foreign},
        {"another contract", member("contract", QStringLiteral("0x0000000000000000000000000000000000000002")),
         foreign},
        {"the contract in mixed case", member("contract", kContract), foreign},
        {"fee 101", member("fee", 101), foreign},
        {"fee 2.5", member("fee", 2.5), foreign},
        {"one part", member("parts", QJsonArray{batch.object().value(QStringLiteral("parts")).toArray()[0]}),
         foreign},
        {"21 parts", member("parts", twentyOne), foreign},
        {"a short signature", part(1, "signature", QStringLiteral("0x") + QString(128, u'a')), sequence},
        {"a signature without 0x", part(1, "signature", QString(132, u'a')), sequence},
        {"accepted with a null signature", part(2, "accepted", true), sequence},
        {"a repeated salt", part(1, "order", batch.object().value(QStringLiteral("parts")).toArray()[0]
                                                  .toObject()
                                                  .value(QStringLiteral("order"))),
         sequence},
        {"a part that is not an object", part(1, "order", QStringLiteral("x")),
         QStringLiteral("Invalid saved Range order.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject o = batch.object();
        c.change(o);
        EXPECT_EQ(failureOf([&] { RangeOrderBatch::load(o, kMaker); }), c.failure);
    }
    // Only the JSON true counts for the flags.
    QJsonObject loose = batch.object();
    loose.insert(QStringLiteral("stopping"), QStringLiteral("true"));
    part(1, "closed", 1)(loose);
    const RangeOrderBatch read = RangeOrderBatch::load(loose, kMaker);
    EXPECT_FALSE(read.stopping);
    EXPECT_FALSE(read.parts[1].closed);
}

TEST_F(DexRangeOrders, TheSaltCounterIsOneNativeIntegerUpTo2To63) {
    const QString prefix = QStringLiteral("corvane.dex.56.") + kMaker.toLower();
    auto store = qvprefs::Preferences::inMemory();
    EXPECT_EQ(dexSavedSalt(*store, prefix), std::nullopt);
    dexSaveSalt(*store, prefix, rangeMaxSalt);
    EXPECT_EQ(store->getInt(prefix + QStringLiteral(".salt")), std::optional<qint64>(9223372036854775807LL));
    EXPECT_EQ(dexSavedSalt(*store, prefix), std::optional<unsigned long long>(rangeMaxSalt));
    EXPECT_EQ(failureOf([&] { dexSaveSalt(*store, prefix, rangeMaxSalt + 1); }),
              QStringLiteral("Could not save order sequence."));
    store->setString(prefix + QStringLiteral(".salt"), QStringLiteral("12"));
    EXPECT_THROW(dexSavedSalt(*store, prefix), std::runtime_error);

    // A store that cannot write refuses with the sequence's text.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("prefs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto file = qvprefs::Preferences::open(folder + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(failureOf([&] { dexSaveSalt(*file, prefix, 5); }), QStringLiteral("Could not save order sequence."));
}

} // namespace
} // namespace qv
