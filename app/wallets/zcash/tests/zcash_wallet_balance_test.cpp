// The balance of a Zcash wallet: the note totals, the amounts shown and the Ironwood state on their own,
// then wallets on the real engine against the lightwalletd fake: with the engine that writes placeholder
// proofs an auto-shield goes out once, is mined and cools down; with the release engine its failure is
// written once however often the balance is refreshed. Each test runs in a process of its own (CTest).

#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_prover.h"

#include "qstring_printer.h"
#include "zcash_engine_chain.h"

namespace {

using namespace qv;
using namespace qv::zcashwallet;
using qv::test::drainPostedEvents;
using qv::test::runTask;
using qv::test::waitUntil;
using qv::zenvik::TxNote;

using qv::test::kPhrase;

TxNote note(std::uint8_t pool, std::uint64_t value, bool locked = false) {
    TxNote n;
    n.pool = pool;
    n.value = value;
    n.locked = locked;
    return n;
}

TEST(ZcashBalanceRules, TheShieldableAndMigratableTotalsCountOnlyNotesLargeEnough) {
    struct Case {
        const char* label;
        std::vector<TxNote> notes;
        std::uint64_t sweepable;
        std::uint64_t migratable;
    };
    const std::vector<Case> cases = {
        {"two transparent notes of 20,000", {note(0, 20000), note(0, 20000)}, 40000, 0},
        {"transparent and Sapling of 12,500", {note(0, 12500), note(1, 12500)}, 25000, 0},
        {"notes of 4,000 never count", std::vector<TxNote>(12, note(0, 4000)), 0, 0},
        {"5,000 counts, locked too", {note(1, 5000, true), note(0, 4999)}, 5000, 0},
        {"a pool outside 0 to 3 counts nowhere", {note(7, 900000), note(4, 900000)}, 0, 0},
        {"unlocked Orchard of 600,000 and a locked one of 900,000",
         {note(2, 600000), note(2, 900000, true)},
         0,
         600000},
        {"Orchard below 500,000 and Ironwood never migrate", {note(2, 499999), note(3, 900000)}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZcashWallet::sweepableTotal(c.notes), c.sweepable) << c.label;
        EXPECT_EQ(ZcashWallet::migratableOrchardTotal(c.notes), c.migratable) << c.label;
    }
}

TEST(ZcashBalanceRules, OnlyTheNewestShieldedPoolIsSpendableAndTheThresholdFollowsIronwood) {
    struct Case {
        const char* label;
        std::vector<std::uint64_t> pools;
        std::uint64_t sweepable, migratable;
        std::optional<bool> ironwood;
        std::uint64_t available, additional;
        bool migrating;
    };
    const std::vector<Case> cases = {
        {"inactive: Orchard spendable, 40,000 shieldable shown",
         {50000, 0, 20000000},
         40000,
         0,
         false,
         20000000,
         40000,
         false},
        {"inactive: 25,000 is not above 30,000", {25000, 0, 20000000}, 25000, 0, false, 20000000, 0, false},
        {"unknown counts as inactive", {0, 0, 700, 300}, 31000, 0, std::nullopt, 1000, 31000, false},
        {"active: Orchard waits for the move", {0, 0, 300000, 200000}, 0, 0, true, 200000, 0, false},
        {"active: a migratable note is on its way", {0, 0, 600000, 5}, 0, 600000, true, 5, 600000, true},
        {"active: shieldable above 500,000 adds", {0, 0, 1, 0}, 500001, 0, true, 0, 500001, false},
        {"active: shieldable of 400,000 does not", {0, 0, 0, 1000}, 400000, 0, true, 1000, 0, false},
        {"a short pool list", {900}, 0, 0, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        qv::zenvik::PoolBalance pools;
        pools.balances = c.pools;
        const auto amounts = ZcashWallet::balanceAmounts(pools, c.sweepable, c.migratable, c.ironwood);
        EXPECT_EQ(amounts.available, c.available) << c.label;
        EXPECT_EQ(amounts.additional, c.additional) << c.label;
        EXPECT_EQ(amounts.orchardMigratable, c.migrating) << c.label;
    }
    EXPECT_EQ(ZcashWallet::shieldingThreshold(false), 30000u);
    EXPECT_EQ(ZcashWallet::shieldingThreshold(true), 500000u);
}

TEST(ZcashBalanceRules, RegtestInfersIronwoodFromTheTipOnlyWhenTheEngineCannotTell) {
    EXPECT_EQ(ZcashWallet::ironwoodFrom(std::nullopt, ZcashNetwork::regtest, 249),
              std::optional<bool>(false));
    EXPECT_EQ(ZcashWallet::ironwoodFrom(std::nullopt, ZcashNetwork::regtest, 250), std::optional<bool>(true));
    EXPECT_EQ(ZcashWallet::ironwoodFrom(false, ZcashNetwork::regtest, 900), std::optional<bool>(false));
    EXPECT_EQ(ZcashWallet::ironwoodFrom(std::nullopt, ZcashNetwork::mainnet, 3000000), std::nullopt);
    EXPECT_EQ(ZcashWallet::ironwoodFrom(std::nullopt, ZcashNetwork::regtest, std::nullopt), std::nullopt);
}

TEST(ZcashBalanceRules, OnlyTheEnginesRefusalToProveSetsTheProcessWideFlag) {
    ZcashProver::reset();
    EXPECT_FALSE(ZcashProver::noteFailure(QStringLiteral("shielding"), QStringLiteral("insufficient funds")));
    EXPECT_FALSE(ZcashProver::unavailable());
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ZcashProver::noteFailure(QStringLiteral("shielding"), ZcashProver::unavailableText()));
    EXPECT_TRUE(
        ZcashProver::noteFailure(QStringLiteral("ironwood migration"),
                                 QStringLiteral("EngineException(") + ZcashProver::unavailableText() + ")"));
    const QString written = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(ZcashProver::unavailable());
    EXPECT_EQ(written.count(ZcashProver::unavailableText()), 1) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("shielding failed: "))) << written.toStdString();
    ZcashProver::reset();
}

class ZcashBalanceOnTheEngine : public qv::test::ZcashEngineChain {
protected:
    void start(const QString& engine) {
        startEngine(engine);
        // Run with the others in one process, the library that process loaded first stays.
        if (!runsEngineOf(engine))
            GTEST_SKIP() << "this process runs the other engine library";
        ZcashProver::reset();
        ZcashAutoshieldList::setDirectory(m_dir.filePath(QStringLiteral("shields")));
        server->mineTo(10);
        wallet = create(QStringLiteral("alice"), kPhrase);
        ASSERT_TRUE(wallet);
        runTask(wallet->connectToNode(node()));
        ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*wallet); }));
        ASSERT_TRUE(settle());
    }
    std::uint64_t available() { return zatoshis(wallet->balance.get(wallet->currency())); }
    std::uint64_t additional() { return zatoshis(wallet->balance.get(wallet->currency()), true); }
    // The next loop turn has synced the new blocks and the refreshes it started have ended.
    void syncNewBlocks() {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= 1; }));
        clock.advance(std::chrono::milliseconds(5000));
        ASSERT_TRUE(turnsUntil([&] { return syncedToTip(*wallet) && !wallet->syncRunning; }));
        ASSERT_TRUE(settle());
    }

    std::shared_ptr<ZcashWallet> wallet;
    static constexpr std::uint64_t kPaid = 20000000; // 0.2 ZEC to each pool
};

TEST_F(ZcashBalanceOnTheEngine, TheReleaseEngineShowsTheOrchardAmountAndWritesTheShieldFailureOnce) {
    start(QStringLiteral(QV_ZENVIK_DIR));
    if (IsSkipped() || HasFatalFailure())
        return;
    testing::internal::CaptureStdout();
    payEveryPool(*wallet, kPaid);
    syncNewBlocks();
    EXPECT_EQ(available(), kPaid) << "only the Orchard payment is spendable";
    EXPECT_EQ(additional(), 2 * kPaid) << "the transparent and Sapling payments wait to be shielded";
    for (int i = 0; i < 3; ++i)
        runTask(wallet->updateBalance());
    const QString written = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(written.count(ZcashProver::unavailableText()), 1) << written.toStdString();
    EXPECT_TRUE(ZcashProver::unavailable());
    EXPECT_EQ(server->broadcasts().first, 0);
    EXPECT_EQ(available(), kPaid);
}

TEST_F(ZcashBalanceOnTheEngine, AnAutoShieldGoesOutOnceIsMinedAndCoolsDownForEveryRefreshThatIsNotSynced) {
    start(QStringLiteral(QV_ZENVIK_TESTPROVER_DIR));
    if (IsSkipped() || HasFatalFailure())
        return;
    payEveryPool(*wallet, kPaid);
    // The run's end refreshes the balance, which shields the transparent and Sapling funds.
    syncNewBlocks();
    ASSERT_TRUE(waitUntil([&] { return server->broadcasts().first == 1; }, 60000));
    EXPECT_EQ(server->broadcasts().second, 0) << "the fake took the shielding transaction";
    EXPECT_EQ(ZcashAutoshieldList::autoshieldTx().size(), 1);
    syncNewBlocks();
    EXPECT_EQ(additional(), 0u);
    EXPECT_GT(available(), kPaid + 2 * kPaid - 100000) << "the shielded funds less the fee are spendable";
    EXPECT_LT(available(), 3 * kPaid);

    // More transparent funds within 75 s: shown on their way, not shielded.
    payEveryPool(*wallet, kPaid, true, false, false);
    syncNewBlocks();
    runTask(wallet->updateBalance());
    EXPECT_EQ(server->broadcasts().first, 1);
    EXPECT_EQ(additional(), kPaid);

    // Past the cool-down a wallet that shows a run never shields; synced again, it does.
    now += std::chrono::seconds(76);
    wallet->syncStatus.set(std::make_shared<SyncingSyncStatus>(3, 0.5));
    runTask(wallet->updateBalance());
    EXPECT_EQ(server->broadcasts().first, 1);
    wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>());
    runTask(wallet->updateBalance());
    EXPECT_EQ(server->broadcasts(), std::make_pair(2, 0));
}

TEST_F(ZcashBalanceOnTheEngine, PastTheIronwoodHeightTheOrchardOptionSaysIronwoodAndTheMigrationSteps) {
    start(QStringLiteral(QV_ZENVIK_TESTPROVER_DIR));
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(ZcashWallet::sharedIronwoodActive(), std::optional<bool>(false));
    auto& book = wallet->zcashAddresses();
    EXPECT_EQ(book.zcashReceivePageOptions().first().description, QStringLiteral("Default (Orchard)"));

    // Orchard funds paid before the upgrade, the chain then past it.
    payEveryPool(*wallet, 2 * ZcashWallet::kSmallestMigratableNote, false, false, true);
    server->mineTo(ZcashWallet::kRegtestIronwoodHeight + 5);
    const int before = server->broadcasts().first;
    syncNewBlocks();
    EXPECT_EQ(ZcashWallet::sharedIronwoodActive(), std::optional<bool>(true));
    EXPECT_TRUE(book.ironwoodActive.get());
    EXPECT_EQ(book.zcashReceivePageOptions().first().description, QStringLiteral("Default (Ironwood)"));
    // The run's end refreshed the balance, which took one step of the move to Ironwood.
    ASSERT_TRUE(waitUntil([&] { return server->broadcasts().first > before; }, 60000));
    EXPECT_EQ(server->broadcasts().second, 0) << "the fake took the migration step";
    const int stepped = server->broadcasts().first;
    runTask(wallet->updateBalance());
    EXPECT_EQ(server->broadcasts().first, stepped) << "the next step waits for the cool-down";
}

} // namespace
