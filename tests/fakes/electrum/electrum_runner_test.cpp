// The Electrum fake's program as a wallet's client meets it: fee estimates answered as a server whose node
// has them, and none (the -1 of every target) in the mode that has none or once told to have none.
#include "wallets/bitcoin/electrum/electrum_client.h"
#include "wallets/bitcoin/engine/fee_rates.h"

#include "run_task.h"

#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class RunnerProcess {
public:
    explicit RunnerProcess(const QStringList& mode) {
        m_process.setProgram(QStringLiteral(QV_FAKE_ELECTRUM_RUNNER));
        m_process.setArguments(QStringList{QStringLiteral("0")} + mode);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        const QString first = QString::fromUtf8(m_process.readLine()).trimmed();
        if (first.startsWith(QStringLiteral("listening on 127.0.0.1:")))
            m_port = first.section(QLatin1Char(':'), 1).toUShort();
    }
    ~RunnerProcess() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    quint16 port() const { return m_port; }
    // A command on its standard input; the line it answers.
    QString say(const QString& command) {
        m_process.write((command + QLatin1Char('\n')).toUtf8());
        while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

TEST(ElectrumRunnerTest, AnswersFeeEstimatesAsAServerWhoseNodeHasThem) {
    struct Case {
        QStringList mode;
        QList<int> rates; // as the client reads them: 10, 5 and 1 blocks
        bool usable;
    };
    const Case cases[] = {
        {{}, {5, 12, 20}, true},
        {{QStringLiteral("no-fee-estimates")}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const std::string what = c.mode.isEmpty() ? "default" : c.mode.first().toStdString();
        RunnerProcess runner(c.mode);
        ASSERT_NE(runner.port(), 0) << what;
        ElectrumClient client;
        runTask(client.connectToUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(runner.port())), false));
        ASSERT_TRUE(client.isConnected()) << what;
        const QList<int> rates = runTask(client.feeRates());
        EXPECT_EQ(rates, c.rates) << what;
        EXPECT_EQ(isValidFeeRates(rates), c.usable) << what;
        // Told so, the same server stops having estimates, and has them again.
        EXPECT_EQ(runner.say(QStringLiteral("estimates off")), QStringLiteral("estimates off"));
        EXPECT_EQ(runTask(client.feeRates()), (QList<int>{0, 0, 0})) << what;
        EXPECT_EQ(runner.say(QStringLiteral("estimates on")), QStringLiteral("estimates on"));
        EXPECT_EQ(runTask(client.feeRates()), (QList<int>{5, 12, 20})) << what;
        client.close();
    }
}

} // namespace
} // namespace qv::test
