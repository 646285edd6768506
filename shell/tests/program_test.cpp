// The built program as the user (and the host's background scheduler) starts it: child processes in
// a directory of their own, offscreen, with a private Secret Service, each reached only through its
// log, its files and its exit.
#include "child_process.h"
#include "secret_service_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qv::shell {
namespace {

// Ends the private Secret Service while the application object still exists.
class SecretServiceEnvironment : public ::testing::Environment {
public:
    void TearDown() override { qvsecure::test::SecretServiceSession::shutdown(); }
};
[[maybe_unused]] const auto* const kSecretService =
    ::testing::AddGlobalTestEnvironment(new SecretServiceEnvironment);

// The steps a window's start-up logs, in the order they must run.
const QStringList kWindowSteps{"stopBackgroundSync",
                               "rootDirectory",
                               "preferences",
                               "database",
                               "interruptedWipe",
                               "tor",
                               "windowSize",
                               "boxStore",
                               "recordAdapters",
                               "walletMigration",
                               "tokenMigrations",
                               "encryptionKey",
                               "boxes",
                               "nodeMigration",
                               "boxes",
                               "languages",
                               "settingsMigration",
                               "registry",
                               "currentNodes",
                               "authReset",
                               "bootstrapOffline",
                               "bootstrapOnline",
                               "zcashDatabasePassword"};

class ProgramRun {
public:
    ProgramRun(const QProcessEnvironment& environment, const QStringList& arguments,
               const QString& program = QStringLiteral(QV_PROGRAM)) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, arguments);
    }
    ~ProgramRun() { stop(); }

    qint64 pid() const { return m_process.processId(); }
    const QString& output() const { return m_output; }

    bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            read();
            if (done())
                return true;
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
    }
    bool waitForText(const QString& text, int timeoutMs = 60000) {
        return waitFor([&] { return m_output.contains(text); }, timeoutMs);
    }
    bool waitForFirstRoute() {
        return waitFor([&] { return firstRoute().has_value(); });
    }
    // Ends by itself (true) within the time, with its exit code.
    bool waitForExit(int* exitCode, int timeoutMs = 60000) {
        const bool ended = m_process.waitForFinished(timeoutMs);
        read();
        if (ended && m_process.exitStatus() == QProcess::NormalExit)
            *exitCode = m_process.exitCode();
        else
            *exitCode = -1; // killed or still running
        return ended;
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QStringList steps() const {
        static const QRegularExpression step(QStringLiteral("Start-up: (\\w+)$"),
                                             QRegularExpression::MultilineOption);
        QStringList names;
        for (auto it = step.globalMatch(m_output); it.hasNext();)
            names << it.next().captured(1);
        return names;
    }
    // The route of the first page the window shows, as the route table logs each route it makes.
    std::optional<QString> firstRoute() const {
        static const QRegularExpression route(QStringLiteral("route_table\\.cpp\\S* \\w+: (/\\S*)$"),
                                              QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = route.match(m_output);
        return match.hasMatch() ? std::optional<QString>(match.captured(1)) : std::nullopt;
    }

private:
    void read() { m_output += QString::fromUtf8(m_process.readAll()); }

    QProcess m_process;
    QString m_output;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const qvsecure::test::SecretServiceSession& session =
            qvsecure::test::SecretServiceSession::instance();
        ASSERT_TRUE(session.missingProgram().isEmpty())
            << qPrintable(session.missingProgram()) << " is missing; scripts/install-deps installs it";
        // The application cannot start without a key store: no Secret Service is a failure here.
        ASSERT_TRUE(session.running()) << qPrintable(session.skipReason());
        ASSERT_TRUE(root.isValid());
        for (const char* sub : {"wallet", "tmp"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = test::childEnvironment(root.path());
        env.insert(QStringLiteral("QOVA_WALLET_DIR"), walletDir());
        // The background-sync marker lives in the temporary directory: one of the test's own.
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QV_BACKGROUND_SYNC_HOLD_MS"));
        return env;
    }

    QString walletDir() const { return root.filePath(QStringLiteral("wallet")); }
    QString walletFile(const QString& name) const { return QDir(walletDir()).filePath(name); }
    QString markerPath() const {
        return root.filePath(QStringLiteral("tmp/sync_daemon_background/__daemonfile"));
    }

    // What creating a wallet leaves in the preferences.
    void recordAWallet() const {
        QFile file(walletFile(QStringLiteral("preferences.json")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject values = document.value(QStringLiteral("values")).toObject();
        values.insert(QStringLiteral("current_wallet_name"), QJsonObject{{QStringLiteral("string"), "Main"}});
        values.insert(QStringLiteral("is_new_install"), QJsonObject{{QStringLiteral("bool"), false}});
        document.insert(QStringLiteral("values"), values);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(document).toJson());
    }

    QTemporaryDir root;
};

// A first start prepares storage in order in an empty directory and shows the welcome page; once a
// wallet is recorded, the next start finds the installation and asks for the PIN.
TEST_F(ProgramTest, FirstStartPreparesStorageAndSecondFindsTheInstallation) {
    {
        ProgramRun first(environment(), {});
        ASSERT_TRUE(first.waitForFirstRoute()) << qPrintable(first.output());
        EXPECT_EQ(first.steps(), kWindowSteps);
        EXPECT_EQ(first.firstRoute(), QStringLiteral("/welcome"));
    }
    for (const char* file : {"qova.db", "preferences.json", "contacts.box", "transactiondescriptions.box",
                             "orders.box", "template.box", "exchangetemplate.box", "anonpayinvoiceinfo.box",
                             "unspent.box", "payjoinsessions.box", "havenseedstore.box"})
        EXPECT_TRUE(QFile::exists(walletFile(QString::fromLatin1(file)))) << file;

    recordAWallet();
    ProgramRun second(environment(), {});
    ASSERT_TRUE(second.waitForFirstRoute()) << qPrintable(second.output());
    EXPECT_EQ(second.steps(), kWindowSteps);
    EXPECT_EQ(second.firstRoute(), QStringLiteral("/login"));
}

// A desktop logout sends SIGTERM: the window ends as if it had been closed, with exit code 0.
TEST_F(ProgramTest, TheWindowEndsCleanlyOnTheTerminationSignal) {
    ProgramRun run(environment(), {});
    ASSERT_TRUE(run.waitForFirstRoute()) << qPrintable(run.output());
    ASSERT_EQ(::kill(pid_t(run.pid()), SIGTERM), 0);
    int exitCode = -1;
    ASSERT_TRUE(run.waitForExit(&exitCode)) << qPrintable(run.output());
    EXPECT_EQ(exitCode, 0) << qPrintable(run.output());
    EXPECT_TRUE(run.output().contains(QStringLiteral("Asked to stop"))) << qPrintable(run.output());
}

// The program's own background sync over an installation without wallets: it finds the wallet list
// through the services it registered, has nothing to open and ends cleanly, unmarked.
TEST_F(ProgramTest, BackgroundSyncWithoutWalletsCompletes) {
    {
        ProgramRun first(environment(), {});
        ASSERT_TRUE(first.waitForFirstRoute()) << qPrintable(first.output());
    }
    ProgramRun background(environment(), {QStringLiteral("--background-sync")});
    int exitCode = -1;
    ASSERT_TRUE(background.waitForExit(&exitCode, 60000)) << qPrintable(background.output());
    EXPECT_EQ(exitCode, 0) << qPrintable(background.output());
    EXPECT_TRUE(background.output().contains(QStringLiteral("Background sync started")))
        << qPrintable(background.output());
    EXPECT_TRUE(background.output().contains(QStringLiteral("Background sync completed")))
        << qPrintable(background.output());
    EXPECT_FALSE(QFile::exists(markerPath()));
}

// One background sync at a time: a second one ends at once while the first is alive, and a window
// that starts asks the running one to stop, which ends by itself and removes its mark. The three are the
// program of the test build whose background sync can be held open: a window stops only a process of
// its own program.
TEST_F(ProgramTest, BackgroundSyncHonoursTheMarkerAndTheWindowStopsIt) {
    const QString program = QStringLiteral(QV_HELD_SYNC_PROGRAM);
    QProcessEnvironment held = environment();
    held.insert(QStringLiteral("QV_BACKGROUND_SYNC_HOLD_MS"), QStringLiteral("120000"));
    ProgramRun background(held, {QStringLiteral("--background-sync")}, program);
    ASSERT_TRUE(background.waitForText(QStringLiteral("nothing to sync"))) << qPrintable(background.output());
    EXPECT_TRUE(QFile::exists(markerPath()));
    QFile pidFile(markerPath() + QStringLiteral(".pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const qint64 backgroundPid = background.pid(); // none once it has ended
    EXPECT_EQ(pidFile.readAll().trimmed().toLongLong(), backgroundPid);

    int exitCode = -1;
    {
        ProgramRun another(environment(), {QStringLiteral("--background-sync")}, program);
        ASSERT_TRUE(another.waitForExit(&exitCode)) << qPrintable(another.output());
        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(another.output().contains(QStringLiteral("Background sync already in progress")))
            << qPrintable(another.output());
        EXPECT_FALSE(another.output().contains(QStringLiteral("Starting background sync")));
    }
    EXPECT_TRUE(QFile::exists(markerPath()));

    ProgramRun window(environment(), {}, program);
    ASSERT_TRUE(background.waitForExit(&exitCode, 30000)) << qPrintable(background.output());
    EXPECT_EQ(exitCode, 0) << "the background sync was killed instead of stopping";
    EXPECT_TRUE(background.output().contains(QStringLiteral("Background sync stopped on request")))
        << qPrintable(background.output());
    ASSERT_TRUE(window.waitForFirstRoute()) << qPrintable(window.output());
    EXPECT_TRUE(
        window.output().contains(QStringLiteral("Stopping background sync process %1").arg(backgroundPid)))
        << qPrintable(window.output());
    EXPECT_FALSE(QFile::exists(markerPath()));
}

} // namespace
} // namespace qv::shell
