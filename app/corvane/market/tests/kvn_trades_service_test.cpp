#include "corvane/market/kvn_trades_service.h"

#include "corvane/market/tests/kvn_market_test_support.h"

#include "core_services/qova_tor_instance.h"

#include "qstring_printer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::KvnMarketServer;
using test::settle;

// Minute `m` of a fixed hour, as the pool data API writes times.
QString minute(int m) {
    return QDateTime::fromSecsSinceEpoch(1767225600 + m * 60, Qt::UTC).toString(Qt::ISODate);
}

QStringList idsOf(const QList<KvnPoolTrade>& trades) {
    QStringList ids;
    for (const KvnPoolTrade& t : trades)
        ids << t.id;
    return ids;
}

QList<KvnPoolTrade> parsed(const QByteArray& body, QString* error = nullptr) {
    try {
        return KvnTradesService::parse(QString::fromUtf8(body));
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return {};
}

class KvnTradesServiceTest : public ::testing::Test {
protected:
    void SetUp() override { test::useMarket(market); }
    KvnMarketServer market;
};

TEST_F(KvnTradesServiceTest, TheTenNewestValidTradesNewestFirstEqualTimesById) {
    QJsonArray list;
    // Thirty trades a minute apart, numbers as JSON numbers and as numeric texts in turn.
    for (int m = 0; m < 30; ++m)
        list.append(KvnMarketServer::trade(QStringLiteral("bsc_%1").arg(m, 2, 10, QLatin1Char('0')), m % 2 == 0,
                                           minute(m), m % 3 ? QJsonValue(10.0 + m) : QJsonValue(QString::number(10 + m)),
                                           m % 2 ? QJsonValue(0.01) : QJsonValue(QStringLiteral("0.01"))));
    // Two more at the newest minute: ordered by id among themselves.
    list.append(KvnMarketServer::trade(QStringLiteral("bsc_zz"), true, minute(29)));
    list.append(KvnMarketServer::trade(QStringLiteral("bsc_aa"), false, minute(29)));
    // A buy's kind for a sell's direction, and a trade of another pool: both dropped though newest.
    list.append(KvnMarketServer::trade(QStringLiteral("bsc_kind"), false, minute(40), 1.0, 1.0, QStringLiteral("buy")));
    QJsonObject foreign = KvnMarketServer::trade(QStringLiteral("bsc_foreign"), true, minute(41));
    QJsonObject attributes = foreign.value(QStringLiteral("attributes")).toObject();
    attributes.insert(QStringLiteral("from_token_address"), QStringLiteral("0x00000000000000000000000000000000000000ff"));
    foreign.insert(QStringLiteral("attributes"), attributes);
    list.append(foreign);
    // A later element of the same id replaces the earlier one.
    list.append(KvnMarketServer::trade(QStringLiteral("bsc_28"), true, minute(28), 99.0));

    const QList<KvnPoolTrade> trades = parsed(KvnMarketServer::tradesBody(list));
    EXPECT_EQ(idsOf(trades), (QStringList{"bsc_29", "bsc_aa", "bsc_zz", "bsc_28", "bsc_27", "bsc_26", "bsc_25",
                                         "bsc_24", "bsc_23", "bsc_22"}));
    ASSERT_EQ(trades.size(), 10);
    const KvnPoolTrade& replaced = trades[3];
    EXPECT_DOUBLE_EQ(replaced.volumeUsd, 99.0);
    EXPECT_TRUE(replaced.isBuy);
    const KvnPoolTrade& sell = trades[4];
    EXPECT_FALSE(sell.isBuy);
    EXPECT_DOUBLE_EQ(sell.volumeUsd, 37.0);
    EXPECT_DOUBLE_EQ(sell.priceUsd, 0.01);
    EXPECT_EQ(sell.blockTimestamp, QDateTime::fromSecsSinceEpoch(1767225600 + 27 * 60, Qt::UTC));
    EXPECT_EQ(sell.trader, QStringLiteral("0x00000000000000000000000000000000000000aa"));
    EXPECT_EQ(sell.txHash, sell.txHash.toLower());
    EXPECT_EQ(sell.txHash.size(), 66);
    EXPECT_EQ(sell.transactionUrl().toString(), QStringLiteral("https://explorer.test/tx/") + sell.txHash);
}

TEST_F(KvnTradesServiceTest, EveryMemberOfATradeIsChecked) {
    const QJsonObject good = KvnMarketServer::trade(QStringLiteral("bsc_1"), true, minute(1));
    const auto with = [&](const char* key, QJsonValue value) {
        QJsonObject o = good;
        QJsonObject a = o.value(QStringLiteral("attributes")).toObject();
        if (value.isUndefined())
            a.remove(QLatin1String(key));
        else
            a.insert(QLatin1String(key), value);
        o.insert(QStringLiteral("attributes"), a);
        return o;
    };
    const auto top = [&](const char* key, QJsonValue value) {
        QJsonObject o = good;
        o.insert(QLatin1String(key), value);
        return o;
    };
    struct Case {
        const char* what;
        QJsonValue element;
        bool kept;
    };
    const Case cases[] = {
        {"a good trade", good, true},
        {"time with milliseconds and an offset", with("block_timestamp", "2026-01-01T03:00:00.250+03:00"), true},
        {"no sender", with("tx_from_address", QJsonValue::Undefined), false},
        {"short sender", with("tx_from_address", "0xabc"), false},
        {"hash of 63 digits", with("tx_hash", QStringLiteral("0x") + QString(63, u'a')), false},
        {"hash not hex", with("tx_hash", QStringLiteral("0x") + QString(64, u'g')), false},
        {"kind sell for a buy", with("kind", "sell"), false},
        {"no time", with("block_timestamp", "yesterday"), false},
        {"the epoch itself", with("block_timestamp", "1970-01-01T00:00:00Z"), false},
        {"volume 0", with("volume_in_usd", 0), false},
        {"volume as a word", with("volume_in_usd", "lots"), false},
        {"infinite price", with("price_to_in_usd", "inf"), false},
        {"the sell's price member for a buy", with("price_to_in_usd", QJsonValue::Undefined), false},
        {"id of another chain", top("id", "eth_1"), false},
        {"id a number", top("id", 7), false},
        {"type pool", top("type", "pool"), false},
        {"attributes a list", top("attributes", QJsonArray{}), false},
        {"an element that is text", QJsonValue("trade"), false},
    };
    for (const Case& c : cases) {
        QString error;
        const auto trades = parsed(KvnMarketServer::tradesBody(QJsonArray{c.element}), &error);
        EXPECT_EQ(trades.size(), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(error, c.kept ? QString() : QStringLiteral("No valid KVN/WBNB trades")) << c.what;
    }
    const auto offset = parsed(KvnMarketServer::tradesBody(QJsonArray{cases[1].element}));
    ASSERT_EQ(offset.size(), 1);
    EXPECT_EQ(offset[0].blockTimestamp, QDateTime::fromMSecsSinceEpoch(1767225600250, Qt::UTC));
    EXPECT_EQ(offset[0].blockTimestamp.timeSpec(), Qt::UTC);
}

TEST_F(KvnTradesServiceTest, AnEmptyListIsNoTradesAndOtherShapesFail) {
    struct Case {
        const char* what;
        QByteArray body;
        const char* error;
    };
    const Case cases[] = {
        {"empty data", R"({"data":[]})", ""},
        {"data an object", R"({"data":{}})", "Invalid trades response"},
        {"no data", R"({"meta":[]})", "Invalid trades response"},
        {"a list", R"([])", "Invalid trades response"},
        {"not JSON", "<html>", "Invalid trades response"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_TRUE(parsed(c.body, &error).isEmpty()) << c.what;
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.what;
    }
}

TEST_F(KvnTradesServiceTest, FetchAsksThePoolsTradesAndRefusesWhatItCannotUse) {
    market.trades.body = KvnMarketServer::tradesBody({KvnMarketServer::trade(QStringLiteral("bsc_1"), true, minute(1))});
    KvnTradesService service;
    const auto good = settle(service.fetch(false));
    ASSERT_TRUE(good.value) << good.error.toStdString();
    EXPECT_EQ(idsOf(*good.value), QStringList{"bsc_1"});
    ASSERT_EQ(market.requests.size(), 1);
    EXPECT_EQ(market.requests[0].target,
              (QStringLiteral("/api/v2/networks/bsc/pools/") + test::kKvnPair + QStringLiteral("/trades")).toUtf8());
    EXPECT_EQ(market.requests[0].headers.value("user-agent"), QByteArray("CorvaneWallet/1.0"));

    market.trades.status = 429;
    EXPECT_EQ(settle(service.fetch(false)).error, QStringLiteral("Pool trades unavailable"));
    market.trades.status = 200;
    market.trades.body = QByteArray(3 * 1024 * 1024, '[');
    const auto oversized = settle(service.fetch(false));
    EXPECT_FALSE(oversized.value);
    EXPECT_FALSE(oversized.error.isEmpty());

    const int connections = market.connectionCount();
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(nullptr);
    const auto refused = settle(service.fetch(true));
    setSharedTorInstance(previousTor);
    EXPECT_EQ(refused.error, QStringLiteral("Tor is required for pool trades"));
    EXPECT_EQ(market.connectionCount(), connections);
}

} // namespace
} // namespace qv
