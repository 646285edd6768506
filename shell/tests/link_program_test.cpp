// The built program started twice, as the desktop does for a qovawallet:// link while the wallet runs:
// the second start hands the link to the running one and ends; the running one's App takes it.
#include "child_process.h"
#include "secret_service_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qv::shell {
namespace {

class SecretServiceEnvironment : public ::testing::Environment {
public:
    void TearDown() override { qvsecure::test::SecretServiceSession::shutdown(); }
};
[[maybe_unused]] const auto* const kSecretService =
    ::testing::AddGlobalTestEnvironment(new SecretServiceEnvironment);

class ProgramStart {
public:
    ProgramStart(const QProcessEnvironment& environment, const QStringList& arguments) {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(QV_PROGRAM), arguments);
    }
    ~ProgramStart() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (true) {
            m_output += QString::fromUtf8(m_process.readAll());
            if (done())
                return true;
            if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
    }
    bool waitForText(const QString& text) {
        return waitFor([&] { return m_output.contains(text); });
    }
    // The exit code of a run that ended by itself, or nothing.
    std::optional<int> exitCode(int timeoutMs = 30000) {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        m_output += QString::fromUtf8(m_process.readAll());
        return m_process.exitCode();
    }
    const QString& output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};

TEST(LinkProgramTest, ALinkGivenToASecondStartReachesTheRunningOne) {
    const qvsecure::test::SecretServiceSession& session = qvsecure::test::SecretServiceSession::instance();
    ASSERT_TRUE(session.missingProgram().isEmpty())
        << qPrintable(session.missingProgram()) << " is missing; scripts/install-deps installs it";
    ASSERT_TRUE(session.running()) << qPrintable(session.skipReason());
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("wallet")));
    QProcessEnvironment env = test::childEnvironment(root.path());
    env.insert(QStringLiteral("QOVA_WALLET_DIR"), root.filePath(QStringLiteral("wallet")));
    env.insert(QStringLiteral("TMPDIR"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    ProgramStart first(env, {});
    // The window's App is up once its start-up has registered the services.
    ASSERT_TRUE(first.waitForText(QStringLiteral("Start-up: zcashDatabasePassword")))
        << qPrintable(first.output());
    const QFileInfo socket(root.filePath(QStringLiteral("wallet/incoming_links.socket")));
    ASSERT_TRUE(socket.exists());
    EXPECT_FALSE(socket.permissions() &
                 (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    const struct {
        QString link;
        QString logged; // by the running one's App
    } links[] = {
        {QStringLiteral("qovawallet://trezor_connect?id=42&response=%7B%7D"),
         QStringLiteral("Dropped a Trezor Connect callback for no waiting request (id 42)")},
        {QStringLiteral("qovawallet://elsewhere?id=42"),
         QStringLiteral(
             "Dropped an incoming link that is not a Trezor Connect callback: qovawallet://elsewhere")},
    };
    for (const auto& c : links) {
        SCOPED_TRACE(qPrintable(c.link));
        ProgramStart second(env, {c.link});
        EXPECT_EQ(second.exitCode(), std::optional<int>(0)) << qPrintable(second.output());
        // The second start handed over and ended before starting an App of its own.
        EXPECT_FALSE(second.output().contains(QStringLiteral("Start-up:"))) << qPrintable(second.output());
        EXPECT_TRUE(first.waitForText(c.logged)) << qPrintable(first.output());
    }
}

} // namespace
} // namespace qv::shell
