#include "electrum/fake_electrum_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace qv::test {

namespace {

constexpr int kPieceGapMs = 3;

QByteArray lineOf(const QJsonValue& value) {
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return document.toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject errorObject(int code, const QString& message) {
    QJsonObject error;
    error.insert(QStringLiteral("code"), code);
    error.insert(QStringLiteral("message"), message);
    return error;
}

// Bitcoin's transaction id: the double SHA-256 of the raw bytes, shown reversed.
QString txidOf(const QString& hex) {
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    QByteArray hash = QCryptographicHash::hash(QCryptographicHash::hash(raw, QCryptographicHash::Sha256),
                                               QCryptographicHash::Sha256);
    std::reverse(hash.begin(), hash.end());
    return QString::fromLatin1(hash.toHex());
}

} // namespace

FakeElectrumServer::FakeElectrumServer() : m_server(std::make_unique<QTcpServer>()) {
    listen(0);
}

FakeElectrumServer::FakeElectrumServer(quint16 port) : m_server(std::make_unique<QTcpServer>()) {
    listen(port);
}

FakeElectrumServer::FakeElectrumServer(const ElectrumServerCertificate& certificate) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    QObject::connect(server.get(), &QSslServer::startedEncryptionHandshake, this,
                     [this](QSslSocket*) { ++m_handshakesStarted; });
    m_server = std::move(server);
    listen(0);
}

FakeElectrumServer::~FakeElectrumServer() {
    for (auto& client : m_clients) {
        if (client.socket) {
            QObject::disconnect(client.socket, nullptr, this, nullptr);
            client.socket->abort();
        }
    }
}

void FakeElectrumServer::listen(quint16 port) {
    m_server->listen(QHostAddress::LocalHost, port);
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            accept(socket);
    });
}

bool FakeElectrumServer::isListening() const {
    return m_server->isListening();
}

quint16 FakeElectrumServer::port() const {
    return m_server->serverPort();
}

int FakeElectrumServer::openConnections() const {
    return int(std::count_if(m_clients.begin(), m_clients.end(), [](const Client& c) {
        return !c.gone && c.socket && c.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

void FakeElectrumServer::accept(QTcpSocket* socket) {
    ++m_connections;
    socket->setParent(this);
    // Each reply leaves when written, as from servers that turn Nagle's algorithm off: with it on, the
    // replies to requests a client sent together wait for the client's delayed acknowledgement.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_clients.push_back(Client{socket, {}, {}, false, {}, false});
    QObject::connect(socket, &QIODevice::readyRead, this, [this, socket] {
        if (Client* client = clientFor(socket))
            onReadyRead(*client);
    });
    // A write to a peer that hung up fires this from inside the write, while the read handler and the
    // walks over the clients may still hold this client: it is only marked here, and removed later.
    QObject::connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        for (auto& client : m_clients) {
            if (client.socket == socket)
                client.gone = true;
        }
        socket->deleteLater();
        QMetaObject::invokeMethod(this, &FakeElectrumServer::removeGoneClients, Qt::QueuedConnection);
    });
}

FakeElectrumServer::Client* FakeElectrumServer::clientFor(const QTcpSocket* socket) {
    for (auto& client : m_clients) {
        if (client.socket == socket && !client.gone)
            return &client;
    }
    return nullptr;
}

void FakeElectrumServer::removeGoneClients() {
    m_clients.remove_if([](const Client& c) { return c.gone && c.reading == 0; });
}

void FakeElectrumServer::onReadyRead(Client& client) {
    ++client.reading;
    client.buffer += client.socket->readAll();
    for (qsizetype end = client.buffer.indexOf('\n'); end >= 0 && !client.gone;
         end = client.buffer.indexOf('\n')) {
        const QByteArray line = client.buffer.left(end);
        client.buffer.remove(0, end + 1);
        handleLine(client, line);
    }
    // A removal that came while this ran (from a nested event loop) left the client in place.
    if (--client.reading == 0 && client.gone)
        QMetaObject::invokeMethod(this, &FakeElectrumServer::removeGoneClients, Qt::QueuedConnection);
}

void FakeElectrumServer::handleLine(Client& client, const QByteArray& line) {
    lines.append(line);
    const QJsonDocument document = QJsonDocument::fromJson(line);
    auto toRequest = [](const QJsonObject& object, bool inBatch) {
        return Request{object.value(QStringLiteral("method")).toString(), object.value(QStringLiteral("id")),
                       object.value(QStringLiteral("params")).toArray(), inBatch};
    };
    if (document.isObject()) {
        const Request request = toRequest(document.object(), false);
        requests.append(request);
        const auto answered = answer(client, request);
        if (!answered)
            return;
        QByteArray out = lineOf(*answered);
        if (request.method == QLatin1String("blockchain.tweaks.subscribe") && tweaksSupported &&
            !answered->contains(QStringLiteral("error"))) {
            // The rest of the messages follow the reply, in the same write so that they keep order.
            const QList<QJsonObject> messages = tweakMessages(request.params);
            for (qsizetype i = 1; i < messages.size(); ++i) {
                QJsonObject notification;
                notification.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
                notification.insert(QStringLiteral("method"), request.method);
                notification.insert(QStringLiteral("params"), QJsonArray{messages[i]});
                out += lineOf(notification);
            }
        }
        reply(client, out);
        return;
    }
    if (!document.isArray())
        return;
    if (!batchesSupported) {
        QJsonObject error;
        error.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
        error.insert(QStringLiteral("error"),
                     errorObject(-32600, QStringLiteral("batches are not supported")));
        error.insert(QStringLiteral("id"), QJsonValue::Null);
        reply(client, lineOf(error));
        return;
    }
    QJsonArray replies;
    for (const auto& element : document.array()) {
        const Request request = toRequest(element.toObject(), true);
        requests.append(request);
        if (const auto answered = answer(client, request))
            replies.append(*answered);
    }
    if (reverseBatchReplies) {
        QJsonArray reversed;
        for (auto it = replies.end(); it != replies.begin();)
            reversed.append(*--it);
        replies = reversed;
    }
    reply(client, lineOf(replies));
}

std::optional<QJsonObject> FakeElectrumServer::answer(Client& client, const Request& request) {
    // Subscriptions count even when their reply is then withheld.
    const QString& method = request.method;
    const QString first = request.params.isEmpty() ? QString() : request.params.first().toString();
    if (method == QLatin1String("blockchain.headers.subscribe"))
        client.headers = true;
    else if (method == QLatin1String("blockchain.scripthash.subscribe"))
        client.scripthashes.insert(first);
    if (silent && silent(request))
        return std::nullopt;

    QJsonValue result;
    std::optional<QJsonObject> error;
    if (m_errors.contains(method)) {
        error = errorObject(1, m_errors.value(method));
    } else if (m_results.contains(method)) {
        result = m_results.value(method);
    } else if (method == QLatin1String("server.version")) {
        result = QJsonArray{QStringLiteral("FakeElectrum 1.0"), QStringLiteral("1.4")};
    } else if (method == QLatin1String("server.ping")) {
        result = QJsonValue::Null;
    } else if (method == QLatin1String("blockchain.headers.subscribe")) {
        result = QJsonObject{{QStringLiteral("height"), m_height}, {QStringLiteral("hex"), m_header}};
    } else if (method == QLatin1String("blockchain.scripthash.subscribe")) {
        result = m_status.value(first, QJsonValue::Null);
    } else if (method == QLatin1String("blockchain.scripthash.get_history")) {
        result = m_history.value(first);
    } else if (method == QLatin1String("blockchain.scripthash.get_balance")) {
        result = m_balance.value(
            first, QJsonObject{{QStringLiteral("confirmed"), 0}, {QStringLiteral("unconfirmed"), 0}});
    } else if (method == QLatin1String("blockchain.scripthash.listunspent")) {
        result = m_unspent.value(first);
    } else if (method == QLatin1String("blockchain.transaction.get")) {
        const bool verbose = request.params.size() > 1 && request.params.at(1).toBool();
        if (!m_txHex.contains(first))
            error = errorObject(2, QStringLiteral("No such mempool or blockchain transaction"));
        else if (verbose)
            result = m_txVerbose.value(first);
        else
            result = m_txHex.value(first);
    } else if (method == QLatin1String("blockchain.transaction.broadcast")) {
        QString refusal = broadcastError;
        QString txid;
        if (refusal.isEmpty() && onBroadcast)
            txid = onBroadcast(first, &refusal);
        if (!refusal.isEmpty()) {
            error = errorObject(1, refusal);
        } else if (onBroadcast) {
            broadcasts.append(first);
            result = txid;
        } else {
            broadcasts.append(first);
            result = txidOf(first);
        }
    } else if (method == QLatin1String("blockchain.tweaks.subscribe") && tweaksSupported) {
        result = tweakMessages(request.params).first();
    } else if (method == QLatin1String("blockchain.estimatefee")) {
        result = m_fees.value(request.params.isEmpty() ? 0 : request.params.first().toInt(), -1);
    } else {
        error = errorObject(-32601, QStringLiteral("unknown method \"%1\"").arg(method));
    }

    QJsonObject reply;
    reply.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    if (error)
        reply.insert(QStringLiteral("error"), *error);
    else
        reply.insert(QStringLiteral("result"), result);
    reply.insert(QStringLiteral("id"), request.id);
    return reply;
}

void FakeElectrumServer::reply(Client& client, const QByteArray& line) {
    if (holdReplies) {
        m_held.append({client.socket, line});
        return;
    }
    if (replyDelayMs > 0) {
        QTimer::singleShot(replyDelayMs, this, [this, socket = client.socket, line] {
            if (Client* target = clientFor(socket))
                send(*target, line);
        });
        return;
    }
    send(client, line);
}

void FakeElectrumServer::releaseHeldReplies(bool reversed) {
    QList<Held> held = std::exchange(m_held, {});
    if (reversed)
        std::reverse(held.begin(), held.end());
    for (const auto& entry : held) {
        if (Client* client = clientFor(entry.socket))
            send(*client, entry.line);
    }
}

void FakeElectrumServer::send(Client& client, const QByteArray& bytes) {
    if (!client.socket || client.gone)
        return;
    if (splitBytes <= 0 && client.outgoing.isEmpty()) {
        client.socket->write(bytes);
        client.socket->flush();
        return;
    }
    client.outgoing += bytes;
    pump(client);
}

// Writes the next piece and schedules the one after, so that each piece leaves in its own segment.
void FakeElectrumServer::pump(Client& client) {
    if (client.pumping || !client.socket || client.gone)
        return;
    if (client.outgoing.isEmpty())
        return;
    const qsizetype size = splitBytes > 0 ? splitBytes : client.outgoing.size();
    client.socket->write(client.outgoing.left(size));
    client.socket->flush();
    client.outgoing.remove(0, size);
    if (client.outgoing.isEmpty())
        return;
    client.pumping = true;
    QTimer::singleShot(kPieceGapMs, this, [this, socket = client.socket] {
        if (Client* target = clientFor(socket)) {
            target->pumping = false;
            pump(*target);
        }
    });
}

void FakeElectrumServer::notify(Client& client, const QString& method, const QJsonArray& params) {
    QJsonObject notification;
    notification.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
    notification.insert(QStringLiteral("method"), method);
    notification.insert(QStringLiteral("params"), params);
    send(client, lineOf(notification));
}

void FakeElectrumServer::setTip(qint64 height, const QString& headerHex) {
    m_height = height;
    m_header = headerHex;
    const QJsonObject header{{QStringLiteral("height"), height}, {QStringLiteral("hex"), headerHex}};
    for (auto& client : m_clients) {
        if (client.headers)
            notify(client, QStringLiteral("blockchain.headers.subscribe"), QJsonArray{header});
    }
}

void FakeElectrumServer::setHistory(const QString& scriptHash, const QJsonArray& history) {
    m_history.insert(scriptHash, history);
}

void FakeElectrumServer::setBalance(const QString& scriptHash, qint64 confirmed, qint64 unconfirmed) {
    m_balance.insert(scriptHash, QJsonObject{{QStringLiteral("confirmed"), confirmed},
                                             {QStringLiteral("unconfirmed"), unconfirmed}});
}

void FakeElectrumServer::setUnspent(const QString& scriptHash, const QJsonArray& unspent) {
    m_unspent.insert(scriptHash, unspent);
}

void FakeElectrumServer::setStatus(const QString& scriptHash, const QJsonValue& status) {
    m_status.insert(scriptHash, status);
    for (auto& client : m_clients) {
        if (client.scripthashes.contains(scriptHash))
            notify(client, QStringLiteral("blockchain.scripthash.subscribe"), QJsonArray{scriptHash, status});
    }
}

void FakeElectrumServer::addTransaction(const QString& txid, const QString& hex, const QJsonObject& verbose) {
    m_txHex.insert(txid, hex);
    m_txVerbose.insert(txid, verbose);
}

void FakeElectrumServer::setTweakBlock(int height, const QJsonObject& transactions) {
    m_tweakBlocks[height] = transactions;
}

QList<QJsonObject> FakeElectrumServer::tweakMessages(const QJsonArray& params) const {
    const int from = params.at(0).toInt();
    const int count = params.at(1).toInt();
    const bool historical = params.at(2).toBool();
    const qint64 last = std::min<qint64>(qint64(from) + count - 1, tweaksTip.value_or(int(m_height)));
    qint64 served = std::max<qint64>(0, last - from + 1);
    if (tweakBlocksPerRequest > 0)
        served = std::min<qint64>(served, tweakBlocksPerRequest);

    QList<QJsonObject> messages;
    QJsonObject message;
    int inMessage = 0;
    for (qint64 height = from; height < from + served; ++height) {
        QJsonObject transactions;
        if (const auto it = m_tweakBlocks.find(int(height)); it != m_tweakBlocks.end()) {
            for (auto tx = it->second.begin(); tx != it->second.end(); ++tx) {
                const QJsonObject outputs = tx.value()[QStringLiteral("output_pubkeys")].toObject();
                const bool allSpent = std::all_of(outputs.begin(), outputs.end(),
                                                  [](const QJsonValue& o) { return o.toArray().size() > 2; });
                if (historical || outputs.isEmpty() || !allSpent)
                    transactions.insert(tx.key(), tx.value());
            }
        }
        message.insert(QString::number(height), transactions);
        if (++inMessage == std::max(1, tweakBlocksPerMessage)) {
            messages.append(std::exchange(message, {}));
            inMessage = 0;
        }
    }
    if (!message.isEmpty())
        messages.append(message);
    if (served < count || messages.isEmpty())
        messages.append(QJsonObject{{QStringLiteral("message"), QStringLiteral("no more tweak data")}});
    return messages;
}

void FakeElectrumServer::setFeeEstimate(int blocks, const QJsonValue& coinsPerKb) {
    m_fees.insert(blocks, coinsPerKb);
}

void FakeElectrumServer::setResult(const QString& method, const QJsonValue& result) {
    m_results.insert(method, result);
}

void FakeElectrumServer::setError(const QString& method, const QString& message) {
    m_errors.insert(method, message);
}

void FakeElectrumServer::sendRaw(const QByteArray& bytes) {
    for (auto& client : m_clients)
        send(client, bytes);
}

void FakeElectrumServer::disconnectClients() {
    // A disconnection fires handlers that mark clients: walk the sockets, not the list.
    QList<QPointer<QTcpSocket>> sockets;
    for (const auto& client : m_clients)
        sockets.append(client.socket);
    for (const auto& socket : sockets) {
        if (socket)
            socket->disconnectFromHost();
    }
}

QList<FakeElectrumServer::Request> FakeElectrumServer::requestsFor(const QString& method) const {
    QList<Request> matching;
    for (const auto& request : requests) {
        if (request.method == method)
            matching.append(request);
    }
    return matching;
}

} // namespace qv::test
