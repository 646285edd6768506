#pragma once
// The fake Tron node (tron_node.js under node, with npm tronweb installed by `npm ci` in tests/) on a
// 127.0.0.1 port it picks itself. Its control requests are made synchronously for the tests' own set-up
// and checks.

#include "child_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

namespace qv::test {

class TronFakeNode {
public:
    TronFakeNode() {
        if (!m_home.isValid())
            throw std::runtime_error("no temporary folder for the Tron node");
        const QString script = QStringLiteral(QV_TESTS_DIR "/fakes/tron_node/tron_node.js");
        if (!QFile::exists(QStringLiteral(QV_TESTS_DIR "/node_modules/tronweb/package.json")))
            throw std::runtime_error("tronweb is not installed: run npm ci in tests/");
        m_process.setProcessEnvironment(childEnvironment(m_home.path()));
        m_process.start(QStringLiteral("node"), {script});
        if (!m_process.waitForStarted(30000))
            throw std::runtime_error("node did not start");
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000 && m_process.state() == QProcess::Running && !output.contains('\n')) {
            m_process.waitForReadyRead(100);
            output += m_process.readAllStandardOutput();
        }
        if (!output.startsWith("PORT "))
            throw std::runtime_error(earlyExitReport(QStringLiteral("tron node"), m_process,
                                                     output + m_process.readAllStandardError())
                                         .toStdString());
        m_port = output.mid(5, output.indexOf('\n') - 5).trimmed().toInt();
    }
    ~TronFakeNode() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    TronFakeNode(const TronFakeNode&) = delete;
    TronFakeNode& operator=(const TronFakeNode&) = delete;

    int port() const { return m_port; }
    // The node's address as a node record holds it.
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Replaces the ledger: "accounts", "tokens", "chainParameters", "block", "advanceBlocks" (see
    // tron_node.js).
    void setLedger(const QJsonObject& ledger) { control("control/ledger", ledger); }
    // "emptyAccount", "nodeError" (text), "delayMs", "malformed" (a body), "hostileCall" (an address), "hold"
    // (requests wait unanswered until switches without it are set), "pool" (accepted transfers are never
    // mined), "revertOnChain" (accepted token transfers are mined as failed).
    void setSwitches(const QJsonObject& switches) { control("control/switches", switches); }
    // The chain's latest block, the transfers kept.
    void setBlock(qint64 number, qint64 timestampMs) {
        control("control/block", QJsonObject{{QStringLiteral("number"), double(number)},
                                             {QStringLiteral("timestamp"), double(timestampMs)}});
    }
    // {"ledger", "transfers", "refusals", "held"}; the ledger's "requests" lists what the wallet asked.
    QJsonObject state() { return control("control/state", std::nullopt); }

private:
    QJsonObject control(const char* path, std::optional<QJsonObject> body) {
        QNetworkRequest request(
            QUrl(QStringLiteral("http://%1/%2").arg(hostPort(), QString::fromLatin1(path))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply =
            body ? m_network.post(request, QJsonDocument(*body).toJson(QJsonDocument::Compact))
                 : m_network.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        const bool finished = reply->isFinished();
        const QByteArray answer = reply->readAll();
        const auto error = reply->error();
        reply->deleteLater();
        if (!finished || error != QNetworkReply::NoError)
            throw std::runtime_error("no answer from the Tron node");
        return QJsonDocument::fromJson(answer).object();
    }

    QTemporaryDir m_home;
    QProcess m_process;
    QNetworkAccessManager m_network;
    int m_port = 0;
};

} // namespace qv::test
