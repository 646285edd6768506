#include "litecoind_regtest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

namespace qv::test {

namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr int kRpcTimeoutMs = 120000;

int freeLoopbackPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Reads the whole answer of a "Connection: close" request: status code and body.
std::pair<int, QByteArray> httpPost(int port, const QByteArray& path, const QByteArray& auth,
                                    const QByteArray& body) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000))
        throw std::runtime_error("litecoind: cannot connect to the RPC port");
    QByteArray request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + "Authorization: Basic " +
                         auth.toBase64() + "\r\n" +
                         "Content-Type: application/json\r\nConnection: close\r\n" +
                         "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QDeadlineTimer deadline(kRpcTimeoutMs);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        if (deadline.hasExpired())
            throw std::runtime_error("litecoind: RPC answer timed out");
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
        answer += socket.readAll();
    }
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.") || headerEnd < 0)
        throw std::runtime_error("litecoind: malformed RPC answer");
    const int status = answer.mid(9, 3).toInt();
    return {status, answer.mid(headerEnd + 4)};
}

} // namespace

LitecoindRegtest::LitecoindRegtest(LitecoindOptions options) : m_wallet(options.wallet) {
    try {
        start(options);
    } catch (const std::exception& e) {
        m_error = QString::fromUtf8(e.what());
        stop();
    }
}

LitecoindRegtest::~LitecoindRegtest() {
    stop();
}

void LitecoindRegtest::start(const LitecoindOptions& options) {
    if (!m_dir.isValid())
        throw std::runtime_error("litecoind: no temporary directory");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("litecoind"));
    if (program.isEmpty())
        throw std::runtime_error("litecoind is not installed (scripts/install-deps installs it)");
    m_rpcPort = freeLoopbackPort();
    const int p2pPort = freeLoopbackPort();
    if (m_rpcPort == 0 || p2pPort == 0)
        throw std::runtime_error("litecoind: no free loopback port");

    // Standardness, dust and replacement as on the real network; no peers, no discovery, nothing
    // but loopback.
    QStringList args{QStringLiteral("-regtest"),
                     QStringLiteral("-datadir=") + m_dir.path(),
                     QStringLiteral("-server=1"),
                     QStringLiteral("-listen=0"),
                     QStringLiteral("-connect=0"),
                     QStringLiteral("-dnsseed=0"),
                     QStringLiteral("-discover=0"),
                     QStringLiteral("-upnp=0"),
                     QStringLiteral("-port=%1").arg(p2pPort),
                     QStringLiteral("-rpcbind=127.0.0.1"),
                     QStringLiteral("-rpcallowip=127.0.0.1"),
                     QStringLiteral("-rpcport=%1").arg(m_rpcPort),
                     QStringLiteral("-txindex=1"),
                     QStringLiteral("-acceptnonstdtxn=0"),
                     QStringLiteral("-dustrelayfee=0.00003"),
                     QStringLiteral("-mempoolreplacement=1"),
                     QStringLiteral("-fallbackfee=0.0002"),
                     QStringLiteral("-printtoconsole=0")};
    if (options.mwebInactive)
        args << QStringLiteral("-vbparams=mweb:-2:0");
    args << options.extraArgs;

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000))
        throw std::runtime_error("litecoind: did not start");

    // The node answers "warming up" (-28) or refuses connections until it is ready.
    QDeadlineTimer deadline(kStartTimeoutMs);
    for (;;) {
        if (m_process->state() == QProcess::NotRunning)
            throw std::runtime_error("litecoind: exited during start-up");
        try {
            rpc(QStringLiteral("getblockchaininfo"));
            break;
        } catch (const LitecoindRpcError& e) {
            if (e.code != -28)
                throw;
        } catch (const std::runtime_error&) {
        }
        if (deadline.hasExpired())
            throw std::runtime_error("litecoind: not ready in time");
        QThread::msleep(50);
    }
    if (!m_wallet.isEmpty())
        rpc(QStringLiteral("createwallet"), QJsonArray{m_wallet});
    m_started = true;
}

void LitecoindRegtest::stop() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    try {
        rpc(QStringLiteral("stop"));
    } catch (const std::exception&) {
    }
    if (!m_process->waitForFinished(30000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QJsonValue LitecoindRegtest::rpc(const QString& method, const QJsonArray& params,
                                 const QString& wallet) const {
    QFile cookie(m_dir.path() + QStringLiteral("/regtest/.cookie"));
    if (!cookie.open(QIODevice::ReadOnly))
        throw std::runtime_error("litecoind: no RPC cookie yet");
    const QByteArray auth = cookie.readAll().trimmed();
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("1.0")},
                                                      {QStringLiteral("id"), 1},
                                                      {QStringLiteral("method"), method},
                                                      {QStringLiteral("params"), params}})
                                .toJson(QJsonDocument::Compact);
    const QByteArray path = wallet.isEmpty() ? QByteArray("/") : "/wallet/" + QUrl::toPercentEncoding(wallet);
    const auto [status, answer] = httpPost(m_rpcPort, path, auth, body);
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    if (!doc.isObject())
        throw std::runtime_error(
            QStringLiteral("litecoind: HTTP %1 without a JSON answer").arg(status).toStdString());
    const QJsonObject reply = doc.object();
    const QJsonValue error = reply.value(QStringLiteral("error"));
    if (error.isObject())
        throw LitecoindRpcError(error[QStringLiteral("code")].toInt(),
                                error[QStringLiteral("message")].toString());
    return reply.value(QStringLiteral("result"));
}

QStringList LitecoindRegtest::mine(int blocks) const {
    const QString address = rpc(QStringLiteral("getnewaddress"), {}, m_wallet).toString();
    QStringList hashes;
    for (const QJsonValue& hash :
         rpc(QStringLiteral("generatetoaddress"), QJsonArray{blocks, address}).toArray())
        hashes << hash.toString();
    return hashes;
}

QString LitecoindRegtest::fundScript(const QString& scriptHex, double amount) const {
    const QJsonArray addresses = rpc(QStringLiteral("deriveaddresses"),
                                     QJsonArray{rpc(QStringLiteral("getdescriptorinfo"),
                                                    QJsonArray{QStringLiteral("raw(%1)").arg(scriptHex)})
                                                    .toObject()
                                                    .value(QStringLiteral("descriptor"))})
                                     .toArray();
    if (addresses.isEmpty())
        throw std::runtime_error("litecoind: the script has no address");
    return rpc(QStringLiteral("sendtoaddress"), QJsonArray{addresses.first(), amount}, m_wallet).toString();
}

int LitecoindRegtest::outputIndex(const QString& txid, const QString& scriptHex) const {
    const QJsonArray outputs = rpc(QStringLiteral("getrawtransaction"), QJsonArray{txid, true})
                                   .toObject()
                                   .value(QStringLiteral("vout"))
                                   .toArray();
    for (const QJsonValue& out : outputs) {
        if (out[QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString() == scriptHex)
            return out[QStringLiteral("n")].toInt();
    }
    return -1;
}

} // namespace qv::test
