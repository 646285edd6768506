// A Solana wallet's NFT listing of 500 mints through the NFT view model, every answer of the indexer fake
// 50 ms away, against the floor of its schedule measured in the same run on the same fake: 100 batches of
// one round trip each, five bare requests at once per batch. The listing should stay within 1.2 times
// that floor. 100 plain sequential round trips are shown beside it: the fake makes its side of every TLS
// connection on its one thread, so five at once cost it more than one.
// The fake serves from a thread and event loop of its own (its latency a timer there), and the client
// waits on an event loop that sleeps while nothing is due, so neither side's work queues behind the
// other's.

#include "assets/nft_view_model.h"
#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/wallet_info.h"
#include "core_services/proxy_wrapper.h"
#include "proxy_doubles.h"
#include "settings_test_support.h"
#include "solana_web_apis/fake_solana_web_api.h"
#include "stub_wallet.h"
#include "wallets/solana/client/solana_endpoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace qv;

constexpr int kMints = 500;
constexpr int kBatch = 5;
constexpr std::chrono::milliseconds kLatency{50};
const QString kOwner = QStringLiteral("So1anaBench11111111111111111111111111111111");

QByteArray compact(const QJsonArray& value) {
    return QJsonDocument(value).toJson(QJsonDocument::Compact);
}
QByteArray compact(const QJsonObject& value) {
    return QJsonDocument(value).toJson(QJsonDocument::Compact);
}

QString mintAt(int i) {
    return QStringLiteral("BenchMint%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString metadataPath(const QString& mint) {
    return QStringLiteral("/nft/mainnet/") + mint + QStringLiteral("/metadata");
}

// Counts the sheets; a listing that shows one has failed.
class CountingSheets : public BottomSheetService {
public:
    int shown = 0;
    QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet, int, bool) override {
        ++shown;
        co_return std::nullopt;
    }
    void showNext() override {}
};

// The fake, made, filled, read and destroyed on its own thread.
class ServerThread {
public:
    ServerThread() {
        m_thread.start();
        m_anchor->moveToThread(&m_thread);
    }
    ~ServerThread() {
        run([this] { api.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    // Runs `work` on the fake's thread and waits for it.
    template <class Work> void run(Work work) {
        QMetaObject::invokeMethod(m_anchor.get(), work, Qt::BlockingQueuedConnection);
    }
    std::unique_ptr<test::FakeSolanaWebApi> api;

private:
    QThread m_thread;
    std::unique_ptr<QObject> m_anchor = std::make_unique<QObject>();
};

struct Fixture {
    Fixture() {
        // The application folder and the home folders stay inside the bench's own folder.
        for (const char* sub : {"home", "config", "data", "cache"})
            QDir(dir.path()).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", (dir.path() + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/cache")).toUtf8());
        qputenv("QOVA_WALLET_DIR", dir.path().toUtf8());
        setRootDirFromEnv();
        initDb();
        test::registerProxyDoubles({WalletType::solana});
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);

        QJsonArray listed;
        QStringList held;
        std::map<QString, test::FakeSolanaWebApi::Document> answers;
        for (int i = 0; i < kMints; ++i) {
            const QString mint = mintAt(i);
            listed.append(QJsonObject{{QStringLiteral("mint"), mint}});
            held << mint;
            answers[metadataPath(mint)] = {
                200,
                compact(
                    QJsonObject{{QStringLiteral("mint"), mint},
                                {QStringLiteral("name"), QStringLiteral("Bench NFT %1").arg(i)},
                                {QStringLiteral("symbol"), QStringLiteral("BNFT")},
                                {QStringLiteral("imageOriginalUrl"), QStringLiteral("https://img/") + mint}}),
                std::nullopt};
        }
        answers[QStringLiteral("/account/mainnet/") + kOwner + QStringLiteral("/nft")] = {
            200, compact(listed), std::nullopt};
        server.run([&] {
            server.api = std::make_unique<test::FakeSolanaWebApi>();
            server.api->nftAnswers = answers;
            server.api->nftLatency = kLatency;
            host = server.api->host();
            key = server.api->key();
        });
        SolanaEndpoints::replace({host, key, QString()});
        test::solanaDouble()->heldMints = held;

        auto info = test::walletInfoFor(QStringLiteral("Bench Solana"), WalletType::solana);
        info->address = kOwner;
        info->save();
        auto wallet = std::make_shared<test::StubWallet>(info, nullptr, WalletType::solana, std::nullopt);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
    }
    ~Fixture() { closeAppDatabase(); }

    int maxInFlight() {
        int most = 0;
        server.run([&] { most = server.api->maxNftInFlight; });
        return most;
    }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<CountingSheets> sheets = std::make_shared<CountingSheets>();
    ServerThread server;
    QString host;
    QString key;
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture() {
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Runs the task to its end on a nested event loop that sleeps while nothing is due; none when it threw.
template <class T> std::optional<T> awaitOnLoop(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> out;
    bool done = false;
    auto driver = [](QCoro::Task<T>& t, std::optional<T>& out, bool& done,
                     QEventLoop& loop) -> QCoro::Task<> {
        try {
            out = co_await t;
        } catch (...) {
        }
        done = true;
        loop.quit();
    }(task, out, done, loop);
    if (!done)
        loop.exec();
    return out;
}

QCoro::Task<bool> ended(QCoro::Task<void> task) {
    co_await task;
    co_return true;
}

// One bare request to a metadata path of the fake, as the listing asks it.
QCoro::Task<bool> roundTrip(QUrl url, QString key) {
    const HttpHeaders headers{{QStringLiteral("Accept"), QStringLiteral("application/json")},
                              {QStringLiteral("X-API-Key"), key}};
    const HttpResponse response =
        co_await ProxyWrapper::instance().get(url, 1 << 20, headers, std::nullopt, std::chrono::seconds(20));
    co_return response.statusCode == 200;
}

// `batches` batches of `width` bare requests at once, each batch after the whole one before: with the
// listing's width, the floor of its schedule on this fake; with width one, plain sequential round trips.
QCoro::Task<int> bareBatches(QUrl url, QString key, int batches, int width) {
    int answered = 0;
    for (int b = 0; b < batches; ++b) {
        std::vector<QCoro::Task<bool>> batch;
        for (int i = 0; i < width; ++i)
            batch.push_back(roundTrip(url, key));
        for (QCoro::Task<bool>& request : batch) {
            const bool ok = co_await request;
            answered += ok ? 1 : 0;
        }
    }
    co_return answered;
}

void BM_SolanaListingAgainstRoundTripFloor(benchmark::State& state) {
    Fixture& f = fixture();
    const QUrl floorUrl(QStringLiteral("https://") + f.host + metadataPath(mintAt(0)));
    constexpr int kBatches = kMints / kBatch;
    double floorMs = 0;
    double singleMs = 0;
    double listingMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto batched = awaitOnLoop(bareBatches(floorUrl, f.key, kBatches, kBatch));
        floorMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        const auto single = awaitOnLoop(bareBatches(floorUrl, f.key, kBatches, 1));
        singleMs += double(clock.nsecsElapsed()) / 1e6;
        if (batched != kMints || single != kBatches) {
            state.SkipWithError("the floor's requests were not all answered");
            return;
        }
        // A new view model: a first listing, with no earlier list to keep.
        auto vm = std::make_shared<NFTViewModel>(f.appStore, f.sheets);
        clock.restart();
        const auto listed = awaitOnLoop(ended(vm->getNFTAssetByWallet()));
        listingMs += double(clock.nsecsElapsed()) / 1e6;
        if (!listed || vm->solanaNFTAssets.size() != std::size_t(kMints) ||
            vm->unresolvedNFTCount.get() != 0 || f.sheets->shown != 0) {
            state.SkipWithError("the listing did not list every mint");
            return;
        }
    }
    const double rounds = double(state.iterations());
    state.counters["floor_ms"] = floorMs / rounds;
    state.counters["single_trips_ms"] = singleMs / rounds;
    state.counters["listing_ms"] = listingMs / rounds;
    state.counters["ratio"] = floorMs > 0 ? listingMs / floorMs : 0;
    state.counters["ratio_to_single_trips"] = singleMs > 0 ? listingMs / singleMs : 0;
    state.counters["max_in_flight"] = f.maxInFlight();
}

} // namespace

BENCHMARK(BM_SolanaListingAgainstRoundTripFloor)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
