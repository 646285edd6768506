#include "dashboard/price_store.h"

#include "core/app_database.h"
#include "core/qova_exception.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"
#include "settings/settings_store.h"

#include "http/fake_http_server.h"
#include "price_service/fake_price_service.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "socks5/fake_socks5_server.h"
#include "started_tor.h"
#include "test_certificate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpRequest;
using test::runTask;
using test::SettingsHarness;

CryptoCurrency::Ptr btc() {
    return CryptoCurrency::fromString(QStringLiteral("BTC"));
}
CryptoCurrency::Ptr xmr() {
    return CryptoCurrency::fromString(QStringLiteral("XMR"));
}
const FiatCurrency* usd() {
    return &FiatCurrency::usd();
}

// Off the 5-minute grid on purpose, so that the start has to be aligned down.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'700'000'123);

using PriceService = test::FakePriceService;

const test::TestCertificate& certificate() {
    static const test::TestCertificate made = [] {
        test::TestCertificate c =
            test::makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
        test::FakeHttpServer::trustInThisProcess(c.certificate);
        return c;
    }();
    return made;
}

const QString kOnionHost = QStringLiteral("pricesxyz.onion");

class PriceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        service.useTls(certificate().certificate, certificate().key);
        settings = harness.load();
        client = std::make_shared<PriceApiClient>(
            [this] {
                return PriceServiceConfig{QStringLiteral("127.0.0.1:") + QString::number(service.port()),
                                          kOnionHost, QStringLiteral("test-key")};
            },
            [] { return kNow; });
        store = std::make_unique<PriceStore>(*settings, client, [] { return kNow; });
    }
    void TearDown() override { closeAppDatabase(); }

    static QList<PriceData> series(qint64 from, qint64 to, qint64 step, const CryptoCurrency::Ptr& coin) {
        QList<PriceData> points;
        for (qint64 t = from; t <= to; t += step)
            points.push_back({fromSecondsSinceEpoch(t), usd(),
                              Money::parse(fixedPriceText(double(t) / 1000), coin, false, false)});
        return points;
    }
    static QList<qint64> secondsOf(const QList<PriceData>& points) {
        QList<qint64> out;
        for (const auto& p : points)
            out << secondsSinceEpoch(p.time);
        return out;
    }
    static int storedRows() {
        return appDatabase()
            .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM PriceData"))
            .first()["n"]
            .toInt();
    }

    QTemporaryDir dir;
    PriceService service;
    SettingsHarness harness;
    std::unique_ptr<SettingsStore> settings;
    std::shared_ptr<PriceApiClient> client;
    std::unique_ptr<PriceStore> store;
};

TEST(PriceApiStrings, ReadBackOrRejected) {
    const PriceCurrency euro = currencyFromApiString(QStringLiteral("fiat.EUR"));
    ASSERT_TRUE(std::holds_alternative<const FiatCurrency*>(euro));
    EXPECT_EQ(std::get<const FiatCurrency*>(euro)->title(), QStringLiteral("EUR"));
    const PriceCurrency monero = currencyFromApiString(QStringLiteral("crypto.XMR"));
    ASSERT_TRUE(std::holds_alternative<CryptoCurrency::Ptr>(monero));
    EXPECT_EQ(std::get<CryptoCurrency::Ptr>(monero)->title(), QStringLiteral("XMR"));
    EXPECT_EQ(apiStringOf(monero), QStringLiteral("crypto.XMR"));
    EXPECT_EQ(apiStringOf(euro), QStringLiteral("fiat.EUR"));

    EXPECT_THROW(currencyFromApiString(QStringLiteral("evm.0xdac17f958d2ee523a2206206994597c13d831ec7")),
                 UnimplementedError);
    EXPECT_THROW(currencyFromApiString(QStringLiteral("sol.EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v")),
                 UnimplementedError);
    for (const char* text : {"trx.TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t", "", "crypto", "BTC"}) {
        try {
            currencyFromApiString(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("unknown api string")) << text;
        } catch (const DeserializeException&) {
            EXPECT_STREQ(text, "crypto"); // "crypto." with no title names no currency
        }
    }
}

TEST(FixedPriceText, TwentyDecimalsThenTrimmed) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1"},
        {100.0, "100"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.1, "0.10000000000000000555"},
        {64123.46, "64123.45999999999912688509"},
        {1e-21, "0"},
        {0.0, "0"},
        {1e20, "100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedPriceText(c.value), QString::fromLatin1(c.text)) << c.text;
    EXPECT_THROW(fixedPriceText(std::numeric_limits<double>::quiet_NaN()), FormatException);
}

TEST(PriceDataRecord, RowRoundTripAndIdentity) {
    const PriceData point{fromSecondsSinceEpoch(1'700'000'100), usd(),
                          Money::parse(QStringLiteral("0.000000012345678901"), btc(), false, false)};
    const QVariantMap row = point.toJson();
    EXPECT_EQ(row, (QVariantMap{{"timestamp", "1700000100"},
                                {"price", "0.000000012345678901"},
                                {"fromCurrency", "fiat.USD"},
                                {"toCurrency", "crypto.BTC"}}));
    const PriceData back = PriceData::fromJson(row);
    EXPECT_EQ(back.time, point.time);
    EXPECT_EQ(back.toJson(), row);
    EXPECT_EQ(back, point);

    PriceData otherAmount = point;
    otherAmount.price = Money::parse(QStringLiteral("3"), btc());
    EXPECT_EQ(otherAmount, point);
    EXPECT_EQ(otherAmount.hash(), point.hash());
    PriceData otherCoin = point;
    otherCoin.price = Money::parse(QStringLiteral("3"), xmr());
    EXPECT_FALSE(otherCoin == point);
    PriceData otherTime = point;
    otherTime.time = point.time.addSecs(1);
    EXPECT_FALSE(otherTime == point);

    EXPECT_THROW(PriceData::fromJson({{"timestamp", "soon"},
                                      {"price", "1"},
                                      {"fromCurrency", "fiat.USD"},
                                      {"toCurrency", "crypto.BTC"}}),
                 ArgumentException);
}

// The answer from the table alone writes nothing back and logs nothing: a chart is asked for often.
TEST_F(PriceStoreTest, FullyStoredRangeAsksNothingWritesNothingAndLogsNothing) {
    const qint64 start = PriceStore::alignedStart(kNow.addSecs(-3600), 300s).toSecsSinceEpoch();
    ASSERT_EQ(start % 300, 0);
    const auto stored = series(start, kNow.toSecsSinceEpoch() / 300 * 300, 300, btc());
    PriceData::insertMany(stored);
    const int rows = storedRows();
    const auto changes = [] {
        return appDatabase()
            .rawQuery(QStringLiteral("SELECT total_changes() AS n"))
            .value(0)
            .value("n")
            .toLongLong();
    };
    const qint64 changedBefore = changes();

    testing::internal::CaptureStdout();
    const auto points = runTask(store->getPrices(usd(), btc(), ChartRange::oneHour()));
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_EQ(service.connectionCount(), 0);
    EXPECT_EQ(secondsOf(points), secondsOf(stored));
    EXPECT_EQ(points.last().toJson(), stored.last().toJson());
    EXPECT_EQ(storedRows(), rows);
    EXPECT_EQ(changes(), changedBefore);
    EXPECT_EQ(logged, "");
}

// The whole history starts long after the epoch, so the gap at the epoch never closes: every request asks
// the service from the epoch again, however much is stored.
TEST_F(PriceStoreTest, TheWholeHistoryIsAskedFromTheEpochAtEveryRequest) {
    const qint64 day = 86'400;
    const qint64 today = kNow.toSecsSinceEpoch() / day * day;
    service.historyFrom = today - 10 * day;
    PriceData::insertMany(series(service.historyFrom, today, day, btc()));
    for (int open = 1; open <= 2; ++open) {
        const auto points = runTask(store->getPrices(usd(), btc(), ChartRange::all()));
        ASSERT_EQ(service.requests.size(), open);
        const QUrlQuery query(QUrl(QString::fromUtf8(service.requests.last().target)).query());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("start")), QStringLiteral("0"));
        EXPECT_EQ(points.size(), 11);
    }
}

TEST_F(PriceStoreTest, AsksFromTheFirstMissingPointAndReturnsBothPartsAligned) {
    const qint64 start = PriceStore::alignedStart(kNow.addSecs(-3600), 300s).toSecsSinceEpoch();
    const qint64 lastStored = start + 5 * 300;
    // Stored out of order, with a coin and a fiat that must not leak into the answer.
    auto stored = series(start, lastStored, 300, btc());
    std::reverse(stored.begin(), stored.end());
    PriceData::insertMany(stored);
    PriceData::insertMany(series(start, kNow.toSecsSinceEpoch(), 300, xmr()));
    service.addOffGridPoint = true;

    const auto points = runTask(store->getPrices(usd(), btc(), ChartRange::oneHour()));
    ASSERT_EQ(service.requests.size(), 1);
    const FakeHttpRequest& asked = service.requests.first();
    const QUrl url(QString::fromUtf8(asked.target));
    EXPECT_EQ(url.path(), QStringLiteral("/v3/rates"));
    EXPECT_EQ(url.query(), QStringLiteral("start=%1&end=%2&interval=300&quote=fiat.USD&base=crypto.BTC")
                               .arg(lastStored + 300)
                               .arg(kNow.toSecsSinceEpoch()));
    EXPECT_EQ(asked.headers.value("x-api-key"), QByteArray("test-key"));

    QList<qint64> expected;
    for (qint64 t = start; t <= kNow.toSecsSinceEpoch(); t += 300)
        expected << t;
    EXPECT_EQ(secondsOf(points), expected);
    for (const auto& p : points)
        EXPECT_EQ(p.price.currency()->title(), QStringLiteral("BTC"));
    // The off-grid point is kept in the table though not shown.
    const qint64 offGrid = lastStored + 300 + 150;
    EXPECT_EQ(appDatabase()
                  .rawQuery(QStringLiteral("SELECT price FROM PriceData WHERE toCurrency = 'crypto.BTC' AND "
                                           "timestamp = ?"),
                            {offGrid})
                  .value(0)
                  .value("price"),
              QVariant(QStringLiteral("1.5")));

    // Everything is stored now: the same range asks nothing more.
    runTask(store->getPrices(usd(), btc(), ChartRange::oneHour()));
    EXPECT_EQ(service.requests.size(), 1);
}

TEST_F(PriceStoreTest, TorOnlyAsksTheOnionHostOverPlainHttpThroughSocks) {
    PriceService onion; // plain HTTP, as an onion service is asked
    test::FakeSocks5Server socks;
    socks.route(kOnionHost, onion.port());
    const auto previousTor = sharedTorInstance();
    setSharedTorInstance(std::make_shared<test::StartedTor>(socks.port()));
    settings->fiatApiMode.set(&FiatApiMode::torOnly());

    const auto points = runTask(store->getPrices(usd(), xmr(), ChartRange::oneHour()));
    setSharedTorInstance(previousTor);

    EXPECT_EQ(service.connectionCount(), 0);
    ASSERT_EQ(socks.requests.size(), 1);
    EXPECT_EQ(socks.requests.first().host, kOnionHost);
    EXPECT_EQ(socks.requests.first().port, 80);
    ASSERT_EQ(onion.requests.size(), 1);
    EXPECT_TRUE(onion.requests.first().target.startsWith("/v3/rates?start="));
    EXPECT_TRUE(onion.requests.first().target.endsWith("&interval=300&quote=fiat.USD&base=crypto.XMR"));
    EXPECT_EQ(points.size(), 13);
}

TEST_F(PriceStoreTest, FaultyAnswers) {
    const PriceRequest request{kNow.addSecs(-3600), 300s, usd(), btc()};
    for (const auto answer : {PriceService::Answer::serverError, PriceService::Answer::notJson,
                              PriceService::Answer::noResults}) {
        service.answer = answer;
        EXPECT_TRUE(runTask(client->getPrices(request, false)).isEmpty()) << int(answer);
        EXPECT_FALSE(runTask(client->getLatestPrice({btc(), usd()}, false)).has_value()) << int(answer);
    }
    for (const auto answer : {PriceService::Answer::priceNotANumber, PriceService::Answer::keyNotAnInteger}) {
        service.answer = answer;
        EXPECT_THROW(runTask(client->getPrices(request, false)), FormatException) << int(answer);
    }
    // A failed fetch leaves the store's answer empty and the table untouched.
    service.answer = PriceService::Answer::serverError;
    EXPECT_TRUE(runTask(store->getPrices(usd(), btc(), ChartRange::oneDay())).isEmpty());
    EXPECT_EQ(storedRows(), 0);
}

TEST_F(PriceStoreTest, LatestPriceAsksBaseThenQuote) {
    const auto latest = runTask(client->getLatestPrice({xmr(), usd()}, false));
    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests.first().target, QByteArray("/v3/rates?base=crypto.XMR&quote=fiat.USD"));
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->priceText, QStringLiteral("151.19999999999998863132"));
    EXPECT_EQ(latest->time, kNow);
    EXPECT_EQ(latest->currency->title(), QStringLiteral("XMR"));
}

} // namespace
} // namespace qv
