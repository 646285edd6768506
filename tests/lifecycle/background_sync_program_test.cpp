// The real program's windowless start (`--background-sync`) as the host's scheduler starts it, over an
// installation with real Bitcoin wallets on a litecoind chain through the Electrum fake on loopback. The
// installation is made by start-up with the program's own stores (its folder, its database and boxes,
// the Secret Service of the test's private session bus for the wallet passwords) in a child process of
// this binary; the announcements reach a fake notification service on that same bus.

#include "app_core/app_reactions.h"
#include "app_core/app_store.h"
#include "app_core/start_up.h"
#include "auth/auth_registrations.h"
#include "core/app_database.h"
#include "core/qt_timer_scheduler.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core_services/service_registry.h"
#include "lifecycle/lifecycle_registrations.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_new_vm.h"
#include "secrets/key_service.h"
#include "secrets/secure_storage.h"
#include "settings/preferences_key.h"
#include "settings/settings_store.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "child_process.h"
#include "child_test.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_suite.h"
#include "loopback_node.h"
#include "run_task.h"
#include "secret_service_session.h"
#include "wait_until.h"

#include <qvcommon/encoding.h>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace qv {
namespace {

using test::runTask;

const char* const kPortVariable = "QV_BACKGROUND_PROGRAM_ELECTRUM_PORT";
const char* const kOutVariable = "QV_BACKGROUND_PROGRAM_OUT";
const QStringList kWallets{QStringLiteral("Broken"), QStringLiteral("Savings"), QStringLiteral("Spending")};

// Ends the private Secret Service while the application object still exists.
class SecretServiceEnvironment : public ::testing::Environment {
public:
    void TearDown() override { qvsecure::test::SecretServiceSession::shutdown(); }
};
[[maybe_unused]] const auto* const kSecretService =
    ::testing::AddGlobalTestEnvironment(new SecretServiceEnvironment);

class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<std::pair<QString, QString>> shown;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        shown.append({summary, body});
        return static_cast<uint>(shown.size());
    }
};

// ---- the installation, in a child process started with the program's environment ----

// The program's key store, lent for the process.
std::shared_ptr<SecureStorage> programSecureStorage() {
    return std::shared_ptr<SecureStorage>(std::shared_ptr<void>(), &secureStorageShared());
}

StartedApp startAsTheProgram() {
    AppReactionEnvironment reactions;
    setLifecycleReactions(reactions);
    reactions.replaceRouteStack = [](const QString&) {};
    if (!reactive::defaultScheduler()) {
        static QtTimerScheduler scheduler;
        reactions.scheduler = &scheduler;
    }
    appReactions().setEnvironment(std::move(reactions));
    StartUpEnvironment environment;
    environment.secureStorage = programSecureStorage();
    environment.modules = {lifecycleModule(), authModule()};
    environment.deviceLocale = [] { return std::optional<QString>(QStringLiteral("en_US")); };
    return runTask(startUp(std::move(environment)));
}

void closeStorage() {
    if (std::shared_ptr<qvbox::BoxStore> store = appBoxStore())
        store->closeAll();
    closeAppDatabase();
}

struct StorageCloser {
    ~StorageCloser() { closeStorage(); }
};

QCoro::Task<std::shared_ptr<WalletBase>> openWithStoredPassword(QString name) {
    auto reading = serviceRegistry().get<KeyService>()->getWalletPassword(name);
    const QString password = co_await std::move(reading);
    auto opening =
        serviceRegistry().get<WalletLoadingService>()->load(WalletType::bitcoin, name, true, password);
    std::shared_ptr<WalletBase> wallet = co_await std::move(opening);
    co_return wallet;
}

// Makes the three Bitcoin wallets, each closed again, with the last foreground opening ten minutes
// ago and the announcements on; writes down their addresses on the node's network and their folders.
TEST(BackgroundSyncProgram, DISABLED_MakeInstallation) {
    ASSERT_TRUE(test::hasChildFolder(kOutVariable));
    ASSERT_TRUE(QDir::isAbsolutePath(qEnvironmentVariable("QOVA_WALLET_DIR")));
    const quint16 port = quint16(qEnvironmentVariableIntValue(kPortVariable));
    ASSERT_NE(port, 0);
    registerBitcoinFamilyProxies();
    const StorageCloser closer;
    const StartedApp app = startAsTheProgram();
    ServiceRegistry& registry = serviceRegistry();
    Node node = test::loopbackNode(port, WalletType::bitcoin);
    node.save();
    registry.get<SettingsStore>()->saveCurrentNode(node, WalletType::bitcoin);

    QJsonObject told;
    const auto store = registry.get<AppStore>();
    for (const QString& name : kWallets) {
        const auto vm =
            registry.get<WalletNewVM>(NewWalletArguments{WalletType::bitcoin, std::nullopt, false});
        reactive::runInAction([&] { vm->name.set(name); });
        runTask(vm->create());
        ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        const auto wallet = store->wallet.get();
        ASSERT_NE(wallet, nullptr);
        const auto decoded =
            qvcommon::segwitAddressDecode("bc", wallet->walletAddresses().address().toStdString());
        told.insert(name, QString::fromStdString(qvcommon::segwitAddressEncode("rltc", decoded.witnessVersion,
                                                                               decoded.program)));
        told.insert(name + QStringLiteral("Dir"),
                    QDir(pathForWalletTypeDir(WalletType::bitcoin)).filePath(name));
        runTask(wallet->close(true));
        reactive::runInAction([&] { store->wallet.set(nullptr); });
    }
    const QString before = QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODateWithMs);
    for (const QString& name : kWallets)
        app.preferences->setString(PreferencesKey::backgroundSyncLastTrigger(name), before);
    app.preferences->setBool(QStringLiteral("background_sync_notifications_enabled"), true);

    QFile out(QDir(qEnvironmentVariable(kOutVariable)).filePath(QStringLiteral("wallets.json")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(told).toJson());
}

// Opens each wallet named in the variable with its stored password, as the program does, and closes it.
TEST(BackgroundSyncProgram, DISABLED_OpenEveryWallet) {
    ASSERT_TRUE(test::hasChildFolder(kOutVariable));
    ASSERT_TRUE(QDir::isAbsolutePath(qEnvironmentVariable("QOVA_WALLET_DIR")));
    registerBitcoinFamilyProxies();
    const StorageCloser closer;
    const StartedApp app = startAsTheProgram();
    for (const QString& name : kWallets) {
        std::shared_ptr<WalletBase> wallet;
        ASSERT_NO_THROW(wallet = runTask(openWithStoredPassword(name))) << name.toStdString();
        ASSERT_NE(wallet, nullptr) << name.toStdString();
        EXPECT_EQ(wallet->walletInfo()->name, name);
        runTask(wallet->close(true));
    }
}

// ---- the test, this process ----

// The program started as a child; read while this process's loop turns, so the fakes answer it.
class Program {
public:
    Program(const QProcessEnvironment& environment, const QStringList& arguments) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QV_PROGRAM), arguments);
    }
    ~Program() { stop(); }

    const QString& output() {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }
    bool waitForText(const QString& text, int timeoutMs = 120000) {
        return test::waitUntil(
                   [&] { return output().contains(text) || m_process.state() == QProcess::NotRunning; },
                   timeoutMs) &&
               output().contains(text);
    }
    // The exit code once it ended by itself within the time; -1 when killed or still running.
    int waitForExit(int timeoutMs = 180000) {
        test::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
        output();
        if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!test::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 20000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QString m_output;
};

class BackgroundSyncProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::startSuiteNode(node); }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        const qvsecure::test::SecretServiceSession& session =
            qvsecure::test::SecretServiceSession::instance();
        ASSERT_TRUE(session.missingProgram().isEmpty())
            << qPrintable(session.missingProgram()) << " is missing; scripts/install-deps installs it";
        ASSERT_TRUE(session.running()) << qPrintable(session.skipReason());
        ASSERT_TRUE(node && node->started());
        ASSERT_TRUE(root.isValid());
        for (const char* sub : {"wallet", "tmp"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
        chain = std::make_unique<test::LitecoindChainSource>(*node, electrum);
        chain->sync();
    }
    void TearDown() override {
        chain.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program-notifications"));
    }

    // The program's environment: every folder it keeps inside the test's own.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = test::childEnvironment(root.path());
        env.insert(QStringLiteral("QOVA_WALLET_DIR"), root.filePath(QStringLiteral("wallet")));
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QV_BACKGROUND_SYNC_HOLD_MS"));
        return env;
    }
    ::testing::AssertionResult runChild(const QString& test) {
        const QProcessEnvironment env = environment();
        test::ChildEnvironment variables{{kOutVariable, root.path()},
                                         {kPortVariable, QString::number(electrum.port())}};
        for (const char* name :
             {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
              "XDG_RUNTIME_DIR", "QOVA_WALLET_DIR", "TMPDIR", "QT_QPA_PLATFORM"})
            variables.emplace_back(name, env.value(QString::fromLatin1(name)));
        return test::runChildTest(test, variables);
    }
    QJsonObject makeInstallation() {
        EXPECT_TRUE(runChild(QStringLiteral("BackgroundSyncProgram.DISABLED_MakeInstallation")));
        QFile file(root.filePath(QStringLiteral("wallets.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void pay(const QString& address, double amount) {
        node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{address, amount}, QStringLiteral("fixture"));
    }
    // The desktop's notification service on the session bus the program is given.
    bool serveNotifications() {
        QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                            QStringLiteral("program-notifications"));
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    static inline test::LitecoindRegtest* node = nullptr;
    QTemporaryDir root;
    test::FakeElectrumServer electrum;
    std::unique_ptr<test::LitecoindChainSource> chain;
    FakeNotificationService notifications;
};

TEST_F(BackgroundSyncProgramTest, TheRunAnnouncesNewPaymentsAndLogsTheDamagedWallet) {
    const QJsonObject wallets = makeInstallation();
    ASSERT_FALSE(wallets.isEmpty());
    // The first wallet's files are damaged: it is logged and the others still run.
    const QDir broken(wallets.value(QStringLiteral("BrokenDir")).toString());
    ASSERT_TRUE(broken.isAbsolute() && broken.absolutePath().startsWith(root.path()));
    ASSERT_FALSE(broken.entryInfoList(QDir::Files).isEmpty());
    for (const QFileInfo& file : broken.entryInfoList(QDir::Files)) {
        QFile damaged(file.absoluteFilePath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a wallet");
    }
    pay(wallets.value(QStringLiteral("Savings")).toString(), 0.015);
    pay(wallets.value(QStringLiteral("Spending")).toString(), 0.025);
    node->mine(1);
    chain->sync();
    ASSERT_TRUE(serveNotifications());

    const QList<std::pair<QString, QString>> expected{
        {QStringLiteral("Received Bitcoin in Savings"), QStringLiteral("0.015")},
        {QStringLiteral("Received Bitcoin in Spending"), QStringLiteral("0.025")}};
    {
        Program run(environment(), {QStringLiteral("--background-sync")});
        EXPECT_EQ(run.waitForExit(), 0) << qPrintable(run.output());
        const QString& log = run.output();
        EXPECT_TRUE(log.contains(QStringLiteral("Broken: opening failed: "))) << qPrintable(log);
        EXPECT_TRUE(log.contains(QStringLiteral("Background sync completed"))) << qPrintable(log);
        ASSERT_TRUE(test::waitUntil([&] { return notifications.shown.size() >= expected.size(); }))
            << qPrintable(log);
        EXPECT_EQ(notifications.shown, expected);
    }
    // The next run finds nothing new: the triggers moved past the payments.
    Program again(environment(), {QStringLiteral("--background-sync")});
    EXPECT_EQ(again.waitForExit(), 0) << qPrintable(again.output());
    EXPECT_TRUE(again.output().contains(QStringLiteral("Background sync completed")))
        << qPrintable(again.output());
    EXPECT_TRUE(test::drainPostedEvents());
    EXPECT_EQ(notifications.shown, expected);
}

// A window started while the run syncs asks it to stop: it ends by itself at its next safe point, and
// every wallet still opens with its stored password afterwards.
TEST_F(BackgroundSyncProgramTest, AWindowedStartStopsTheRunAndEveryWalletStillOpens) {
    const QJsonObject wallets = makeInstallation();
    ASSERT_FALSE(wallets.isEmpty());
    for (const QString& name : kWallets)
        pay(wallets.value(name).toString(), 0.01);
    node->mine(1);
    chain->sync();
    ASSERT_TRUE(serveNotifications());

    Program run(environment(), {QStringLiteral("--background-sync")});
    ASSERT_TRUE(run.waitForText(QStringLiteral("WALLET 0 SYNCED"))) << qPrintable(run.output());
    {
        Program window(environment(), {});
        EXPECT_EQ(run.waitForExit(), 0) << "the run was killed instead of stopping:\n"
                                        << qPrintable(run.output());
        EXPECT_TRUE(run.output().contains(QStringLiteral("Background sync stopped on request")))
            << qPrintable(run.output());
        // Stopped between wallets: the last one was never opened.
        EXPECT_FALSE(run.output().contains(QStringLiteral("WALLET 2 SYNCED"))) << qPrintable(run.output());
        EXPECT_TRUE(window.waitForText(QStringLiteral("Start-up: zcashDatabasePassword")))
            << qPrintable(window.output());
    }
    EXPECT_TRUE(runChild(QStringLiteral("BackgroundSyncProgram.DISABLED_OpenEveryWallet")));
}

} // namespace
} // namespace qv

#include "background_sync_program_test.moc"
