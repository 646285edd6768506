// The synchronisation of a Zcash wallet: the rules on their own (the server address, the progress shown,
// the failure text, the rescan check, the run tag's checksum), then wallets on the real engine against the
// lightwalletd fake on 127.0.0.1 with the loop's pauses on a hand-driven clock. Each test runs in a process
// of its own (CTest), as the engine is loaded once per process.

#include "wallets/zcash/zcash_crc32.h"
#include "wallets/zcash/zcash_mempool_service.h"

#include "qstring_printer.h"
#include "zcash_engine_chain.h"

#include <zlib.h>

namespace {

using namespace qv;
using namespace qv::zcashwallet;
using qv::test::drainPostedEvents;
using qv::test::runTask;
using qv::test::waitUntil;

using qv::test::kPhrase;
const QString kOtherPhrase = QStringLiteral("zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong");

TEST(ZcashSyncRules, AServerAddressWithoutSchemeTakesItsSslSettingAndOneWithASchemeStaysAsItIs) {
    struct Case {
        const char* raw;
        bool ssl;
        const char* url;
    };
    const Case cases[] = {
        {"lwd.example:9067", true, "https://lwd.example:9067"},
        {"lwd.example:9067", false, "http://lwd.example:9067"},
        {"http://lwd.example:9067", true, "http://lwd.example:9067"},
        {"https://lwd.example", false, "https://lwd.example"},
        // Only the two schemes count: anything else is a host name to the rule.
        {"grpc://lwd.example", false, "http://grpc://lwd.example"},
        {"HTTPS://lwd.example", true, "https://HTTPS://lwd.example"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZcashWallet::lwdUrl(QString::fromLatin1(c.raw), c.ssl), QString::fromLatin1(c.url))
            << c.raw;
}

TEST(ZcashSyncRules, ProgressIsClampedAndATipReachedWhileARunGoesShowsOneBlockLeft) {
    struct Case {
        std::uint32_t tip, synced;
        bool running;
        int blocksLeft; // -1: synced
        double fraction;
    };
    const Case cases[] = {
        {1000, 250, false, 750, 0.25},
        {1000, 250, true, 750, 0.25},
        // A progress height above the tip never shows fewer than 0 blocks left.
        {1000, 1200, false, -1, 0},
        {1000, 1200, true, 1, 0.999},
        {1000, 1000, false, -1, 0},
        {1000, 1000, true, 1, 0.999},
        // A tip of 0 with nothing synced.
        {0, 0, false, -1, 0},
        {0, 0, true, 1, 0.999},
        {5, 0, false, 5, 0.0},
    };
    for (const Case& c : cases) {
        const SyncStatusPtr status = ZcashWallet::progressStatus(c.tip, c.synced, c.running);
        const auto label = ::testing::Message() << c.tip << "/" << c.synced << (c.running ? " running" : "");
        if (c.blocksLeft < 0) {
            EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(status)) << label;
            continue;
        }
        const auto* syncing = dynamic_cast<const SyncingSyncStatus*>(status.get());
        ASSERT_NE(syncing, nullptr) << label;
        EXPECT_EQ(syncing->blocksLeft(), c.blocksLeft) << label;
        EXPECT_DOUBLE_EQ(syncing->fraction(), c.fraction) << label;
    }
}

TEST(ZcashSyncRules, AFailedRunShowsItsFirstLineWithoutTheEngineExceptionName) {
    const std::pair<const char*, const char*> cases[] = {
        {"EngineException(transport: connection refused\n  at sync::run\n  at bridge)",
         "transport: connection refused"},
        {"EngineException(EngineException(nested: tip unknown)\nmore)", "nested: tip unknown)"},
        {"plain failure", "plain failure"},
        {"", "Unknown error"},
        {"EngineException(\nsecond line only)", "Unknown error"},
    };
    for (const auto& [failure, shown] : cases)
        EXPECT_EQ(ZcashWallet::syncFailureText(QString::fromLatin1(failure)), QString::fromLatin1(shown))
            << failure;
}

TEST(ZcashSyncRules, ARescanFailsUnlessTheAccountIsListedWithTheNewBirthHeight) {
    qv::zenvik::Account account;
    account.id = 7;
    account.birth = 120;
    const auto failure = [](const std::vector<qv::zenvik::Account>& accounts, std::uint32_t id,
                            std::uint32_t height) -> QString {
        try {
            ZcashWallet::checkRescannedBirth(accounts, id, height);
        } catch (const UpdateException& e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(failure({account}, 7, 120), QStringLiteral("no error"));
    EXPECT_EQ(failure({account}, 7, 150),
              QStringLiteral("birth height did not persist: wanted 150, database still has 120"));
    EXPECT_EQ(failure({account}, 8, 120), QStringLiteral("account 8 not found after update"));
    EXPECT_EQ(failure({}, 7, 120), QStringLiteral("account 7 not found after update"));
}

TEST(ZcashSyncRules, TheRunTagChecksumIsTheStandardCrc32OfTheUtf8Text) {
    EXPECT_EQ(CRC32::compute(QStringLiteral("123456789")), 0xCBF43926u);
    EXPECT_EQ(CRC32::compute(QString()), 0u);
    const QString texts[] = {QStringLiteral("1734739200123456"), QStringLiteral("zcash rotation"),
                             QStringLiteral("Ünïcödé ✓ 𝄞"), QString(300, QLatin1Char('x'))};
    for (const QString& t : texts) {
        const QByteArray utf8 = t.toUtf8();
        const auto expected = std::uint32_t(
            crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(utf8.constData()), uInt(utf8.size())));
        EXPECT_EQ(CRC32::compute(t), expected) << t.toStdString();
    }
}

class ZcashSyncOnTheEngine : public qv::test::ZcashEngineChain {
protected:
    void SetUp() override {
        startEngine(QStringLiteral(QV_ZENVIK_DIR));
        server->mineTo(20);
    }
};

TEST_F(ZcashSyncOnTheEngine, AWalletConnectsSyncsToTheTipAndItsLoopFollowsTheChain) {
    auto wallet = create(QStringLiteral("alice"), kPhrase);
    ASSERT_TRUE(wallet);
    runTask(wallet->connectToNode(node()));
    EXPECT_EQ(QString::fromStdString(ZcashWallet::sharedCoin().url),
              QStringLiteral("http://127.0.0.1:%1").arg(server->port()));
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
    EXPECT_TRUE(waitUntil([&] { return ZcashMempoolService::instance().url() == url; }))
        << "the connection starts the mempool watcher on the same server";
    ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*wallet); }))
        << wallet->syncStatus.get()->toString().toStdString();
    EXPECT_TRUE(wallet->syncLoopActive);
    EXPECT_EQ(ZcashWallet::syncRunCount(), 0);

    // New blocks: the next turn of the loop, and no sooner, brings the wallet to the new tip.
    ASSERT_TRUE(settle());
    server->mineTo(30);
    ASSERT_TRUE(drainPostedEvents());
    EXPECT_EQ(wallet->lastSyncedHeight, 20u);
    ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*wallet); }));
    EXPECT_EQ(wallet->lastSyncedHeight, 30u);

    // While a run is shown, a start changes nothing; synced, it asks again.
    ASSERT_TRUE(settle());
    const int tipQueries = server->calls(QStringLiteral("GetLatestBlock"));
    const auto syncing = std::make_shared<SyncingSyncStatus>(3, 0.5);
    wallet->syncStatus.set(syncing);
    runTask(wallet->startSync());
    ASSERT_TRUE(drainPostedEvents());
    EXPECT_EQ(wallet->syncStatus.get(), syncing);
    EXPECT_EQ(server->calls(QStringLiteral("GetLatestBlock")), tipQueries);
    wallet->syncStatus.set(std::make_shared<SyncedTipSyncStatus>(30));
    runTask(wallet->startSync());
    ASSERT_TRUE(waitUntil([&] {
        return server->calls(QStringLiteral("GetLatestBlock")) > tipQueries && !wallet->syncRunning;
    }));
}

TEST_F(ZcashSyncOnTheEngine,
       OneWalletsRunSyncsEveryAccountAndAnIdleTurnCostsOneTipAndOneHeightQueryPerAccount) {
    auto alice = create(QStringLiteral("alice"), kPhrase);
    auto bob = create(QStringLiteral("bob"), kOtherPhrase);
    ASSERT_TRUE(alice && bob);
    runTask(alice->connectToNode(node(true)));
    // Bob never connected: Alice's run took his account along and shows him synced too.
    ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*alice) && syncedToTip(*bob); }));
    EXPECT_FALSE(bob->syncLoopActive);

    runTask(bob->connectToNode(node()));
    ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*bob) && !alice->syncRunning && !bob->syncRunning; }));
    turn(2);
    ASSERT_TRUE(settle());
    const int tipQueries = server->calls(QStringLiteral("GetLatestBlock"));
    const std::uint64_t heightQueries = ZcashWallet::dbHeightQueries();
    const int runs = server->calls(QStringLiteral("GetBlockRange"));
    constexpr int kTurns = 3;
    for (int i = 0; i < kTurns; ++i)
        turn(2);
    // Two loops, each turn one tip query and one height query for each of the two accounts; no run.
    EXPECT_EQ(server->calls(QStringLiteral("GetLatestBlock")) - tipQueries, 2 * kTurns);
    EXPECT_EQ(ZcashWallet::dbHeightQueries() - heightQueries, std::uint64_t(2 * 2 * kTurns));
    EXPECT_EQ(server->calls(QStringLiteral("GetBlockRange")), runs);
    EXPECT_TRUE(syncedToTip(*alice) && syncedToTip(*bob));
}

TEST_F(ZcashSyncOnTheEngine, TwoConnectedWalletsBothSyncTheirOwnFundsWithinAFewTurnsAndFollowANewBlock) {
    // The application's own disposable-address accounts: their scans share the engine with both loops.
    ZcashTaddressRotation::resetProcessState();
    ZcashTaddressRotation::setEngine(nullptr);
    auto alice = create(QStringLiteral("alice"), kPhrase);
    auto bob = create(QStringLiteral("bob"), kOtherPhrase);
    ASSERT_TRUE(alice && bob);
    ASSERT_TRUE(waitUntil([] { return ZcashTaddressRotation::backgroundRefreshes() == 0; }, 120000));
    runTask(alice->connectToNode(node()));
    runTask(bob->connectToNode(node()));

    constexpr std::uint64_t kToAlice = 30000000;
    constexpr std::uint64_t kToBob = 7000000;
    payEveryPool(*alice, kToAlice, false, false, true);
    payEveryPool(*bob, kToBob, false, false, true);
    const auto spendable = [&](const ZcashWallet& w) { return zatoshis(w.balance.get(w.currency())); };
    const auto bothAt = [&](std::uint64_t a, std::uint64_t b) {
        return syncedToTip(*alice) && syncedToTip(*bob) && !alice->syncRunning && !bob->syncRunning &&
               spendable(*alice) == a && spendable(*bob) == b;
    };
    // Each turn lets both loops through one pause; a loop that stalls behind the other's work, or a
    // wallet whose balance never follows its run, uses them up.
    const auto withinTurns = [&](const std::function<bool()>& done) {
        constexpr int kMaxTurns = 6;
        for (int turnsLeft = kMaxTurns; turnsLeft > 0; --turnsLeft) {
            if (waitUntil(done, 5000))
                return true;
            if (!waitUntil(
                    [&] {
                        return done() ||
                               (!alice->syncRunning && !bob->syncRunning && clock.pendingCount() >= 2);
                    },
                    60000))
                return false;
            if (done())
                return true;
            clock.advance(std::chrono::milliseconds(5000));
        }
        return waitUntil(done, 5000);
    };
    ASSERT_TRUE(withinTurns([&] { return bothAt(kToAlice, kToBob); }))
        << "alice " << alice->syncStatus.get()->toString().toStdString() << " at " << alice->lastSyncedHeight
        << " with " << spendable(*alice) << ", bob " << bob->syncStatus.get()->toString().toStdString()
        << " at " << bob->lastSyncedHeight << " with " << spendable(*bob) << ", tip " << server->tipHeight();
    EXPECT_TRUE(alice->syncLoopActive && bob->syncLoopActive);

    // A block mined afterwards, paying Bob once more, reaches both wallets.
    const std::uint32_t tip = server->tipHeight();
    payEveryPool(*bob, kToBob, false, false, true);
    ASSERT_EQ(server->tipHeight(), tip + 1);
    ASSERT_TRUE(withinTurns([&] { return bothAt(kToAlice, 2 * kToBob); }))
        << "alice at " << alice->lastSyncedHeight << " with " << spendable(*alice) << ", bob at "
        << bob->lastSyncedHeight << " with " << spendable(*bob) << ", tip " << server->tipHeight();
    EXPECT_EQ(alice->lastSyncedHeight, tip + 1);
    EXPECT_EQ(bob->lastSyncedHeight, tip + 1);
}

TEST_F(ZcashSyncOnTheEngine, ARescanMovesTheBirthAndSyncsAgainAndACloseEndsTheLoopDuringItsPause) {
    auto wallet = create(QStringLiteral("alice"), kPhrase);
    ASSERT_TRUE(wallet);
    runTask(wallet->connectToNode(node()));
    ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*wallet); }));
    ASSERT_TRUE(settle());

    const int ranges = server->calls(QStringLiteral("GetBlockRange"));
    runTask(wallet->rescan(5));
    EXPECT_EQ(runTask(wallet->getBirthHeight()), std::optional<std::uint32_t>(5));
    ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*wallet) && !wallet->syncRunning; }));
    EXPECT_GT(server->calls(QStringLiteral("GetBlockRange")), ranges)
        << "the blocks from the new birth are fetched again";
    runTask(wallet->initKeys());
    EXPECT_EQ(wallet->walletKeys().value(QStringLiteral("restoreHeight")), QStringLiteral("5"));

    runTask(wallet->rescan(-1));
    const auto* failed = dynamic_cast<const FailedSyncStatus*>(wallet->syncStatus.get().get());
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(runTask(wallet->getBirthHeight()), std::optional<std::uint32_t>(5));

    // Closed while the loop waits: the pause ends and no further turn asks the server anything.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1 && !wallet->syncRunning; }));
    ASSERT_TRUE(settle());
    const int tipQueries = server->calls(QStringLiteral("GetLatestBlock"));
    runTask(wallet->close(false));
    clock.advance(std::chrono::milliseconds(5000));
    ASSERT_TRUE(drainPostedEvents());
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_EQ(server->calls(QStringLiteral("GetLatestBlock")), tipQueries);
    EXPECT_FALSE(wallet->syncLoopActive);
}

TEST_F(ZcashSyncOnTheEngine, AServerThatIsGoneFailsTheRunWithOneLineAndTheLoopTriesAgainAfterASecond) {
    auto wallet = create(QStringLiteral("alice"), kPhrase);
    ASSERT_TRUE(wallet);
    const auto gone = node();
    server.reset();
    runTask(wallet->connectToNode(gone));
    ASSERT_TRUE(waitUntil(
        [&] { return isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()) && !wallet->syncRunning; }));
    const QString shown = wallet->syncStatus.get()->toString();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.contains(QLatin1Char('\n'))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("EngineException("))) << shown.toStdString();

    // The failed turn waits 1 s, not 5 s: a second is enough for the next one.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1; }));
    wallet->syncStatus.set(std::make_shared<ConnectedSyncStatus>());
    clock.advance(std::chrono::milliseconds(1000));
    ASSERT_TRUE(waitUntil(
        [&] { return isSyncStatus<FailedSyncStatus>(wallet->syncStatus.get()) && !wallet->syncRunning; }));
}

} // namespace
