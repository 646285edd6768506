#pragma once
// The Solana node of the tests: tests/fakes/solana_svm/server.js (litesvm under node, installed by `npm ci`
// in tests/) on a free 127.0.0.1 port it reports on stdout. Its RPC, the node's read and send methods and
// the "svm_..." steering calls, is reachable synchronously for the tests' own set-up and checks.

#include "child_process.h"
#include "json_rpc_post.h"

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
#include <string>

namespace qv::test {

class SolanaSvmNode {
public:
    // The node's error answer: its code, message and data member.
    struct RpcError : std::runtime_error {
        RpcError(int code, const QString& message, QJsonValue data)
            : std::runtime_error(message.toStdString()), code(code), data(std::move(data)) {}
        int code;
        QJsonValue data;
    };

    SolanaSvmNode() {
        if (!m_home.isValid())
            throw std::runtime_error("no temporary folder for the Solana node");
        const QString server = QStringLiteral(QV_TESTS_DIR "/fakes/solana_svm/server.js");
        if (!QFile::exists(QStringLiteral(QV_TESTS_DIR "/node_modules/litesvm/package.json")))
            throw std::runtime_error("litesvm is not installed: run npm ci in tests/");
        m_process.setProcessEnvironment(childEnvironment(m_home.path()));
        m_process.setWorkingDirectory(QStringLiteral(QV_TESTS_DIR));
        m_process.start(QStringLiteral("node"), {server});
        if (!m_process.waitForStarted(30000))
            throw std::runtime_error("node did not start");
        // The port comes as the first line once the server listens.
        QByteArray line;
        while (!line.endsWith('\n') && m_process.state() == QProcess::Running) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(60000))
                break;
            line = m_process.canReadLine() ? m_process.readLine() : QByteArray();
        }
        m_port = QJsonDocument::fromJson(line).object().value(QStringLiteral("port")).toInt();
        if (m_port <= 0)
            throw std::runtime_error(earlyExitReport(QStringLiteral("the Solana node"), m_process,
                                                     line + m_process.readAllStandardError())
                                         .toStdString());
    }

    ~SolanaSvmNode() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    SolanaSvmNode(const SolanaSvmNode&) = delete;
    SolanaSvmNode& operator=(const SolanaSvmNode&) = delete;

    int port() const { return m_port; }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QUrl url() const { return QUrl(QStringLiteral("http://") + hostPort()); }

    // One call; RpcError for the node's error answer, a context/value result reduced to its value.
    QJsonValue rpc(const QString& method, const QJsonArray& params = {}) {
        const QJsonObject object = postJsonRpc(m_network, url(), ++m_id, method, params, "the Solana node");
        if (object.contains(QStringLiteral("error"))) {
            const QJsonObject error = object.value(QStringLiteral("error")).toObject();
            throw RpcError(error.value(QStringLiteral("code")).toInt(),
                           error.value(QStringLiteral("message")).toString(),
                           error.value(QStringLiteral("data")));
        }
        const QJsonValue result = object.value(QStringLiteral("result"));
        const QJsonObject wrapped = result.toObject();
        if (wrapped.contains(QStringLiteral("context")) && wrapped.contains(QStringLiteral("value")))
            return wrapped.value(QStringLiteral("value"));
        return result;
    }

    // Steering: each returns what the node reports.
    QString fund(const QString& address, qint64 lamports) {
        return rpc(QStringLiteral("svm_fund"), {address, lamports}).toString();
    }
    qint64 lamports(const QString& address) {
        return rpc(QStringLiteral("getBalance"), {address}).toInteger();
    }
    // A mint of the SPL Token program ("token") or Token-2022 ("token2022"), at `address` when given.
    QString createMint(int decimals, const QString& program = QStringLiteral("token"),
                       const QString& address = {}) {
        QJsonArray params{decimals, program};
        if (!address.isEmpty())
            params.append(address);
        return rpc(QStringLiteral("svm_createMint"), params).toString();
    }
    // Mints to the owner's associated account (made when missing); answers that account's address.
    QString mintTo(const QString& mint, const QString& owner, const QString& amount) {
        return rpc(QStringLiteral("svm_mintTo"), {mint, owner, amount})
            .toObject()
            .value(QStringLiteral("account"))
            .toString();
    }
    QJsonObject createNft(const QString& owner, const QString& name, const QString& symbol,
                          const QString& uri) {
        return rpc(QStringLiteral("svm_createNft"), {owner, name, symbol, uri}).toObject();
    }
    QString setMetadata(const QString& mint, const QString& name, const QString& symbol, const QString& uri) {
        return rpc(QStringLiteral("svm_setMetadata"), {mint, name, symbol, uri}).toString();
    }
    // The node calls received since the last look: each request object as it came.
    QJsonArray requests() { return rpc(QStringLiteral("svm_requests")).toArray(); }
    // A token account's balance in base units, as decimal text.
    QString tokenAmount(const QString& account) {
        return rpc(QStringLiteral("getTokenAccountBalance"), {account})
            .toObject()
            .value(QStringLiteral("amount"))
            .toString();
    }
    QString latestBlockhash() { return rpc(QStringLiteral("svm_latestBlockhash")).toString(); }
    QString expireBlockhash() { return rpc(QStringLiteral("svm_expireBlockhash")).toString(); }
    qint64 rentExemption(int size) { return rpc(QStringLiteral("svm_rent"), {size}).toInteger(); }
    void setLatency(int milliseconds) { rpc(QStringLiteral("svm_setLatency"), {milliseconds}); }
    void setTime(qint64 unixSeconds) { rpc(QStringLiteral("svm_setTime"), {unixSeconds}); }
    // The next `times` getTransaction calls for the signature answer null, as for one not yet seen.
    void hide(const QString& signature, int times) { rpc(QStringLiteral("svm_hide"), {signature, times}); }
    // The next `times` calls of the method fail with that code and message.
    void fail(const QString& method, int times, int code, const QString& message) {
        rpc(QStringLiteral("svm_fail"), {method, times, code, message});
    }
    // The next `times` calls of the method answer `result` as it is.
    void answerWith(const QString& method, const QJsonValue& result, int times = 1) {
        rpc(QStringLiteral("svm_override"), {method, result, times});
    }
    // A handcrafted getTransaction answer (or a list of them, oldest first), listed for `addresses` (its
    // account keys when empty); answers the last one's signature.
    QString addTransaction(const QJsonValue& answer, const QJsonArray& addresses = {}) {
        QJsonArray params{answer};
        if (!addresses.isEmpty())
            params.append(addresses);
        return rpc(QStringLiteral("svm_addTransaction"), params).toString();
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QNetworkAccessManager m_network;
    int m_port = 0;
    int m_id = 0;
};

} // namespace qv::test
