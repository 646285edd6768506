#pragma once
// A ganache EVM node (npm, installed by `npm ci` in tests/) on a free 127.0.0.1 port: one chain id, funded
// accounts, websockets off. Its RPC is reachable synchronously for the tests' own set-up and checks.

#include "child_process.h"
#include "json_rpc_post.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <stdexcept>
#include <utility>
#include <vector>

namespace qv::test {

class GanacheNode {
public:
    struct Options {
        int chainId = 1;
        // Funded accounts: private key hex (with "0x") and balance in wei (decimal).
        std::vector<std::pair<QString, QString>> accounts;
        QString hardfork; // empty: ganache's default (with a base fee)
        bool zeroGasPrice = false;
        // Gas estimates as a geth node gives them (the least gas at which the call succeeds), for wallets
        // that sign with the node's estimate as their gas limit; ganache's own can fall short.
        bool estimateUntilEnough = false;
    };

    explicit GanacheNode(Options options) : m_options(std::move(options)) {
        if (!m_home.isValid())
            throw std::runtime_error("no temporary folder for ganache");
        const QString cli = QStringLiteral(QV_TESTS_DIR "/node_modules/ganache/dist/node/cli.js");
        if (!QFile::exists(cli))
            throw std::runtime_error("ganache is not installed: run npm ci in tests/");
        // A port that was free a moment ago; a start that loses it to another program is tried again.
        for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
            m_port = freePort();
            if (m_options.estimateUntilEnough) {
                const QString front = QStringLiteral(QV_TESTS_DIR "/support/ganache_estimating.js");
                m_process.setProcessEnvironment(childEnvironment(m_home.path()));
                m_process.setProcessChannelMode(QProcess::MergedChannels);
                m_process.start(
                    QStringLiteral("node"),
                    {front, QString::number(m_port),
                     QString::fromUtf8(QJsonDocument(providerOptions()).toJson(QJsonDocument::Compact))});
                if (!m_process.waitForStarted(30000))
                    throw std::runtime_error("node did not start");
                waitUntilAnswering();
                continue;
            }
            QStringList args{cli,
                             QStringLiteral("--server.host"),
                             QStringLiteral("127.0.0.1"),
                             QStringLiteral("--server.port"),
                             QString::number(m_port),
                             QStringLiteral("--server.ws"),
                             QStringLiteral("false"),
                             QStringLiteral("--chain.chainId"),
                             QString::number(m_options.chainId),
                             QStringLiteral("--chain.networkId"),
                             QString::number(m_options.chainId),
                             QStringLiteral("--logging.quiet"),
                             QStringLiteral("true")};
            for (const auto& [key, wei] : m_options.accounts)
                args << QStringLiteral("--wallet.accounts") << key + u',' + wei;
            if (!m_options.hardfork.isEmpty())
                args << QStringLiteral("--chain.hardfork") << m_options.hardfork;
            if (m_options.zeroGasPrice)
                args << QStringLiteral("--miner.defaultGasPrice") << QStringLiteral("0");
            m_process.setProcessEnvironment(childEnvironment(m_home.path()));
            m_process.setProcessChannelMode(QProcess::MergedChannels);
            m_process.start(QStringLiteral("node"), args);
            if (!m_process.waitForStarted(30000))
                throw std::runtime_error("node did not start");
            waitUntilAnswering();
        }
        if (!m_ready)
            throw std::runtime_error(
                earlyExitReport(QStringLiteral("ganache"), m_process, m_process.readAll()).toStdString());
    }

private:
    // ganache's options as its programmatic form takes them (the same as the command line's).
    QJsonObject providerOptions() const {
        QJsonArray accounts;
        for (const auto& [key, wei] : m_options.accounts) {
            accounts.append(QJsonObject{{QStringLiteral("secretKey"), key},
                                        {QStringLiteral("balance"), decimalToHex(wei)}});
        }
        QJsonObject chain{{QStringLiteral("chainId"), m_options.chainId},
                          {QStringLiteral("networkId"), m_options.chainId}};
        if (!m_options.hardfork.isEmpty())
            chain.insert(QStringLiteral("hardfork"), m_options.hardfork);
        QJsonObject options{{QStringLiteral("chain"), chain},
                            {QStringLiteral("wallet"), QJsonObject{{QStringLiteral("accounts"), accounts}}},
                            {QStringLiteral("logging"), QJsonObject{{QStringLiteral("quiet"), true}}}};
        if (m_options.zeroGasPrice)
            options.insert(QStringLiteral("miner"), QJsonObject{{QStringLiteral("defaultGasPrice"), 0}});
        return options;
    }

    // "0x" and the hexadecimal digits of a decimal number of any size (balances pass 2^64 wei).
    static QString decimalToHex(const QString& decimal) {
        std::vector<int> digits;
        for (const QChar c : decimal)
            digits.push_back(c.digitValue());
        QString hex;
        while (!digits.empty()) {
            std::vector<int> quotient;
            int rest = 0;
            for (const int d : digits) {
                rest = rest * 10 + d;
                if (!quotient.empty() || rest / 16 > 0)
                    quotient.push_back(rest / 16);
                rest %= 16;
            }
            hex.prepend(QString::number(rest, 16));
            digits = std::move(quotient);
        }
        return QStringLiteral("0x") + (hex.isEmpty() ? QStringLiteral("0") : hex);
    }

    void waitUntilAnswering() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000 && m_process.state() == QProcess::Running) {
            try {
                if (rpc(QStringLiteral("eth_chainId")).toString() ==
                    QStringLiteral("0x") + QString::number(m_options.chainId, 16)) {
                    m_ready = true;
                    break;
                }
            } catch (const std::exception&) {
            }
            m_process.waitForReadyRead(100);
        }
        if (!m_ready && m_process.state() == QProcess::Running) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

public:
    ~GanacheNode() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }
    GanacheNode(const GanacheNode&) = delete;
    GanacheNode& operator=(const GanacheNode&) = delete;

    int port() const { return m_port; }
    // The node's address as a node record holds it.
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // One call; std::runtime_error with the node's message for an error answer.
    QJsonValue rpc(const QString& method, const QJsonArray& params = {}) {
        const QJsonObject object = postJsonRpc(m_network, QUrl(QStringLiteral("http://") + hostPort()),
                                               ++m_id, method, params, "ganache");
        if (object.contains(QStringLiteral("error")))
            throw std::runtime_error(object.value(QStringLiteral("error"))
                                         .toObject()
                                         .value(QStringLiteral("message"))
                                         .toString()
                                         .toStdString());
        return object.value(QStringLiteral("result"));
    }

    QString snapshot() { return rpc(QStringLiteral("evm_snapshot")).toString(); }
    void revert(const QString& id) { rpc(QStringLiteral("evm_revert"), {id}); }
    // The receipt of a mined transaction, or an empty object.
    QJsonObject receipt(const QString& hash) {
        return rpc(QStringLiteral("eth_getTransactionReceipt"), {hash}).toObject();
    }

private:
    static int freePort() {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("no free port");
        return server.serverPort();
    }

    Options m_options;
    QTemporaryDir m_home;
    QProcess m_process;
    QNetworkAccessManager m_network;
    int m_port = 0;
    int m_id = 0;
    bool m_ready = false;
};

} // namespace qv::test
