// Disposable transparent addresses: the pool rules on what the engine reports (slots, lookahead, when
// to rescan, scan timer and bounds, resync depth), the derived seed, what a sweep spends, and the sweep
// job's passes, threshold, sweep interval and failures on a scripted engine and a hand-driven clock.

#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_crc32.h"
#include "wallets/zcash/zcash_prover.h"
#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"

#include "core/app_database.h"
#include "core/sync_status.h"
#include "core/wallet_info.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <set>

namespace qv::zcashwallet {
namespace {

using qv::test::runTask;

zenvik::TAddressTxCount slot(std::uint32_t dindex, std::uint32_t txCount, std::uint8_t scope = 0) {
    zenvik::TAddressTxCount s;
    s.scope = scope;
    s.dindex = dindex;
    s.txCount = txCount;
    s.address = "tmSlot" + std::to_string(dindex) + (scope ? "i" : "");
    return s;
}

std::vector<zenvik::TAddressTxCount>
slotList(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> list) {
    std::vector<zenvik::TAddressTxCount> out;
    for (const auto& [dindex, count] : list)
        out.push_back(slot(dindex, count));
    return out;
}

zenvik::TxNote note(std::uint64_t value, std::uint8_t pool = 0, bool locked = false,
                    std::uint32_t height = 10) {
    zenvik::TxNote n;
    n.value = value;
    n.pool = pool;
    n.locked = locked;
    n.height = height;
    return n;
}

QString errorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

TEST(RotationRules, SlotsGiveTheAddressToShowTheListsAndTheMissingLookahead) {
    // Out of order, with a change address of scope 1 that is no receive slot.
    const auto pool =
        ZcashTaddressRotation::receiveSlots({slot(2, 0), slot(0, 1), slot(0, 0, 1), slot(1, 0)});
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_EQ(ZcashTaddressRotation::addressToShow(pool), QStringLiteral("tmSlot1"));
    EXPECT_EQ(ZcashTaddressRotation::usedAddresses(pool), QStringList{QStringLiteral("tmSlot0")});
    EXPECT_EQ(ZcashTaddressRotation::allAddresses(pool),
              (QStringList{QStringLiteral("tmSlot0"), QStringLiteral("tmSlot1"), QStringLiteral("tmSlot2")}));
    EXPECT_EQ(ZcashTaddressRotation::missingLookahead(pool), 3);

    const auto allUsed = slotList({{0, 1}, {1, 2}, {2, 1}});
    EXPECT_EQ(ZcashTaddressRotation::addressToShow(allUsed), QStringLiteral("tmSlot2"));
    EXPECT_EQ(ZcashTaddressRotation::missingLookahead(allUsed), 5);
    EXPECT_EQ(ZcashTaddressRotation::addressToShow({}), std::nullopt);
    EXPECT_EQ(
        ZcashTaddressRotation::missingLookahead(slotList({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}})),
        0);
}

TEST(RotationRules, ARescanIsDueForAPaymentBehindTheFirstUnusedSlotOrALongTail) {
    struct Case {
        const char* name;
        std::vector<zenvik::TAddressTxCount> pool;
        bool rescan;
    };
    std::vector<zenvik::TAddressTxCount> tail101 = slotList({{0, 1}, {1, 0}});
    tail101.push_back(slot(101, 0));
    std::vector<zenvik::TAddressTxCount> tail100 = slotList({{0, 1}, {1, 0}});
    tail100.push_back(slot(100, 0));
    const std::vector<Case> cases = {
        {"paid after the first unused", slotList({{0, 1}, {1, 0}, {2, 1}}), true},
        {"only the first used", slotList({{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}), false},
        {"tail of 100 behind index 1", tail101, true},
        {"tail of 99 behind index 1", tail100, false},
        {"no slots", {}, false},
        {"every slot used", slotList({{0, 1}, {1, 1}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZcashTaddressRotation::poolNeedsRescan(c.pool), c.rescan) << c.name;
}

TEST(RotationRules, TheScanWaitsBetween8And45SecondsAndLooksSixAddressesBeyondTheHighest) {
    const std::vector<std::pair<std::uint32_t, int>> timeouts = {{0, 8},   {3, 8},   {6, 8},
                                                                 {20, 22}, {43, 45}, {50, 45}};
    for (const auto& [highest, seconds] : timeouts)
        EXPECT_EQ(ZcashTaddressRotation::scanTimeout(highest), std::chrono::seconds(seconds)) << highest;
    EXPECT_EQ(ZcashTaddressRotation::scanBound(3), 9u);
    EXPECT_EQ(ZcashTaddressRotation::resyncLimit({}), 100u);
    EXPECT_EQ(ZcashTaddressRotation::resyncLimit(slotList({{0, 1}, {7, 0}})), 8u);
}

TEST(RotationRules, TheDerivedSeedKeepsTheWordsAndEndsInTheTagAndTheChecksum) {
    const QString tag = QString::fromLatin1(ZcashTaddressRotation::kRotationTag);
    EXPECT_EQ(tag.size(), 6);
    const auto crc = [](const QString& s) { return QString::number(CRC32::compute(s)); };

    const QString twelve = QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon "
                                          "abandon abandon abandon about");
    const QString twentyFour = (QStringLiteral("abandon ").repeated(23) + QStringLiteral("art"));
    struct Case {
        QString mnemonic;
        QString phrase;
        QString wantMnemonic;
        QString wantPhrase;
    };
    const std::vector<Case> cases = {
        {twelve, QString(), twelve, tag + crc(twelve)},
        {twentyFour, QString(), twentyFour, tag + crc(twentyFour)},
        {twentyFour, QStringLiteral("my pass"), twentyFour,
         QStringLiteral("my_pass") + tag + crc(twentyFour + QStringLiteral(" my_pass"))},
        // 13 words: the last is taken for the passphrase's start.
        {twelve + QStringLiteral(" extra"), QString(), twelve,
         QStringLiteral("extra") + tag + crc(twelve + QStringLiteral(" extra"))},
    };
    for (const Case& c : cases) {
        zenvik::Seed main;
        main.mnemonic = c.mnemonic.toStdString();
        main.phrase = c.phrase.toStdString();
        main.aindex = 4;
        const zenvik::Seed derived = ZcashTaddressRotation::seedForOffset(main);
        EXPECT_EQ(QString::fromStdString(derived.mnemonic), c.wantMnemonic) << c.phrase.toStdString();
        EXPECT_EQ(QString::fromStdString(derived.phrase), c.wantPhrase) << c.phrase.toStdString();
        EXPECT_EQ(derived.aindex, 0u);
    }
}

TEST(RotationRules, ASweepSpendsMinedUnlockedTransparentNotesOf5000OrMore) {
    struct Case {
        const char* name;
        std::vector<zenvik::TxNote> notes;
        std::uint64_t total;
    };
    const std::vector<Case> cases = {
        {"the 4,000 note is too small", {note(20000), note(6000), note(4000)}, 26000},
        {"two notes", {note(25000), note(10000)}, 35000},
        {"exactly 5,000 counts", {note(5000), note(4999)}, 5000},
        {"locked, shielded and unmined notes stay",
         {note(30000, 0, true), note(30000, 2), note(30000, 0, false, 101), note(7000)},
         7000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZcashTaddressRotation::spendableTransparentTotal(c.notes, 100), c.total) << c.name;
    EXPECT_EQ(errorOf([] { ZcashTaddressRotation::requireSweepable(26000); }),
              QStringLiteral("rotation sweep: insufficient spendable transparent notes"));
    EXPECT_EQ(errorOf([] { ZcashTaddressRotation::requireSweepable(30000); }), QStringLiteral("no error"));

    const zenvik::Recipient ironwood = ZcashTaddressRotation::sweepRecipient("uOrchard", 35000, true);
    EXPECT_EQ(ironwood.pools, std::optional<std::uint8_t>(8));
    EXPECT_EQ(ironwood.amount, 35000u);
    EXPECT_EQ(ironwood.address, "uOrchard");
    EXPECT_EQ(ironwood.asset, zenvik::Bytes(32, 0));
    EXPECT_FALSE(ironwood.memo);
    EXPECT_EQ(ZcashTaddressRotation::sweepRecipient("uOrchard", 35000, false).pools, std::nullopt);
    const zenvik::PaymentOptions options = ZcashTaddressRotation::sweepOptions();
    EXPECT_EQ(options.srcPools, 1);
    EXPECT_TRUE(options.recipientPaysFee);
    EXPECT_FALSE(options.migration);
}

// --- the job on a scripted engine ---

struct Script {
    std::map<std::uint32_t, std::uint32_t> rotationOf; // main -> rotation account
    std::map<std::uint32_t, std::vector<zenvik::TAddressTxCount>> counts;
    std::map<std::uint32_t, std::uint64_t> balance;
    std::map<std::uint32_t, std::vector<ZenvikApiTx>> history;
    std::uint32_t current = 0;
    std::string broadcastId = "ab01";
    std::optional<QString> sweepFailure;
    std::optional<QString> balanceFailure;
    std::set<std::uint32_t> findFails;
    // What was asked, in order.
    std::vector<std::string> calls;
    int count(const std::string& prefix) const {
        return int(std::count_if(calls.begin(), calls.end(),
                                 [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
};

class ScriptedEngine final : public ZcashRotationEngine {
public:
    explicit ScriptedEngine(std::shared_ptr<Script> s) : m(std::move(s)) {}
    QCoro::Task<std::optional<std::uint32_t>> findOrCreateRotationAccount(std::uint32_t main) override {
        m->calls.push_back("find " + std::to_string(main));
        if (m->findFails.contains(main))
            throw std::runtime_error("engine gone");
        const auto it = m->rotationOf.find(main);
        co_return it == m->rotationOf.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    }
    std::uint32_t currentAccount() override { return m->current; }
    QCoro::Task<std::vector<zenvik::TAddressTxCount>> addressTxCounts(std::uint32_t rot) override {
        const std::vector<zenvik::TAddressTxCount> copy = m->counts[rot];
        co_return copy;
    }
    QCoro::Task<void> generateNextDindex(std::uint32_t rot) override {
        m->calls.push_back("generate " + std::to_string(rot));
        auto& pool = m->counts[rot];
        pool.push_back(slot(pool.empty() ? 0 : pool.back().dindex + 1, 0));
        co_return;
    }
    QCoro::Task<void> scanTransparentChain(std::uint32_t rot, std::uint32_t bound,
                                           std::chrono::seconds timeout) override {
        m->calls.push_back("scan " + std::to_string(rot) + " bound " + std::to_string(bound) + " wait " +
                           std::to_string(timeout.count()));
        co_return;
    }
    QCoro::Task<void> resyncPool(std::uint32_t rot, std::uint32_t limit) override {
        m->calls.push_back("resync " + std::to_string(rot) + " limit " + std::to_string(limit));
        co_return;
    }
    QCoro::Task<std::vector<ZenvikApiTx>> loadTxHistory(std::uint32_t rot) override {
        m->calls.push_back("history " + std::to_string(rot));
        const std::vector<ZenvikApiTx> copy = m->history[rot];
        co_return copy;
    }
    QCoro::Task<std::uint64_t> transparentBalance(std::uint32_t rot) override {
        if (m->balanceFailure)
            throw std::runtime_error(m->balanceFailure->toStdString());
        const std::uint64_t value = m->balance[rot];
        co_return value;
    }
    QCoro::Task<std::optional<std::string>> orchardAddress(std::uint32_t main) override {
        co_return "uorchard" + std::to_string(main);
    }
    QCoro::Task<std::string> sweep(std::uint32_t rot, std::string dest) override {
        m->calls.push_back("sweep " + std::to_string(rot) + " to " + dest);
        if (m->sweepFailure)
            throw std::runtime_error(m->sweepFailure->toStdString());
        const std::string id = m->broadcastId;
        co_return id;
    }

private:
    std::shared_ptr<Script> m;
};

class RotationJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(qv::test::useAppDirectory(dir.filePath(QStringLiteral("app"))));
        initDb();
        ZcashAutoshieldList::setDirectory(dir.path());
        ZcashAutoshieldList::clearInMemory();
        ZcashTaddressRotation::resetProcessState();
        ZcashProver::reset();
        ZcashTaddressRotation::setEngine(std::make_unique<ScriptedEngine>(script));
        ZcashTaddressRotation::setScheduler(&clock);
        ZcashTaddressRotation::setClock([this] { return start.addMSecs(clock.now().count()); });
        script->rotationOf = {{1, 101}, {2, 102}};
        script->current = 1;
        script->counts[101] = slotList({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
        script->counts[102] = slotList({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    }
    void TearDown() override {
        ZcashWallet::walletsByAccountId().clear();
        wallets.clear();
        ZcashTaddressRotation::resetProcessState();
        ZcashTaddressRotation::setEngine(nullptr);
        ZcashTaddressRotation::setScheduler(nullptr);
        ZcashTaddressRotation::setClock(nullptr);
        ZcashProver::reset();
        ZcashAutoshieldList::clearInMemory();
        ZcashAutoshieldList::setDirectory({});
        closeAppDatabase();
        qv::test::leaveAppDirectory();
    }

    std::shared_ptr<ZcashWallet> open(std::uint32_t account, bool synced = true) {
        const QString name = QStringLiteral("w%1").arg(account);
        auto info = WalletInfo::external(WalletBase::idFor(name, WalletType::zcash), name, WalletType::zcash,
                                         false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        info->network = QStringLiteral("regtest");
        auto wallet = std::make_shared<ZcashWallet>(info, nullptr, account);
        if (synced)
            wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>());
        else
            wallet->syncStatus.set(std::make_shared<SyncronizingSyncStatus>());
        ZcashWallet::walletsByAccountId()[account] = wallet;
        wallets.push_back(wallet);
        return wallet;
    }
    // Moves the hand-driven clock and lets the work it woke run to its end.
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        ASSERT_TRUE(qv::test::drainPostedEvents());
    }

    QTemporaryDir dir;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    reactive::ManualScheduler clock;
    QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    std::vector<std::shared_ptr<ZcashWallet>> wallets;
};

TEST_F(RotationJob, PassesStartAfter2And5SecondsAndFollowEach30SecondPauseOnce) {
    open(1);
    runTask(ZcashTaddressRotation::init());
    runTask(ZcashTaddressRotation::init()); // a second wallet's start adds no job
    const auto passes = [&] { return script->count("history 101"); };
    advance(std::chrono::milliseconds(6999));
    EXPECT_EQ(passes(), 0);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(passes(), 1) << "2 s after the start and 5 s into the pass";
    advance(std::chrono::milliseconds(34999));
    EXPECT_EQ(passes(), 1);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(passes(), 2) << "30 s pause, then 5 s into the next pass";
    EXPECT_TRUE(ZcashTaddressRotation::jobStarted());

    // A failed pass is written and followed by the same pause.
    script->balance[101] = 50000;
    script->sweepFailure = QStringLiteral("boom");
    testing::internal::CaptureStdout();
    advance(std::chrono::seconds(35));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("createAndSweepTAddresses error: boom"),
              std::string::npos);
    EXPECT_EQ(script->count("sweep"), 1);
    EXPECT_EQ(passes(), 2) << "the failed step refreshed nothing";
    script->sweepFailure.reset();
    advance(std::chrono::milliseconds(34999));
    EXPECT_EQ(script->count("sweep"), 1);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(script->count("sweep"), 2);
    EXPECT_EQ(passes(), 3);
}

TEST_F(RotationJob, AResetEndsTheWaitingJobAtOnceAndItsDueTimesThenRunNothing) {
    open(1);
    const auto passes = [&] { return script->count("history 101"); };
    // Waiting for its first pass, then in the pause after one, then between the pause and the next pass.
    for (const std::chrono::milliseconds into :
         {std::chrono::milliseconds(1000), std::chrono::milliseconds(8000), std::chrono::milliseconds(38000)}) {
        SCOPED_TRACE(into.count());
        runTask(ZcashTaddressRotation::init());
        ASSERT_EQ(ZcashTaddressRotation::runningJobs(), 1);
        advance(into);
        const int before = passes();
        ZcashTaddressRotation::resetProcessState();
        EXPECT_EQ(ZcashTaddressRotation::runningJobs(), 0) << "the job ended without its time coming";
        EXPECT_FALSE(ZcashTaddressRotation::jobStarted());
        advance(std::chrono::seconds(120));
        EXPECT_EQ(passes(), before) << "a due time of the ended job ran a pass";
        EXPECT_EQ(ZcashTaddressRotation::runningJobs(), 0);
    }

    // A new start after a reset keeps the usual timing and runs one job.
    runTask(ZcashTaddressRotation::init());
    const int before = passes();
    advance(std::chrono::milliseconds(6999));
    EXPECT_EQ(passes(), before);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(passes(), before + 1);
    advance(std::chrono::seconds(35));
    EXPECT_EQ(passes(), before + 2);
    EXPECT_EQ(ZcashTaddressRotation::runningJobs(), 1);
}

TEST_F(RotationJob, BelowTheThresholdTheCacheIsRefreshedWithoutASweep) {
    open(1);
    script->balance[101] = 29999;
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(script->count("sweep"), 0);
    EXPECT_EQ(script->count("history 101"), 1);
    EXPECT_NE(log.find("createAndSweepTAddresses for account 1"), std::string::npos);
    EXPECT_NE(log.find("rotation account 101 transparent balance: 29999"), std::string::npos);
}

TEST_F(RotationJob, ASweepIsRecordedAsShieldingAndTheNextComesOnly120SecondsLater) {
    open(1);
    script->balance[101] = 30000;
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    ASSERT_EQ(script->count("sweep"), 1);
    EXPECT_EQ(script->calls.back(), "history 101") << "the cache follows the sweep";
    EXPECT_NE(std::find(script->calls.begin(), script->calls.end(), "sweep 101 to uorchard1"),
              script->calls.end());
    EXPECT_TRUE(ZcashAutoshieldList::isAutoshieldTx(QStringLiteral("ab01")));

    // Funds again 119 s later: rate-limited, only the cache is refreshed.
    script->balance[101] = 40000;
    clock.advance(std::chrono::seconds(119));
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("rotation sweep rate-limited for account 1"),
              std::string::npos);
    EXPECT_EQ(script->count("sweep"), 1);
    EXPECT_EQ(script->count("history 101"), 2);

    clock.advance(std::chrono::seconds(1));
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    EXPECT_EQ(script->count("sweep"), 2) << "120 s after the first";
}

TEST_F(RotationJob, AnEmptyBroadcastIdOrAFailingSweepSetsNoLimitAndRecordsNothing) {
    open(1);
    script->balance[101] = 50000;
    script->broadcastId.clear();
    EXPECT_EQ(errorOf([] { runTask(ZcashTaddressRotation::createAndSweepTAddresses()); }),
              QStringLiteral("rotation sweep broadcast failed"));
    EXPECT_TRUE(ZcashAutoshieldList::autoshieldTx().isEmpty());
    EXPECT_EQ(script->count("history 101"), 0) << "the step ends without a cache refresh";
    EXPECT_TRUE(ZcashTaddressRotation::_canBroadcastSweep(1));

    script->sweepFailure = QStringLiteral("rotation sweep: insufficient spendable transparent notes");
    EXPECT_EQ(errorOf([] { runTask(ZcashTaddressRotation::createAndSweepTAddresses()); }),
              *script->sweepFailure);
    script->sweepFailure.reset();
    script->broadcastId = "cd02";
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    EXPECT_EQ(script->count("sweep"), 3) << "each pass tries again";
    EXPECT_EQ(ZcashAutoshieldList::autoshieldTx(), QStringList{QStringLiteral("cd02")});

    script->balanceFailure = QStringLiteral("no balance");
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("getTBalance: no balance"), std::string::npos);
    EXPECT_EQ(script->count("history 101"), 1) << "no refresh after a failed balance read";
}

TEST_F(RotationJob, WithoutAProverTheSweepSaysSoOnceAndStandsAside) {
    open(1);
    script->balance[101] = 50000;
    script->sweepFailure = QStringLiteral("Shielded proof creation is not available in this build");
    testing::internal::CaptureStdout();
    for (int pass = 0; pass < 3; ++pass)
        runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(script->count("sweep"), 1);
    const std::string text = "rotation sweep failed: Shielded proof creation is not available in this build";
    const auto first = log.find(text);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(text, first + 1), std::string::npos) << "said once";
    EXPECT_EQ(script->count("history 101"), 2) << "the later passes still refresh the cache";
    EXPECT_TRUE(ZcashProver::unavailable());
}

TEST_F(RotationJob, UnsyncedWalletsWaitAndOneWalletsFailureSparesTheOthers) {
    open(1, false);
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("rotation sweep waiting for wallet sync (account 1)"),
        std::string::npos);
    EXPECT_TRUE(script->calls.empty()) << "nothing is asked of the engine";

    // The shared context's account belongs to no open wallet: it waits as well.
    script->current = 7;
    wallets.front()->syncStatus.set(std::make_shared<SyncedSyncStatus>());
    ZcashWallet::walletsByAccountId().clear();
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("rotation sweep waiting for wallet sync (account 7)"),
        std::string::npos);

    ZcashWallet::walletsByAccountId()[1] = wallets.front();
    open(2);
    script->balance[101] = 50000;
    script->balance[102] = 50000;
    script->findFails = {1};
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("createAndSweepTAddresses for 1 error: engine gone"), std::string::npos);
    EXPECT_EQ(script->count("sweep 102"), 1) << "the second wallet is swept all the same";
    EXPECT_EQ(script->count("sweep 101"), 0);

    // With one wallet its failure ends the pass and reaches the job; an account without a companion
    // bails out.
    ZcashWallet::walletsByAccountId().erase(2);
    script->current = 1;
    EXPECT_EQ(errorOf([] { runTask(ZcashTaddressRotation::createAndSweepTAddresses()); }),
              QStringLiteral("engine gone"));
    script->findFails.clear();
    script->rotationOf.erase(1);
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::createAndSweepTAddresses());
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("rotation account is null, bailing out"), std::string::npos);
}

TEST_F(RotationJob, ThePoolIsScannedOnceThenAgainOnlyForANewGapAndTopsUpToFiveUnused) {
    script->counts[101] = slotList({{0, 1}, {1, 0}, {2, 0}});
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::updateCache(1));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(script->count("generate 101"), 3);
    EXPECT_NE(log.find("topped up disposable taddr pool by 3 (had 2)"), std::string::npos);
    EXPECT_EQ(script->calls,
              (std::vector<std::string>{"find 1", "generate 101", "generate 101", "generate 101",
                                        "scan 101 bound 11 wait 8", "resync 101 limit 6", "history 101"}));
    EXPECT_NE(log.find("rotation pool resync account 101 limit 6"), std::string::npos);

    // No gap: the second visit scans nothing; the look-up is cached.
    script->calls.clear();
    runTask(ZcashTaddressRotation::updateCache(1));
    EXPECT_EQ(script->calls, std::vector<std::string>{"history 101"});

    // An address after the first unused one was paid: one rescan for that first unused index.
    script->counts[101][3].txCount = 1;
    script->calls.clear();
    runTask(ZcashTaddressRotation::updateCache(1));
    EXPECT_EQ(script->count("scan 101"), 1);
    EXPECT_EQ(script->count("resync 101"), 1);
    script->calls.clear();
    runTask(ZcashTaddressRotation::updateCache(1));
    EXPECT_EQ(script->count("scan 101"), 0) << "the same key is tried once per process";

    // A main account without a companion: nothing but the note.
    testing::internal::CaptureStdout();
    runTask(ZcashTaddressRotation::updateCache(9));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("rotationAccount is null"), std::string::npos);
    EXPECT_TRUE(ZcashTaddressRotation::rotationTxsForMainAccount(9).empty());
}

TEST_F(RotationJob, APaidDisposableAddressIsHiddenAndTheNextUnusedOneIsShown) {
    auto wallet = open(1);
    ZcashWalletAddresses& book = wallet->zcashAddresses();
    runTask(book.setAddressType(ZcashAddressType::transparentRotated));
    runTask(book.refreshRotationAddresses());
    EXPECT_EQ(book.address(), QStringLiteral("tmSlot0"));
    EXPECT_EQ(book.addressForExchange(), QStringLiteral("tmSlot0"));
    EXPECT_EQ(book.getAddressInfos().size(), 5);
    EXPECT_EQ(book.getAddressInfos().front()->mapKey, 1);

    script->counts[101][0].txCount = 1;
    runTask(ZcashTaddressRotation::updateCache(1));
    EXPECT_EQ(book.address(), QStringLiteral("tmSlot1"));
    EXPECT_TRUE(book.hiddenAddresses.contains(QStringLiteral("tmSlot0")));
    EXPECT_FALSE(book.hiddenAddresses.contains(QStringLiteral("tmSlot1")));
    EXPECT_EQ(book.getAddressInfos().size(), 6) << "topped up to five unused";
}

} // namespace
} // namespace qv::zcashwallet
