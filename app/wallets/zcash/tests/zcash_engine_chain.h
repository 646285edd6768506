#pragma once
// A Zcash wallet of the application on the real engine library against the lightwalletd fake on
// 127.0.0.1: an installation in a temporary folder, wallets made through the wallet service, the faucet
// paying their addresses, and the sync loop's pauses on a hand-driven clock.

#include "wallets/zcash/zcash_taddress_rotation.h"
#include "wallets/zcash/zcash_wallet.h"
#include "wallets/zcash/zcash_wallet_addresses.h"
#include "wallets/zcash/zcash_wallet_service.h"

#include "core/app_database.h"
#include "core/node.h"
#include "core/wallet_info.h"

#include "app_directory_scope.h"
#include "run_task.h"
#include "wait_until.h"

#include <qvreactive/scheduler.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>

namespace qv::test {

// The phrase of the wallets these tests make.
inline const QString kPhrase =
    QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                   "abandon abandon abandon abandon abandon art");

// The lightwalletd fake in a process of its own (the engine's protocol buffers and the fake's cannot share
// one process), driven by its command lines.
class LightwalletdProcess {
public:
    LightwalletdProcess() {
        m_process.setProgram(QStringLiteral(QV_FAKE_LIGHTWALLETD_RUNNER));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        const QString first = readLine();
        if (!first.startsWith(QStringLiteral("listening ")))
            throw std::runtime_error("the lightwalletd fake did not start: " + first.toStdString());
        m_port = first.section(QLatin1Char(' '), 1, 1).toUShort();
    }
    ~LightwalletdProcess() {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    std::uint16_t port() const { return m_port; }
    QString command(const QString& line) {
        m_process.write((line + QLatin1Char('\n')).toUtf8());
        const QString reply = readLine();
        if (reply.startsWith(QStringLiteral("error")))
            throw std::runtime_error(line.toStdString() + ": " + reply.toStdString());
        return reply;
    }
    std::uint32_t tipHeight() {
        return command(QStringLiteral("tip")).section(QLatin1Char(' '), 1, 1).toUInt();
    }
    void mineTo(std::uint32_t height) { command(QStringLiteral("mine %1").arg(height)); }
    // Recipients "t:…", "s:…", "o:…"; the payment's id.
    QString pay(std::uint64_t value, const QStringList& to) {
        return command(QStringLiteral("pay %1 ").arg(value) + to.join(QLatin1Char(' ')))
            .section(QLatin1Char(' '), 1, 1);
    }
    int calls(const QString& method) {
        return command(QStringLiteral("calls ") + method).section(QLatin1Char(' '), 1, 1).toInt();
    }
    // Broadcasts taken, and those refused.
    std::pair<int, int> broadcasts() {
        const QString reply = command(QStringLiteral("broadcasts"));
        return {reply.section(QLatin1Char(' '), 1, 1).toInt(), reply.section(QLatin1Char(' '), 3, 3).toInt()};
    }

private:
    QString readLine() {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return QStringLiteral("error no answer");
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    QProcess m_process;
    std::uint16_t m_port = 0;
};

// Wallets without disposable addresses: the synchronisation and the balance are looked at on their own,
// with no rotation account in the database.
class NoRotationAccounts final : public zcashwallet::ZcashRotationEngine {
public:
    QCoro::Task<std::optional<std::uint32_t>> findOrCreateRotationAccount(std::uint32_t) override {
        co_return std::nullopt;
    }
    std::uint32_t currentAccount() override { return zcashwallet::ZcashWallet::sharedCoin().account; }
    QCoro::Task<std::vector<zenvik::TAddressTxCount>> addressTxCounts(std::uint32_t) override { none(); }
    QCoro::Task<void> generateNextDindex(std::uint32_t) override { none(); }
    QCoro::Task<void> scanTransparentChain(std::uint32_t, std::uint32_t, std::chrono::seconds) override {
        none();
    }
    QCoro::Task<void> resyncPool(std::uint32_t, std::uint32_t) override { none(); }
    QCoro::Task<std::vector<zcashwallet::ZenvikApiTx>> loadTxHistory(std::uint32_t) override { none(); }
    QCoro::Task<std::uint64_t> transparentBalance(std::uint32_t) override { none(); }
    QCoro::Task<std::optional<std::string>> orchardAddress(std::uint32_t) override { none(); }
    QCoro::Task<std::string> sweep(std::uint32_t, std::string) override { none(); }

private:
    [[noreturn]] static void none() {
        throw zcashwallet::AddressRotationException(QStringLiteral("no rotation account in these tests"));
    }
};

class ZcashEngineChain : public ::testing::Test {
protected:
    // Whether this process runs, or will load, the engine library of `engineDirectory`: the first library a
    // process loads serves it to the end, whichever test loaded it.
    static bool runsEngineOf(const QString& engineDirectory) {
        const auto& lib = zenvik::ZenvikLib::instance();
        const QString loaded = lib.isInitialised() ? lib.directory() : zcashwallet::ZcashWallet::engineDirectory();
        return QDir(loaded) == QDir(engineDirectory);
    }

    // The release engine, or the one that writes placeholder proofs.
    void startEngine(const QString& engineDirectory) {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(useAppDirectory(m_dir.filePath(QStringLiteral("app"))));
        ASSERT_NE(dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
        initDb();
        m_previous = reactive::setDefaultScheduler(&clock);
        // The rotation service keeps its own timers (the sweep job), moved only while waiting for a state,
        // never during a count of the loop's calls.
        zcashwallet::ZcashTaddressRotation::resetProcessState();
        zcashwallet::ZcashTaddressRotation::setScheduler(&m_jobTimers);
        zcashwallet::ZcashTaddressRotation::setEngine(std::make_unique<NoRotationAccounts>());
        zcashwallet::ZcashWallet::setEngineDirectory(engineDirectory);
        zcashwallet::ZcashWallet::setPassword(QStringLiteral("aGVsbG8td29ybGQtcGFzc3dvcmQtMzItYnl0"));
        zcashwallet::ZcashWallet::setCoolDownClock([this] { return now; });
    }
    void TearDown() override {
        for (const auto& wallet : m_wallets)
            runTask(wallet->close(false));
        m_wallets.clear();
        server.reset();
        reactive::setDefaultScheduler(m_previous);
        zcashwallet::ZcashTaddressRotation::setScheduler(nullptr);
        zcashwallet::ZcashTaddressRotation::setEngine(nullptr);
        closeAppDatabase();
        leaveAppDirectory();
    }

    std::shared_ptr<zcashwallet::ZcashWallet> create(const QString& name, const QString& phrase) {
        auto c = std::make_shared<zcashwallet::ZcashNewWalletCredentials>();
        c->name = name;
        c->password = QStringLiteral("pw");
        c->walletInfo =
            WalletInfo::external(WalletBase::idFor(name, WalletType::zcash), name, WalletType::zcash, false,
                                 0, QDateTime::currentDateTime(), QString(), QString(), false);
        c->mnemonic = phrase;
        c->zcashNetwork = 2;
        auto wallet =
            std::dynamic_pointer_cast<zcashwallet::ZcashWallet>(runTask(service.create(c, std::nullopt)));
        if (wallet)
            m_wallets.push_back(wallet);
        return wallet;
    }

    std::shared_ptr<Node> node(bool withScheme = false) const {
        Node::Params params;
        const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(server->port());
        params.uri = withScheme ? QStringLiteral("http://") + hostPort : hostPort;
        params.type = WalletType::zcash;
        params.useSSL = false;
        return std::make_shared<Node>(params);
    }

    // The faucet pays each of the wallet's transparent, Sapling and Orchard addresses `value` zatoshis, in
    // a block of its own.
    QString payEveryPool(zcashwallet::ZcashWallet& wallet, std::uint64_t value, bool transparent = true,
                         bool sapling = true, bool orchard = true) {
        auto& book = wallet.zcashAddresses();
        QStringList to;
        if (transparent)
            to << QStringLiteral("t:") + book.transparentAddress.get();
        if (sapling)
            to << QStringLiteral("s:") + book.saplingAddress.get();
        if (orchard)
            to << QStringLiteral("o:") + book.orchardAddress.get();
        return server->pay(value, to);
    }

    static bool synced(const zcashwallet::ZcashWallet& wallet) {
        return isSyncStatus<SyncedSyncStatus>(wallet.syncStatus.get());
    }
    // Synced to the fake's tip.
    bool syncedToTip(const zcashwallet::ZcashWallet& wallet) {
        return synced(wallet) && wallet.lastSyncedHeight == server->tipHeight();
    }
    // Lets the loops turn, a pause at a time whenever no run is under way, until `done` holds.
    bool turnsUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
        return waitUntil(
            [&] {
                if (done())
                    return true;
                bool running = false;
                for (const auto& wallet : m_wallets)
                    running = running || wallet->syncRunning;
                if (!running && clock.pendingCount() >= 1)
                    clock.advance(std::chrono::milliseconds(5000));
                m_jobTimers.advance(std::chrono::milliseconds(5000));
                return done();
            },
            timeoutMs);
    }
    // One pause of every loop: the turns it lets through have ended once every loop waits again.
    void turn(std::size_t loops = 1, std::chrono::milliseconds pause = std::chrono::milliseconds(5000)) {
        ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= loops; }));
        clock.advance(pause);
        ASSERT_TRUE(waitUntil([&] { return clock.pendingCount() >= loops; }));
        ASSERT_TRUE(drainPostedEvents());
    }
    // Until the background work that earlier steps started (balance and history refreshes) has ended: the
    // engine lock is free and the server sees no further call over a few rounds of the event loop.
    bool settle() {
        int quiet = 0;
        for (int round = 0; round < 200 && quiet < 3; ++round) {
            const int before = server->calls(QStringLiteral("GetLatestBlock")) +
                               server->calls(QStringLiteral("GetBlockRange"));
            if (!drainPostedEvents() || !passTimersOf(100))
                return false;
            const int after = server->calls(QStringLiteral("GetLatestBlock")) +
                              server->calls(QStringLiteral("GetBlockRange"));
            const bool locked = zcashwallet::ZcashWallet::engineLock().isLocked();
            quiet = after == before && !locked ? quiet + 1 : 0;
            // A rotation scan holds the engine lock until its stream ends or its time is up.
            if (locked && after == before && m_settleMovesJobTimers)
                m_jobTimers.advance(std::chrono::milliseconds(60000));
        }
        return quiet >= 3;
    }
    std::uint64_t zatoshis(const std::optional<std::shared_ptr<Balance>>& b, bool additional = false) const {
        if (!b || !*b)
            return ~0ull;
        const Money& m = additional ? (*b)->additional() : (*b)->available();
        return m.amount().convert_to<std::uint64_t>();
    }

    QTemporaryDir m_dir;
    // Whether settle() may move the job timers past a rotation scan's time-out. Moving them also releases
    // the sweep job's next pass, which takes the engine lock again: a test that runs the passes itself
    // turns it off, so that a slow machine cannot keep the engine busy for every round of settle().
    bool m_settleMovesJobTimers = true;
    reactive::ManualScheduler clock;
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    std::unique_ptr<LightwalletdProcess> server = std::make_unique<LightwalletdProcess>();
    zcashwallet::ZcashWalletService service;

private:
    reactive::Scheduler* m_previous = nullptr;
    reactive::ManualScheduler m_jobTimers;
    std::vector<std::shared_ptr<zcashwallet::ZcashWallet>> m_wallets;
};

} // namespace qv::test
