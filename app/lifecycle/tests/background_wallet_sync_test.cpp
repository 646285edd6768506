#include "lifecycle/background_wallet_sync.h"

#include "app_core/tor_utils.h"
#include "core/money.h"
#include "core/transaction_info.h"
#include "core/wallet_info.h"
#include "settings/preferences_key.h"

#include "run_task.h"
#include "wallet_engine_double.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <QTimeZone>

#include <atomic>
#include <map>
#include <set>
#include <stdexcept>

namespace qv {
namespace {

using test::runTask;
using namespace std::chrono_literals;

SyncStatusPtr notConnected() {
    return std::make_shared<NotConnectedSyncStatus>();
}
SyncStatusPtr connecting() {
    return std::make_shared<ConnectingSyncStatus>();
}
SyncStatusPtr connected() {
    return std::make_shared<ConnectedSyncStatus>();
}
SyncStatusPtr synced() {
    return std::make_shared<SyncedSyncStatus>();
}
SyncStatusPtr syncing(double fraction) {
    return std::make_shared<SyncingSyncStatus>(100, fraction);
}

// A wallet that follows a status script, one entry a poll (the last one stays), and records what the
// run asks of it.
class SpyWallet : public test::DoubleWallet {
public:
    SpyWallet(const QString& name, WalletType type)
        : DoubleWallet(nullptr, infoFor(name, type), type, {}, QStringLiteral("pw-") + name) {}

    static std::shared_ptr<WalletInfo> infoFor(const QString& name, WalletType type) {
        auto info = std::make_shared<WalletInfo>();
        info->name = name;
        info->type = type;
        info->id = WalletBase::idFor(name, type);
        return info;
    }

    std::vector<SyncStatusPtr> script{synced()};
    int polls = 0;
    int connects = 0;
    int backgroundStarts = 0;
    QStringList backgroundStops;
    int failingStops = 0;
    bool failConnect = false;
    bool failClose = false;

    void nextPoll() {
        const auto at = std::min<std::size_t>(static_cast<std::size_t>(polls), script.size() - 1);
        ++polls;
        syncStatus.set(script[at]);
    }
    void addIncoming(const QString& id, const QDateTime& date, qint64 baseUnits) {
        auto tx = std::make_shared<TransactionInfo>();
        tx->setId(id);
        tx->setDate(date);
        tx->setDirection(TransactionDirection::incoming);
        tx->setIsPending(false);
        tx->setAmount(Money(BigInt(baseUnits), currency()));
        transactionHistory().addOne(tx);
    }

    QCoro::Task<void> connectToNode(std::shared_ptr<Node>) override {
        ++connects;
        if (failConnect)
            throw std::runtime_error("node refused");
        co_return;
    }
    QCoro::Task<void> startBackgroundSync() override {
        ++backgroundStarts;
        co_return;
    }
    QCoro::Task<void> stopBackgroundSync(QString password) override {
        backgroundStops << password;
        if (failingStops > 0) {
            --failingStops;
            throw std::runtime_error("still busy");
        }
        co_return;
    }
    QCoro::Task<void> close(bool shouldCleanup) override {
        closedClean = shouldCleanup;
        if (failClose)
            throw std::runtime_error("close failed");
        co_return;
    }
    std::optional<bool> closedClean;
};

class BackgroundWalletSyncTest : public ::testing::Test {
protected:
    std::shared_ptr<qvprefs::Preferences> preferences = qvprefs::Preferences::inMemory();
    std::vector<WalletListItem> list;
    std::map<QString, std::shared_ptr<SpyWallet>> spies;
    std::set<QString> failOpen;
    QStringList opened;
    QStringList lines;
    QList<std::pair<QString, QString>> shown;
    int permissionAsks = 0;
    bool serviceThere = true;
    bool torOn = false;
    bool torFails = false;
    std::shared_ptr<SpyWallet> current;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> onPoll;

    std::shared_ptr<SpyWallet> add(const QString& name, WalletType type = WalletType::bitcoin,
                                   bool hardware = false) {
        WalletListItem item;
        item.name = name;
        item.type = type;
        item.isHardware = hardware;
        list.push_back(item);
        auto spy = std::make_shared<SpyWallet>(name, type);
        spies[name] = spy;
        return spy;
    }

    QCoro::Task<std::shared_ptr<WalletBase>> openSpy(QString name) {
        opened << name;
        if (failOpen.contains(name))
            throw std::runtime_error("damaged wallet file");
        current = spies.at(name);
        // A copy: co_return of a member moves it.
        std::shared_ptr<WalletBase> wallet = current;
        co_return wallet;
    }
    static QCoro::Task<QString> passwordOf(QString name) { co_return QString::fromLatin1("pw-") + name; }
    QCoro::Task<> startTor() {
        if (torFails)
            throw TorStartTimeout(QString::fromLatin1("Tor did not start in time"));
        co_return;
    }
    QCoro::Task<bool> askPermission() {
        ++permissionAsks;
        co_return true;
    }
    QCoro::Task<bool> notify(QString title, QString body) {
        if (!serviceThere)
            co_return false;
        shown.append({title, body});
        co_return true;
    }
    // The fake clock: every wait moves it on and is one poll of the open wallet.
    QCoro::Task<> waitFor(std::chrono::milliseconds step) {
        clock = clock.addMSecs(step.count());
        if (current)
            current->nextPoll();
        if (onPoll)
            onPoll();
        co_return;
    }

    BackgroundSyncServices services() {
        BackgroundSyncServices s;
        s.wallets = [this] { return list; };
        s.open = [this](WalletType, QString name) { return openSpy(name); };
        s.currentNode = [](const WalletBase&) { return std::make_shared<Node>(); };
        s.walletPassword = [](QString name) { return passwordOf(name); };
        s.preferences = preferences;
        s.builtinTor = [this] { return torOn; };
        s.startTor = [this] { return startTor(); };
        s.requestPermission = [this] { return askPermission(); };
        s.showNotification = [this](QString title, QString body) { return notify(title, body); };
        s.wait = [this](std::chrono::milliseconds step) { return waitFor(step); };
        s.now = [this] { return clock; };
        s.log = [this](const QString& text) { lines << text; };
        return s;
    }

    void run() {
        BackgroundSync sync(services());
        runTask(sync.sync(stop));
    }
};

TEST_F(BackgroundWalletSyncTest, HardwareHavenAndDecredWalletsAreNeverOpened) {
    add(QStringLiteral("Ledger"), WalletType::bitcoin, true);
    add(QStringLiteral("Haven"), WalletType::haven);
    add(QStringLiteral("Savings"));
    add(QStringLiteral("Decred"), WalletType::decred);
    add(QStringLiteral("Spending"), WalletType::litecoin);
    run();
    EXPECT_EQ(opened, QStringList({QStringLiteral("Savings"), QStringLiteral("Spending")}));
    // Positions count in the kept list.
    EXPECT_TRUE(lines.contains(QStringLiteral("WALLET 0 SYNCED")));
    EXPECT_TRUE(lines.contains(QStringLiteral("WALLET 1 SYNCED")));
    for (const auto& name : opened)
        EXPECT_EQ(spies[name]->closedClean, std::optional<bool>(true)) << name.toStdString();
    EXPECT_FALSE(spies[QStringLiteral("Ledger")]->closedClean.has_value());
}

TEST_F(BackgroundWalletSyncTest, PollsUntilSyncedStuckOrTooLong) {
    struct Case {
        const char* name;
        std::vector<SyncStatusPtr> script;
        int polls;
        const char* lastLine;
        // Stops that fail, and how many stops the run asks for.
        int failingStops = 0;
        int stops = 1;
    };
    const Case cases[] = {
        {"synced from the start", {synced()}, 6, "WALLET 0 SYNCED"},
        {"progress above 0.999 counts as synced", {syncing(0.9995)}, 6, "WALLET 0 SYNCED"},
        {"a break in the synced polls starts the count again",
         {synced(), synced(), synced(), syncing(0.5), synced()},
         10,
         "WALLET 0 SYNCED"},
        {"a failed stop after the synced polls is asked again before closing",
         {synced()},
         6,
         "error stopping sync: still busy",
         1,
         2},
        {"connected without syncing", {connected()}, 31, "Savings STUCK SYNCING"},
        {"connecting forever is bounded at ten minutes", {connecting()}, 600, "Savings STUCK SYNCING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        lines.clear();
        auto spy = add(QStringLiteral("Savings"));
        spy->script = c.script;
        spy->failingStops = c.failingStops;
        run();
        EXPECT_EQ(spy->polls, c.polls);
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.lastLine)));
        // Switched out of background mode with its password before it is closed, once unless that failed.
        EXPECT_EQ(spy->backgroundStops, QStringList(c.stops, QStringLiteral("pw-Savings")));
        EXPECT_EQ(spy->closedClean, std::optional<bool>(true));
    }
}

TEST_F(BackgroundWalletSyncTest, ANotConnectedWalletIsReconnectedAtEachSuchPoll) {
    auto spy = add(QStringLiteral("Savings"));
    spy->script = {notConnected(), std::make_shared<LostConnectionSyncStatus>(), connecting(),
                   std::make_shared<FailedSyncStatus>(), synced()};
    run();
    EXPECT_EQ(spy->connects, 3);
    EXPECT_EQ(spy->backgroundStarts, 3);
    EXPECT_EQ(spy->polls, 4 + 6);
    EXPECT_EQ(lines.count(QStringLiteral("Savings NOT CONNECTED")), 3);
}

TEST_F(BackgroundWalletSyncTest, AWalletThatFailsDoesNotEndTheRunForTheNext) {
    add(QStringLiteral("Damaged"));
    failOpen.insert(QStringLiteral("Damaged"));
    auto refused = add(QStringLiteral("Refused"));
    refused->script = {notConnected()};
    refused->failConnect = true;
    auto stubborn = add(QStringLiteral("Stubborn"));
    stubborn->failClose = true;
    // Opening it gave another wallet (as a recovery pass would).
    add(QStringLiteral("Substituted"));
    auto standIn = std::make_shared<SpyWallet>(QStringLiteral("Other"), WalletType::bitcoin);
    spies[QStringLiteral("Substituted")] = standIn;
    auto last = add(QStringLiteral("Last"));
    run();
    EXPECT_EQ(opened,
              QStringList({QStringLiteral("Damaged"), QStringLiteral("Refused"), QStringLiteral("Stubborn"),
                           QStringLiteral("Substituted"), QStringLiteral("Last")}));
    // The one that failed to connect was opened, so it is still closed.
    EXPECT_EQ(refused->closedClean, std::optional<bool>(true));
    // The stand-in is closed without a poll.
    EXPECT_EQ(standIn->polls, 0);
    EXPECT_EQ(standIn->closedClean, std::optional<bool>(true));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Substituted: opening failed: another wallet was opened in its place")));
    EXPECT_TRUE(lines.contains(QStringLiteral("WALLET 4 SYNCED")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Damaged: opening failed: damaged wallet file")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Refused: syncing failed: node refused")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Stubborn: closing failed: close failed")));
    EXPECT_EQ(lines.last(), QStringLiteral("Background sync completed"));
}

TEST_F(BackgroundWalletSyncTest, NewPaymentsAreAnnouncedOnceAndMoveTheTrigger) {
    const QDateTime trigger = clock.addSecs(-3600);
    const QString key = PreferencesKey::backgroundSyncLastTrigger(QStringLiteral("Savings"));
    struct Case {
        const char* name;
        std::optional<bool> notifications;
        bool service;
        int shown;
        bool refusedLine;
    };
    const Case cases[] = {
        {"notifications on", true, true, 1, false},
        {"notifications off", false, true, 0, false},
        {"notifications never set", std::nullopt, true, 0, false},
        {"no notification service", true, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.clear();
        lines.clear();
        shown.clear();
        permissionAsks = 0;
        preferences->clear();
        serviceThere = c.service;
        if (c.notifications)
            preferences->setBool(QStringLiteral("background_sync_notifications_enabled"), *c.notifications);
        preferences->setString(key, trigger.toString(Qt::ISODateWithMs));
        auto spy = add(QStringLiteral("Savings"));
        spy->addIncoming(QStringLiteral("later"), trigger.addSecs(40), 125000000);
        spy->addIncoming(QStringLiteral("old"), trigger.addSecs(-60), 1);
        spy->addIncoming(QStringLiteral("first"), trigger.addSecs(10), 50000000);
        run();
        // The later payment falls inside the minute after the first one, so only the first is announced.
        EXPECT_EQ(preferences->getString(key), trigger.addSecs(70).toString(Qt::ISODateWithMs));
        ASSERT_EQ(shown.size(), c.shown);
        if (c.shown) {
            EXPECT_EQ(shown.first(),
                      std::make_pair(QStringLiteral("Received Bitcoin in Savings"), QStringLiteral("0.5")));
        }
        EXPECT_EQ(permissionAsks, c.notifications.value_or(false) ? 1 : 0);
        EXPECT_EQ(lines.contains(QStringLiteral("Notification permissions not granted")), c.refusedLine);
        EXPECT_EQ(lines.filter(QStringLiteral(" is before ")).size(), 2);
    }
}

TEST_F(BackgroundWalletSyncTest, AnAbsentTriggerCountsAsNow) {
    preferences->setBool(QStringLiteral("background_sync_notifications_enabled"), true);
    auto spy = add(QStringLiteral("Savings"));
    spy->addIncoming(QStringLiteral("before"), clock.addSecs(-5), 1);
    // After the polls' six seconds, so after "now" as the run reads it.
    spy->addIncoming(QStringLiteral("after"), clock.addSecs(60), 200000000);
    run();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().second, QStringLiteral("2"));
}

TEST_F(BackgroundWalletSyncTest, AStopRequestLeavesNoWalletOpenAndOpensNoOther) {
    auto first = add(QStringLiteral("First"));
    first->script = {connecting()};
    add(QStringLiteral("Second"));
    onPoll = [this] {
        if (current && current->polls == 3)
            stop->store(true);
    };
    run();
    EXPECT_EQ(opened, QStringList({QStringLiteral("First")}));
    EXPECT_EQ(first->polls, 3);
    EXPECT_EQ(first->backgroundStops, QStringList({QStringLiteral("pw-First")}));
    EXPECT_EQ(first->closedClean, std::optional<bool>(true));
}

TEST_F(BackgroundWalletSyncTest, TorThatDoesNotStartSyncsNothing) {
    add(QStringLiteral("Savings"));
    torOn = true;
    torFails = true;
    run();
    EXPECT_TRUE(opened.isEmpty());
    torFails = false;
    run();
    EXPECT_EQ(opened, QStringList({QStringLiteral("Savings")}));
    EXPECT_EQ(lines.first(), QStringLiteral("Starting Tor"));
}

} // namespace
} // namespace qv
