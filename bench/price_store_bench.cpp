// A 30-day chart whose 181 points are all stored: the price store's answer against the plain SQL select
// of the same rows, same run. The store must ask the network nothing and stay within three times the
// select (it also writes the points back in one transaction, as the store always does).
#include "core/app_database.h"
#include "dashboard/price_store.h"
#include "settings/settings_store.h"

#include "http/fake_http_server.h"
#include "run_task.h"
#include "settings_test_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'700'000'123, Qt::UTC);

class CountingService : public qv::test::FakeHttpServer {
public:
    int requests = 0;

protected:
    void handle(const qv::test::FakeHttpRequest&, Respond respond, QTcpSocket*) override {
        ++requests;
        respond(500, "text/plain", "not expected");
    }
};

struct Stored {
    Stored() {
        qv::openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        settings = harness.load();
        auto client = std::make_shared<qv::PriceApiClient>(
            [this] {
                return qv::PriceServiceConfig{QStringLiteral("127.0.0.1:") + QString::number(service.port()),
                                              QString(), QString()};
            },
            [] { return kNow; });
        store = std::make_unique<qv::PriceStore>(*settings, client, [] { return kNow; });
        const auto& range = qv::ChartRange::thirtyDays();
        const qint64 step = range.interval().count();
        const qint64 start =
            qv::PriceStore::alignedStart(kNow.addSecs(-range.span()->count()), range.interval())
                .toSecsSinceEpoch();
        QList<qv::PriceData> points;
        for (qint64 t = start; t <= kNow.toSecsSinceEpoch(); t += step)
            points.push_back(
                {qv::fromSecondsSinceEpoch(t), &qv::FiatCurrency::usd(),
                 qv::Money::parse(qv::fixedPriceText(30000 + double(t % 977) / 7), btc, false, false)});
        qv::PriceData::insertMany(points);
        count = points.size();
        from = start;
    }
    QTemporaryDir dir;
    CountingService service;
    qv::test::SettingsHarness harness;
    std::unique_ptr<qv::SettingsStore> settings;
    std::unique_ptr<qv::PriceStore> store;
    qv::CryptoCurrency::Ptr btc = qv::CryptoCurrency::fromString(QStringLiteral("BTC"));
    qsizetype count = 0;
    qint64 from = 0;
};

Stored& stored() {
    static Stored instance;
    return instance;
}

void BM_PriceStoreThirtyDays(benchmark::State& state) {
    Stored& s = stored();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto points = qv::test::runTask(
            s.store->getPrices(&qv::FiatCurrency::usd(), s.btc, qv::ChartRange::thirtyDays()));
        size = points.size();
        benchmark::DoNotOptimize(points.constData());
    }
    state.counters["points"] = double(size);
    state.counters["requests"] = s.service.requests;
    if (size != s.count || s.service.requests != 0)
        state.SkipWithError("the stored series was not answered from the table alone");
}
BENCHMARK(BM_PriceStoreThirtyDays)->Unit(benchmark::kMicrosecond);

void BM_RawSelectThirtyDays(benchmark::State& state) {
    Stored& s = stored();
    qsizetype size = 0;
    for (auto _ : state) {
        const auto rows = qv::appDatabase().rawQuery(
            QStringLiteral(
                "SELECT * FROM PriceData WHERE fromCurrency = ? AND toCurrency = ? AND timestamp >= ? "
                "AND timestamp <= ?"),
            {QStringLiteral("fiat.USD"), QStringLiteral("crypto.BTC"), s.from, kNow.toSecsSinceEpoch()});
        size = rows.size();
        benchmark::DoNotOptimize(rows.constData());
    }
    state.counters["points"] = double(size);
}
BENCHMARK(BM_RawSelectThirtyDays)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed while the SQL driver is still there: left to the exit handlers, it goes after the driver.
    if (qv::isAppDatabaseOpen())
        qv::closeAppDatabase();
    return 0;
}
