#include "sdk_dapp.h"

#include "child_process.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QStandardPaths>

namespace qvwc::test {

SdkDapp::SdkDapp(const QString& script) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        ADD_FAILURE() << "node is not installed (scripts/install-deps --test)";
        return;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setProcessEnvironment(qv::test::childEnvironment(m_home.path()));
    m_process.start(node, {QStringLiteral(QV_WALLETCONNECT_ORACLE_DIR "/") + script});
    if (!m_process.waitForStarted(30000))
        ADD_FAILURE() << "the dapp script did not start: " << m_process.errorString().toStdString();
}

SdkDapp::~SdkDapp() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(10000);
}

QJsonObject SdkDapp::ask(const QJsonObject& request) {
    if (m_process.state() != QProcess::Running) {
        ADD_FAILURE() << "the dapp script is not running";
        return {};
    }
    m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!qv::test::waitUntil(
            [this] { return m_process.canReadLine() || m_process.state() != QProcess::Running; }, 60000) ||
        !m_process.canReadLine()) {
        ADD_FAILURE() << "the dapp script gave no answer: " << m_process.readAllStandardError().toStdString();
        return {};
    }
    const QJsonObject answer = QJsonDocument::fromJson(m_process.readLine()).object();
    if (!answer.value(QStringLiteral("ok")).toBool())
        ADD_FAILURE() << "the dapp script failed: "
                      << answer.value(QStringLiteral("error")).toString().toStdString();
    return answer;
}

} // namespace qvwc::test
