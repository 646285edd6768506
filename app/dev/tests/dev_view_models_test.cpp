#include "core_services/service_registry.h"
#include "dev/background_sync_logs_view_model.h"
#include "dev/call_profiler.h"
#include "dev/dev_monero_background_sync.h"
#include "dev/dev_registrations.h"
#include "dev/dev_secure_preferences.h"
#include "dev/dev_shared_preferences.h"
#include "dev/exchange_provider_logs_view_model.h"
#include "dev/json_explorer_model.h"
#include "dev/network_requests_view_model.h"
#include "dev/qr_tools_view_model.h"
#include "dev/socket_health_logs_view_model.h"
#include "exchange/exchange_provider_logger.h"
#include "secrets/encrypt.h"
#include "secrets/key_service.h"

#include "proxy_doubles.h"
#include "run_task.h"
#include "stub_wallet.h"
#include "wait_until.h"
#include "wallet_engine_double.h"

#include <atomic_file/atomic_file.h>
#include <channels/messenger.h>
#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace qv;
using qv::test::passTimersOf;
using qv::test::runTask;
using qv::test::waitUntil;

namespace {

const ExchangeProviderDescription& someProvider() {
    return ExchangeProviderDescription::exolix();
}

} // namespace

TEST(DevRegistrations, EveryRequestBuildsAFreshViewModel) {
    ServiceRegistry registry;
    auto store = std::make_shared<qvsecure::MemorySecureStore>();
    registry.registerSingleton<SecureStorage>(store);
    RegistrySetup setup{registry};
    devModule().registerServices(setup);
    // A filter chosen on one opening belongs to that opening only.
    std::shared_ptr<ExchangeProviderLogsViewModel> first = registry.get<ExchangeProviderLogsViewModel>();
    std::shared_ptr<ExchangeProviderLogsViewModel> second = registry.get<ExchangeProviderLogsViewModel>();
    first->setFilter(LogFilter::error);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->currentFilter.get(), LogFilter::all);
    EXPECT_NE(registry.get<SocketHealthLogsViewModel>(), registry.get<SocketHealthLogsViewModel>());
    EXPECT_NE(registry.get<DevSecurePreferences>(), registry.get<DevSecurePreferences>());
    EXPECT_NE(registry.get<BackgroundSyncLogsViewModel>(), registry.get<BackgroundSyncLogsViewModel>());
}

TEST(NetworkRequestsViewModel, HoldsTheSharedRequestLogItselfAndLoadingKeepsIt) {
    NetworkRequestsViewModel viewModel;
    EXPECT_EQ(viewModel.logs.get(), &MemoryProxyLogger::logs());
    EXPECT_TRUE(viewModel.logs.get()->isEmpty());
    runTask(viewModel.loadLogs());
    EXPECT_EQ(viewModel.logs.get(), &MemoryProxyLogger::logs());
}

TEST(ExchangeProviderLogsViewModel, CountsFiltersAndTalliesTheSnapshotLeavingProviderlessEntriesOut) {
    ExchangeProviderLogger::clearLogs();
    ExchangeProviderLogger::logSuccess(QStringLiteral("fetchRate"), someProvider(), {{"from", "BTC"}},
                                       {{"rate", 1.5}});
    ExchangeProviderLogger::logError(QStringLiteral("boom"), QStringLiteral("createTrade"), nullptr, {});
    ExchangeProviderLogger::logError(QStringLiteral("no"), QStringLiteral("createTrade"), &someProvider(),
                                     {});
    ExchangeProviderLogsViewModel viewModel;
    EXPECT_EQ(viewModel.totalLogs.get(), 0);
    viewModel.loadLogs();
    EXPECT_FALSE(viewModel.isLoading.get());
    EXPECT_EQ(viewModel.totalLogs.get(), 3);
    EXPECT_EQ(viewModel.successLogs.get(), 1);
    EXPECT_EQ(viewModel.errorLogs.get(), 2);
    const QList<QPair<QString, int>> tally{{someProvider().title(), 2}};
    EXPECT_EQ(viewModel.logsByProvider.get(), tally);

    const struct {
        LogFilter filter;
        QStringList functions; // newest first
    } cases[] = {
        {LogFilter::all, {"createTrade", "createTrade", "fetchRate"}},
        {LogFilter::success, {"fetchRate"}},
        {LogFilter::error, {"createTrade", "createTrade"}},
    };
    for (const auto& c : cases) {
        viewModel.setFilter(c.filter);
        QStringList shown;
        for (const ExchangeProviderLogEntry& entry : viewModel.filteredLogs.get())
            shown.append(entry.function);
        EXPECT_EQ(shown, c.functions) << enumToString(c.filter).toStdString();
    }
    // Later entries wait for the next load; clearing empties the shared log too.
    ExchangeProviderLogger::logSuccess(QStringLiteral("executeSwap"), someProvider(), {}, {});
    EXPECT_EQ(viewModel.totalLogs.get(), 3);
    viewModel.clearLogs();
    EXPECT_EQ(viewModel.totalLogs.get(), 0);
    EXPECT_TRUE(ExchangeProviderLogger::logs().isEmpty());
    EXPECT_EQ(ExchangeProviderLogger::getLogsAsText(), QStringLiteral("No exchange provider logs available"));
    EXPECT_EQ(ExchangeProviderLogger::getLogsAsJson(), QByteArray("[]"));
}

TEST(DevSharedPreferences, ValueLinesOfEveryKind) {
    const struct {
        PreferenceType type;
        QVariant value;
        const char* line;
    } cases[] = {
        {PreferenceType::string, QStringLiteral("x y"), "string: x y"},
        {PreferenceType::intType, qint64(-42), "int: -42"},
        {PreferenceType::doubleType, 0.0, "double: 0.0"},
        {PreferenceType::doubleType, 2.5, "double: 2.5"},
        {PreferenceType::doubleType, 3.0, "double: 3.0"},
        {PreferenceType::boolType, true, "bool: true"},
        {PreferenceType::listString, QStringList{"a", "b"}, "listString:\n- a\n- b"},
        {PreferenceType::listString, QStringList{}, "listString: []"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preferenceValueLine(c.type, c.value), QString::fromUtf8(c.line)) << c.line;
}

TEST(DevSharedPreferences, NumberFieldsParseOrSayWhyAndAnEmptyFieldKeepsTheValue) {
    EXPECT_EQ(parseIntegerField(QString()), std::nullopt);
    EXPECT_EQ(parseIntegerField(QStringLiteral("12")), 12);
    EXPECT_EQ(parseDoubleField(QString()), std::nullopt);
    EXPECT_EQ(parseDoubleField(QStringLiteral("2.5")), 2.5);
    const struct {
        const char* text;
        bool integer;
        const char* error;
    } failures[] = {
        {"9223372036854775808", true, "Invalid integer value"},
        {"1.5", true, "Invalid integer value"},
        {".", false, "Invalid double value"},
        {"1.2.3", false, "Invalid double value"},
    };
    for (const auto& f : failures) {
        try {
            if (f.integer)
                (void)parseIntegerField(QString::fromLatin1(f.text));
            else
                (void)parseDoubleField(QString::fromLatin1(f.text));
            ADD_FAILURE() << f.text << " parsed";
        } catch (const QovaException& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(f.error)) << f.text;
        }
    }
    EXPECT_TRUE(isDoubleFieldText(QStringLiteral("12.")));
    EXPECT_FALSE(isDoubleFieldText(QStringLiteral("1e5")));
}

TEST(DevSharedPreferences, ListMovesPutTheItemBeforeTheDropSlot) {
    const QStringList abc{"a", "b", "c"};
    EXPECT_EQ(movedListItem(abc, 0, 2), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(movedListItem(abc, 0, 3), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(movedListItem(abc, 2, 0), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(movedListItem(abc, 1, 1), abc);
}

TEST(DevSharedPreferences, ListsSortedKeysWithTheirKindsAndWritesEachKind) {
    std::shared_ptr<qvprefs::Preferences> store = qvprefs::Preferences::inMemory();
    store->setString(QStringLiteral("b"), QStringLiteral("text"));
    store->setInt(QStringLiteral("A"), 7);
    store->setStringList(QStringLiteral("a"), {QStringLiteral("x")});
    DevSharedPreferences viewModel(
        [store]() -> QCoro::Task<std::shared_ptr<qvprefs::Preferences>> { co_return store; });
    ASSERT_TRUE(waitUntil([&] { return viewModel.sharedPreferences.get() != nullptr; }));
    EXPECT_EQ(viewModel.keys.get(), (QStringList{"A", "a", "b"}));
    EXPECT_EQ(viewModel.getPreferenceType(QStringLiteral("A")), PreferenceType::intType);
    EXPECT_EQ(viewModel.getPreferenceType(QStringLiteral("a")), PreferenceType::listString);
    EXPECT_EQ(viewModel.getPreferenceType(QStringLiteral("missing")), PreferenceType::unknown);

    runTask(viewModel.set(QStringLiteral("d"), PreferenceType::doubleType,
                          defaultPreferenceValue(PreferenceType::doubleType)));
    EXPECT_EQ(store->getDouble(QStringLiteral("d")), 0.0);
    EXPECT_EQ(viewModel.keys.get(), (QStringList{"A", "a", "b", "d"}));
    runTask(viewModel.set(QStringLiteral("flag"), PreferenceType::boolType, true));
    EXPECT_EQ(store->getBool(QStringLiteral("flag")), true);
    try {
        runTask(viewModel.set(QStringLiteral("u"), PreferenceType::unknown, 1));
        ADD_FAILURE() << "an unknown kind was written";
    } catch (const QovaException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Unknown preference type: PreferenceType.unknown"));
    }
    runTask(viewModel.deletePreference(QStringLiteral("b")));
    EXPECT_FALSE(store->containsKey(QStringLiteral("b")));
    EXPECT_EQ(viewModel.keys.get(), (QStringList{"A", "a", "d", "flag"}));
}

TEST(DevSecurePreferences, ShowsEveryEntryAndAWalletPasswordDecoded) {
    auto store = std::make_shared<qvsecure::MemorySecureStore>();
    const QString encoded = encodeWalletPassword(QStringLiteral("hunter2"));
    runTask(store->write(QStringLiteral("MONERO_WALLET_PASSWORD_main"), encoded));
    runTask(store->write(QStringLiteral("MONERO_WALLET_PASSWORD_bad"), QStringLiteral("%%%")));
    runTask(store->write(QStringLiteral("PIN_CODE_PASSWORD"), QStringLiteral("stored")));
    DevSecurePreferences viewModel(store);
    ASSERT_TRUE(waitUntil([&] { return !viewModel.values.get().isEmpty(); }));
    EXPECT_EQ(viewModel.keys.get(), (QStringList{"MONERO_WALLET_PASSWORD_bad", "MONERO_WALLET_PASSWORD_main",
                                                 "PIN_CODE_PASSWORD"}));
    EXPECT_EQ(viewModel.get(QStringLiteral("MONERO_WALLET_PASSWORD_main")),
              encoded + QStringLiteral("\n\nDecoded: hunter2"));
    EXPECT_EQ(viewModel.get(QStringLiteral("PIN_CODE_PASSWORD")), QStringLiteral("stored"));
    EXPECT_TRUE(
        viewModel.get(QStringLiteral("MONERO_WALLET_PASSWORD_bad"))->startsWith(QStringLiteral("%%%\n")));
    EXPECT_EQ(viewModel.get(QStringLiteral("absent")), std::nullopt);
}

TEST(BackgroundSyncLogsViewModel, WithoutANativeSideTheReadFailsWithTheChannelsTextAndKeepsNoDocument) {
    channels::LocalMessenger messenger;
    QTemporaryDir dir;
    SyncDaemonOptions options;
    options.temporaryDirectory = dir.path();
    BackgroundSyncLogsViewModel viewModel(std::make_unique<SyncDaemon>(&messenger, options));
    runTask(viewModel.loadLogs());
    EXPECT_FALSE(viewModel.isLoading.get());
    ASSERT_TRUE(viewModel.error.get());
    EXPECT_FALSE(viewModel.error.get()->isEmpty());
    EXPECT_FALSE(viewModel.logData.get());
    EXPECT_EQ(viewModel.copyAllText(), std::nullopt);
}

TEST(BackgroundSyncLogsViewModel, WithoutAMessengerTheReadFailsAsAMissingPlugin) {
    BackgroundSyncLogsViewModel viewModel(nullptr);
    runTask(viewModel.loadLogs());
    EXPECT_EQ(viewModel.error.get(), QStringLiteral("No messenger for sync_daemon"));
    runTask(viewModel.clearLogs());
    EXPECT_FALSE(viewModel.logData.get());
}

TEST(BackgroundSyncLogsViewModel, LevelColoursAndSessionLines) {
    const struct {
        const char* level;
        const char* colour;
    } colours[] = {{"ERROR", "red"},   {"warning", "orange"}, {"Info", "blue"},
                   {"debug", "green"}, {"trace", "purple"},   {"verbose", "grey"}};
    for (const auto& c : colours)
        EXPECT_EQ(logLevelColourName(QString::fromLatin1(c.level)), QString::fromLatin1(c.colour)) << c.level;
    const QList<LogEntry> lines{{QDateTime::currentDateTime(), "info", "one", 1},
                                {QDateTime::currentDateTime(), "info", "free", std::nullopt},
                                {QDateTime::currentDateTime(), "info", "two", 1}};
    const QList<LogEntry> ofOne = sessionLines(lines, 1);
    ASSERT_EQ(ofOne.size(), 2);
    EXPECT_EQ(ofOne.at(1).message, QStringLiteral("two"));
    EXPECT_TRUE(sessionLines(lines, 2).isEmpty());
}

TEST(SocketHealthLogsViewModel, UnknownHealthCountsAsHealthyAndTheTextExportListsEveryEntry) {
    SocketHealthLogger::instance().clearLogs();
    SocketHealthLogsViewModel viewModel;
    EXPECT_EQ(viewModel.getLogsAsText(), QStringLiteral("No logs available"));
    SocketHealthLogger::instance().logHealthCheck("Synced", "a", "w", WalletType::bitcoin, false, true);
    SocketHealthLogger::instance().logHealthCheck("Synced", "b", "w", WalletType::bitcoin, false, false);
    SocketHealthLogger::instance().logHealthCheck("Synced", "c", "w", WalletType::bitcoin, false);
    viewModel.loadLogs();
    EXPECT_EQ(viewModel.totalLogs.get(), 3);
    EXPECT_EQ(viewModel.unhealthyLogs.get(), 1);
    EXPECT_EQ(viewModel.healthyLogs.get(), 2);
    const QString text = viewModel.getLogsAsText(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Socket Health Logs\nGenerated: 2024-05-01T12:00:00.000\n"
                                               "Total logs: 3\nUnhealthy logs: 1\nHealthy logs: 2\n\n")))
        << text.toStdString();
    EXPECT_EQ(text.count(QLatin1Char('\n')), 9);
    viewModel.clearLogs();
    EXPECT_TRUE(SocketHealthLogger::instance().logs().isEmpty());
    EXPECT_EQ(viewModel.totalLogs.get(), 0);
}

TEST(SocketHealthLogsViewModel, TheManualCheckNeedsAnElectrumWalletAndRecordsItsAnswer) {
    SocketHealthLogger::instance().clearLogs();
    SocketHealthLogsViewModel viewModel;
    auto engine = std::make_shared<test::WalletEngineDouble>();
    auto monero =
        std::make_shared<test::DoubleWallet>(engine, test::walletInfoFor("x", WalletType::monero),
                                             WalletType::monero, test::DoubleWallet::Contents{}, QString());
    EXPECT_EQ(runTask(viewModel.enhancedHealthCheck(monero)), std::nullopt);
    EXPECT_EQ(runTask(viewModel.enhancedHealthCheck(nullptr)), std::nullopt);
    EXPECT_TRUE(SocketHealthLogger::instance().logs().isEmpty());
    auto bitcoin =
        std::make_shared<test::DoubleWallet>(engine, test::walletInfoFor("btc", WalletType::bitcoin),
                                             WalletType::bitcoin, test::DoubleWallet::Contents{}, QString());
    const std::optional<bool> health = runTask(viewModel.enhancedHealthCheck(bitcoin));
    ASSERT_TRUE(health);
    ASSERT_EQ(viewModel.logs.get().size(), 1);
    EXPECT_EQ(viewModel.logs.get().last().trigger, QStringLiteral("manual_enhanced_health_check"));
    EXPECT_EQ(viewModel.logs.get().last().isHealthy, *health);
    EXPECT_TRUE(viewModel.logs.get().last().wasReconnected);
    SocketHealthLogger::instance().clearLogs();
}

TEST(CallProfiler, PercentilesTiersAndTheCardOfOneCall) {
    QList<qint64> twenty, twentyOne;
    for (qint64 i = 20; i >= 1; --i)
        twenty.append(i);
    twentyOne = twenty;
    twentyOne.append(21);
    EXPECT_EQ(n95th(twenty), 19);
    EXPECT_EQ(n95th(twentyOne), 20);
    EXPECT_EQ(n95th({7}), 7);
    const struct {
        double micros;
        FrameTier tier;
    } tiers[] = {{82, FrameTier::green},     {83, FrameTier::blue},     {832, FrameTier::blue},
                 {833, FrameTier::blueGrey}, {4166, FrameTier::yellow}, {8333, FrameTier::orange},
                 {16665, FrameTier::orange}, {16666, FrameTier::red}};
    for (const auto& t : tiers)
        EXPECT_EQ(frameTierOf(t.micros), t.tier) << t.micros;

    const QList<ProfilerCard> cards = profilerCards({{QStringLiteral("MONERO_Wallet_status"), {100}}});
    ASSERT_EQ(cards.size(), 1);
    const ProfilerCard& card = cards.front();
    EXPECT_EQ(card.titleTier, FrameTier::blue);
    EXPECT_EQ(card.count.text, QStringLiteral("count: 1"));
    EXPECT_EQ(card.total.text, QStringLiteral("0.10ms"));
    const QStringList lines{card.lines.at(0).text, card.lines.at(1).text, card.lines.at(2).text,
                            card.lines.at(3).text};
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("average: 100.00µs (~0.01f)"), QStringLiteral("min: 100µs (~1.20%)"),
                         QStringLiteral("max: 100µs (~1.20%)"), QStringLiteral("95th: 100µs (~1.20%)")}));
    for (const ProfilerLine& line : card.lines)
        EXPECT_EQ(line.tier, FrameTier::blue);
}

TEST(CallProfiler, SlowestFirstEmptiedListsSkippedAndTheOpenTimeDefault) {
    const CallTimings timings{{QStringLiteral("fast"), {10, 20}},
                              {QStringLiteral("slow"), {20000}},
                              {QStringLiteral("rolled"), {}},
                              {QStringLiteral("rolled_1M"), {5000}}};
    const QList<ProfilerCard> cards = profilerCards(timings);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards.at(0).function, QStringLiteral("slow"));
    EXPECT_EQ(cards.at(0).titleTier, FrameTier::red);
    EXPECT_EQ(cards.at(1).function, QStringLiteral("rolled_1M"));
    EXPECT_EQ(cards.at(2).function, QStringLiteral("fast"));
    EXPECT_TRUE(performanceInfoText({}).contains(QStringLiteral("~1700298µs (204.04 frames)")));
    EXPECT_EQ(getOpenWalletTime({{QStringLiteral("MONERO_Wallet_init"), {5, 8333}}}), 8333);
    EXPECT_EQ(tierLegend().size(), 6);
    EXPECT_EQ(tierLegend().front().text, QStringLiteral("<   1% of a frame (max: 83µs)"));
    EXPECT_THROW(profilableWalletOf(WalletType::bitcoin), QovaException);
}

TEST(JsonExplorer, ItemsSortedPathsPreviewsAndSearch) {
    const QVariantMap map{{"b", 1}, {"A", "x"}, {"a", QVariantList{1, 2}}};
    QStringList paths;
    for (const CacheItem& item : cacheItemsOf(map))
        paths.append(item.path);
    EXPECT_EQ(paths, (QStringList{"A", "a", "b"}));
    paths.clear();
    for (const CacheItem& item : cacheItemsOf(QVariantList{"x", "y", "z"}))
        paths.append(item.path);
    EXPECT_EQ(paths, (QStringList{"[0]", "[1]", "[2]"}));
    EXPECT_TRUE(cacheItemsOf(QStringLiteral("scalar")).isEmpty());
    EXPECT_EQ(cacheEntryCount(QVariantMap{{"k", 1}}), 1);

    const QString hundred(100, QLatin1Char('h'));
    const QString hundredOne(101, QLatin1Char('h'));
    const struct {
        QVariant value;
        QString preview;
    } previews[] = {
        {QVariant(), "null"},
        {map, "{3 items}"},
        {QVariantList{1, 2}, "[2 items]"},
        {hundred, '"' + hundred + '"'},
        {hundredOne, '"' + hundredOne.left(97) + "...\""},
        {qint64(42), "42"},
        {true, "true"},
    };
    for (const auto& p : previews)
        EXPECT_EQ(cacheValuePreview(p.value), p.preview) << p.preview.toStdString();

    const QList<CacheItem> items =
        cacheItemsOf(QVariantMap{{"alpha", "xabyab"}, {"beta", 3}, {"gamma", QVariant()}});
    EXPECT_EQ(filterCacheItems(items, QString()).size(), 3);
    ASSERT_EQ(filterCacheItems(items, QStringLiteral("AB")).size(), 1);
    EXPECT_EQ(filterCacheItems(items, QStringLiteral("BET")).front().path, QStringLiteral("beta"));
    EXPECT_TRUE(filterCacheItems(items, QStringLiteral("nothing")).isEmpty());

    const QList<QPair<QString, bool>> runs{{"x", false}, {"ab", true}, {"y", false}, {"ab", true}};
    EXPECT_EQ(highlightRuns(QStringLiteral("xabyab"), QStringLiteral("AB")), runs);
    EXPECT_EQ(highlightRuns(QStringLiteral("plain"), QString()),
              (QList<QPair<QString, bool>>{{"plain", false}}));
}

TEST(JsonExplorer, CopiesAreIndentedByTwoSpacesAndTheDumpIsPrivateAndRemovable) {
    EXPECT_EQ(cacheJsonText(QVariantMap{{"a", QVariantList{1}}}), QByteArray("{\n  \"a\": [\n    1\n  ]\n}"));
    EXPECT_EQ(cacheJsonText(QStringLiteral("t")), QByteArray("\"t\""));
    QTemporaryDir dir;
    const QString path = writeJsonDump(dir.path(), "{}");
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral(".json_dump_temp.json"));
    EXPECT_EQ(QFile::permissions(path) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    removeJsonDump(path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_THROW(writeJsonDump(QStringLiteral("relative/dir"), "{}"), qvfile::FileError);
    EXPECT_THROW(removeJsonDump(QStringLiteral(".json_dump_temp.json")), qvfile::FileError);
}

namespace {

QJsonArray urFixture(const char* name) {
    QFile file(QStringLiteral(QV_UR_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(file.readAll()).array();
}

} // namespace

TEST(QRToolsViewModel, EmptyInputHasNoResultYet) {
    QRToolsViewModel viewModel;
    const QVariantMap data = viewModel.data.get();
    for (const char* key : {"result", "expectedType", "expectedPartCount"})
        EXPECT_TRUE(data.value(QString::fromLatin1(key)).isNull()) << key;
    EXPECT_EQ(data.value(QStringLiteral("processedPartsCount")).toInt(), 0);
    EXPECT_EQ(data.value(QStringLiteral("estimatedPercentComplete")).toDouble(), 0.0);
    EXPECT_FALSE(data.value(QStringLiteral("isComplete")).toBool());
}

TEST(QRToolsViewModel, ASinglePartLineInABulletedListDecodesAtOnce) {
    const QJsonObject bytes = urFixture("single.json").at(0).toObject();
    QRToolsViewModel viewModel;
    viewModel.input.set(QStringLiteral("not a part\n  - ") + bytes.value("text").toString().toUpper());
    const QVariantMap data = viewModel.data.get();
    EXPECT_TRUE(data.value(QStringLiteral("isComplete")).toBool());
    EXPECT_TRUE(data.value(QStringLiteral("isSuccess")).toBool());
    EXPECT_EQ(data.value(QStringLiteral("estimatedPercentComplete")).toDouble(), 0.0);
    EXPECT_TRUE(data.value(QStringLiteral("expectedPartCount")).isNull());
    const QVariantMap result = data.value(QStringLiteral("result")).toMap();
    EXPECT_EQ(result.value(QStringLiteral("type")).toString(), QStringLiteral("bytes"));
    const QByteArray payload = QByteArray::fromHex(bytes.value("cbor").toString().toLatin1()).mid(1);
    EXPECT_EQ(result.value(QStringLiteral("_cbor.decode.base64")).toString(),
              QString::fromLatin1(payload.toBase64()));
    EXPECT_EQ(result.value(QStringLiteral("toString")).toString(), bytes.value("text").toString());
    EXPECT_EQ(result.value(QStringLiteral("cbor")).toList().size(), 2);
}

TEST(QRToolsViewModel, APayloadThatIsNoByteStringTurnsTheMapIntoItsError) {
    QString seedLine;
    for (const QJsonValue& entry : urFixture("single.json")) {
        if (entry.toObject().value("type").toString() == QLatin1String("crypto-seed"))
            seedLine = entry.toObject().value("text").toString();
    }
    ASSERT_FALSE(seedLine.isEmpty());
    QRToolsViewModel viewModel;
    viewModel.input.set(seedLine);
    EXPECT_EQ(viewModel.data.get(), (QVariantMap{{"error", "Not a byteString"}}));
}

TEST(QRToolsViewModel, MultiPartFramesReportTheirProgressAndFinish) {
    const QJsonArray parts = urFixture("psbt-parts.json").at(3).toObject().value("parts").toArray();
    ASSERT_GT(parts.size(), 2);
    QRToolsViewModel viewModel;
    viewModel.input.set(parts.at(0).toString() + QLatin1Char('\n') + parts.at(1).toString());
    QVariantMap data = viewModel.data.get();
    EXPECT_FALSE(data.value(QStringLiteral("isComplete")).toBool());
    EXPECT_EQ(data.value(QStringLiteral("expectedType")).toString(), QStringLiteral("psbt"));
    EXPECT_EQ(data.value(QStringLiteral("expectedPartCount")).toInt(), parts.size());
    EXPECT_EQ(data.value(QStringLiteral("processedPartsCount")).toInt(), 2);
    EXPECT_EQ(data.value(QStringLiteral("receivedPartIndexes")).toList(),
              (QVariantList{qint64(0), qint64(1)}));
    EXPECT_EQ(data.value(QStringLiteral("lastPartIndexes")).toList(), (QVariantList{qint64(1)}));
    EXPECT_GT(data.value(QStringLiteral("estimatedPercentComplete")).toDouble(), 0.0);
    QStringList all;
    for (const QJsonValue& part : parts)
        all.append(part.toString());
    viewModel.input.set(all.join(QLatin1Char('\n')));
    data = viewModel.data.get();
    EXPECT_TRUE(data.value(QStringLiteral("isSuccess")).toBool());
    EXPECT_EQ(data.value(QStringLiteral("result")).toMap().value(QStringLiteral("type")).toString(),
              QStringLiteral("psbt"));
}

namespace {

// A Monero-typed double wallet that records the heights it was rescanned from.
class RescanRecordingWallet : public test::DoubleWallet {
public:
    using DoubleWallet::DoubleWallet;
    QList<int> rescans;
    QCoro::Task<void> rescan(int height) override {
        rescans.append(height);
        co_return;
    }
};

struct MoneroPage {
    std::shared_ptr<test::WalletEngineDouble> engine = std::make_shared<test::WalletEngineDouble>();
    std::shared_ptr<RescanRecordingWallet> wallet = std::make_shared<RescanRecordingWallet>(
        engine, test::walletInfoFor("xmr", WalletType::monero), WalletType::monero,
        test::DoubleWallet::Contents{"seed words", {}, {}, "4Addr"}, QString());
    test::MoneroProxyDouble proxy;
    std::shared_ptr<qvsecure::MemorySecureStore> store = std::make_shared<qvsecure::MemorySecureStore>();
    std::shared_ptr<KeyService> keys = std::make_shared<KeyService>(*store);
};

} // namespace

TEST(DevMoneroBackgroundSync, RescansTenThousandBlocksBelowTheNodeNeverBelowZero) {
    const struct {
        int node;
        int from;
    } cases[] = {{3'000'000, 2'990'000}, {10'000, 0}, {4'000, 0}, {0, 0}};
    for (const auto& c : cases) {
        MoneroPage page;
        page.proxy.nodeHeight = c.node;
        DevMoneroBackgroundSync viewModel(page.wallet, &page.proxy, page.keys);
        runTask(viewModel.manualRescan());
        EXPECT_EQ(page.wallet->rescans, QList<int>{c.from}) << c.node;
    }
}

TEST(DevMoneroBackgroundSync, TheRefreshTicksFillsTheCellsAndStopsWithItsPage) {
    MoneroPage page;
    page.proxy.nodeHeight = 1234;
    page.proxy.keys = {{"primaryAddress", "4Addr"}, {"privateViewKey", "pv"}, {"passphrase", ""}};
    page.proxy.legacySeed = QStringLiteral("legacy words");
    auto viewModel = std::make_unique<DevMoneroBackgroundSync>(page.wallet, &page.proxy, page.keys);
    EXPECT_EQ(viewModel->tick.get(), -1);
    viewModel->startRefreshTimer();
    EXPECT_TRUE(viewModel->hasRefreshTimer.get());
    ASSERT_TRUE(waitUntil([&] { return viewModel->tick.get() >= 2; }));
    EXPECT_EQ(viewModel->nodeBlockHeight.get(), QStringLiteral("1234"));
    EXPECT_EQ(viewModel->primaryAddress.get(), QStringLiteral("4Addr"));
    EXPECT_EQ(viewModel->privateViewKey.get(), QStringLiteral("pv"));
    EXPECT_EQ(viewModel->publicSpendKey.get(), std::nullopt);
    EXPECT_EQ(viewModel->seed.get(), QStringLiteral("seed words"));
    EXPECT_EQ(viewModel->seedLegacy.get(), QStringLiteral("legacy words"));
    EXPECT_EQ(page.proxy.askedLegacySeedLanguages.last(), QStringLiteral("English"));
    viewModel->stopRefreshTimer();
    EXPECT_FALSE(viewModel->hasRefreshTimer.get());
    const int stoppedAt = viewModel->tick.get();
    passTimersOf(int(DevMoneroBackgroundSync::kRefreshInterval.count()) * 2);
    EXPECT_EQ(viewModel->tick.get(), stoppedAt);
}

namespace {

// Holds getNodeHeight until released, counting the calls.
class HeldNodeProxy : public test::MoneroProxyDouble {
public:
    int asks = 0;
    bool released = false;
    QCoro::Task<int> getNodeHeight(WalletBase&) override {
        ++asks;
        while (!released) {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(10);
            co_await pause;
        }
        co_return 7;
    }
};

} // namespace

TEST(DevMoneroBackgroundSync, ATickWhileTheLastRefreshStillWaitsIsSkipped) {
    MoneroPage page;
    HeldNodeProxy proxy;
    DevMoneroBackgroundSync viewModel(page.wallet, &proxy, page.keys);
    viewModel.startRefreshTimer();
    ASSERT_TRUE(waitUntil([&] { return proxy.asks == 1; }));
    passTimersOf(int(DevMoneroBackgroundSync::kRefreshInterval.count()) * 3);
    EXPECT_EQ(proxy.asks, 1);
    proxy.released = true;
    ASSERT_TRUE(waitUntil([&] { return viewModel.nodeBlockHeight.get() == QStringLiteral("7"); }));
    viewModel.stopRefreshTimer();
}

TEST(DevMoneroBackgroundSync, StopsBackgroundSyncWithTheStoredPasswordAndStartsWithoutWaiting) {
    MoneroPage page;
    runTask(page.keys->saveWalletPassword(QStringLiteral("pw"), QStringLiteral("xmr")));
    DevMoneroBackgroundSync viewModel(page.wallet, &page.proxy, page.keys);
    viewModel.startBackgroundSync();
    ASSERT_TRUE(waitUntil([&] { return page.proxy.backgroundSyncing; }));
    runTask(viewModel.setValues());
    EXPECT_TRUE(viewModel.isBackgroundSyncing.get());
    runTask(viewModel.stopBackgroundSync());
    EXPECT_EQ(page.proxy.backgroundSyncStopPasswords, QStringList{QStringLiteral("pw")});
    runTask(viewModel.setValues());
    EXPECT_FALSE(viewModel.isBackgroundSyncing.get());
}
