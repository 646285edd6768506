#include "litecoind_regtest.h"

#include "child_process.h"
#include "wait_until.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <array>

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
    // The daemon itself: Debian's /usr/bin/litecoind is a wrapper that first writes a configuration
    // with a password into the invoking user's home, and two nodes starting at once race on it.
    const QString program = QStringLiteral("/usr/lib/litecoin/litecoind");
    if (!QFileInfo(program).isExecutable())
        throw std::runtime_error("litecoind is not installed (scripts/install-deps installs it)");
    m_rpcPort = freeLoopbackPort();
    const int p2pPort = freeLoopbackPort();
    if (m_rpcPort == 0 || p2pPort == 0)
        throw std::runtime_error("litecoind: no free loopback port");
    std::array<quint32, 4> password{};
    QRandomGenerator::system()->fillRange(password.data(), password.size());
    m_rpcAuth =
        "fixture:" +
        QByteArray(reinterpret_cast<const char*>(password.data()), qsizetype(sizeof password)).toHex();
    const QDir dir(m_dir.path());
    const QString dataDir = dir.filePath(QStringLiteral("data"));
    const QString conf = dir.filePath(QStringLiteral("litecoin.conf"));
    QFile emptyConf(conf);
    if (!dir.mkpath(QStringLiteral("data")) || !emptyConf.open(QIODevice::WriteOnly))
        throw std::runtime_error("litecoind: cannot prepare its data directory");
    emptyConf.close();

    // Every setting is here, none in a file: an empty configuration of its own, standardness, dust and
    // replacement as on the real network, no peers, no discovery, nothing but loopback.
    QStringList args{QStringLiteral("-regtest"),
                     QStringLiteral("-datadir=") + dataDir,
                     QStringLiteral("-conf=") + conf,
                     QStringLiteral("-server=1"),
                     QStringLiteral("-rpcuser=fixture"),
                     QStringLiteral("-rpcpassword=") + QString::fromLatin1(m_rpcAuth.mid(8)),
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
                     QStringLiteral("-mempoolreplacement=1"),
                     QStringLiteral("-fallbackfee=0.0002"),
                     QStringLiteral("-printtoconsole=0")};
    if (!options.litecoinPolicy)
        args << QStringLiteral("-dustrelayfee=0.00003");
    if (options.mwebInactive)
        args << QStringLiteral("-vbparams=mweb:-2:0");
    args << options.extraArgs;

    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(childEnvironment(m_dir.path()));
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->start(program, args);
    if (!m_process->waitForStarted(10000))
        throw std::runtime_error("litecoind: did not start: " + m_process->errorString().toStdString());

    // The node refuses connections, then answers "warming up" (-28), until it is ready. An exit ends
    // the wait at once, with what the node said.
    QElapsedTimer sinceAsked;
    const bool ready = waitUntil(
        [&] {
            if (m_process->state() == QProcess::NotRunning)
                return true;
            if (sinceAsked.isValid() && sinceAsked.elapsed() < 50)
                return false;
            sinceAsked.start();
            try {
                rpc(QStringLiteral("getblockchaininfo"));
                return true;
            } catch (const LitecoindRpcError& e) {
                if (e.code != -28)
                    throw;
            } catch (const std::runtime_error&) {
                // Not listening yet.
            }
            return false;
        },
        kStartTimeoutMs);
    if (m_process->state() == QProcess::NotRunning) {
        QByteArray said = m_process->readAll();
        QFile log(dir.filePath(QStringLiteral("data/regtest/debug.log")));
        if (log.open(QIODevice::ReadOnly))
            said += "\n" + lastLines(log.readAll());
        throw std::runtime_error(
            earlyExitReport(QStringLiteral("litecoind"), *m_process, said).toStdString());
    }
    if (!ready)
        throw std::runtime_error("litecoind: not ready in time");
    if (!m_wallet.isEmpty())
        rpc(QStringLiteral("createwallet"), QJsonArray{m_wallet});
    m_started = true;
}

QString LitecoindRegtest::dataDir() const {
    return QDir(m_dir.path()).filePath(QStringLiteral("data"));
}

void LitecoindRegtest::stop() {
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    try {
        rpc(QStringLiteral("stop"));
    } catch (const std::exception&) {
        // A node that does not answer is killed below.
    }
    if (!m_process->waitForFinished(30000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QJsonValue LitecoindRegtest::rpc(const QString& method, const QJsonArray& params,
                                 const QString& wallet) const {
    const QByteArray& auth = m_rpcAuth;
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
