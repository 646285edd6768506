#include "fake_walletconnect_relay.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <cmath>
#include <optional>

namespace qvwc::test {

namespace {

constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;
constexpr qsizetype kMaxFrameBytes = 4 * 1024 * 1024;
constexpr qint64 kMinTtl = 10;
constexpr qint64 kMaxTtl = 30 * 24 * 3600;
constexpr qint64 kSessionProposeTag = 1100;

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool isTopic(const QJsonValue& value) {
    if (!value.isString())
        return false;
    const QString topic = value.toString();
    if (topic.size() != 64)
        return false;
    for (QChar c : topic)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

std::optional<qint64> whole(const QJsonValue& value, qint64 min, qint64 max) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::floor(d) || d < double(min) || d > double(max))
        return std::nullopt;
    return value.toInteger();
}

// Its own base58btc decoding, so that the relay does not lean on the client code it tests.
std::optional<QByteArray> unbase58(const QString& text) {
    static const char alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    QByteArray number; // big-endian
    for (QChar c : text) {
        const char* at =
            c.unicode() > 0 && c.unicode() < 0x80 ? strchr(alphabet, char(c.unicode())) : nullptr;
        if (!at)
            return std::nullopt;
        int carry = int(at - alphabet);
        for (qsizetype i = number.size() - 1; i >= 0; --i) {
            carry += 58 * static_cast<unsigned char>(number[i]);
            number[i] = char(carry & 0xff);
            carry >>= 8;
        }
        while (carry) {
            number.prepend(char(carry & 0xff));
            carry >>= 8;
        }
    }
    for (qsizetype i = 0; i < text.size() && text[i] == u'1'; ++i)
        number.prepend('\0');
    return number;
}

std::optional<QByteArray> unbase64Url(const QString& segment) {
    for (QChar c : segment)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
              c == u'_'))
            return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(
        segment.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

QJsonObject error(const QJsonValue& id, int code, const QString& message) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("error"),
             QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

struct BadParams {
    QString why;
};

} // namespace

FakeWalletConnectRelay::FakeWalletConnectRelay(QObject* parent)
    : QObject(parent), nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_server(QStringLiteral("fake relay"), QWebSocketServer::NonSecureMode) {
    if (sodium_init() < 0)
        qFatal("libsodium could not start");
    connect(&m_tcp, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handshake(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    connect(&m_server, &QWebSocketServer::newConnection, this, &FakeWalletConnectRelay::accepted);
    if (!start())
        qFatal("the fake relay could not listen on 127.0.0.1");
    m_port = m_tcp.serverPort();
}

FakeWalletConnectRelay::~FakeWalletConnectRelay() {
    stop();
}

QUrl FakeWalletConnectRelay::url() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

bool FakeWalletConnectRelay::start() {
    return m_tcp.isListening() || m_tcp.listen(QHostAddress::LocalHost, m_port);
}

void FakeWalletConnectRelay::stop(bool forgetMessages) {
    m_tcp.close();
    cutConnections();
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly))
        socket->abort();
    if (forgetMessages)
        m_mailbox.clear();
}

void FakeWalletConnectRelay::cutConnections() {
    const QList<QWebSocket*> sockets = m_clients.keys();
    m_clients.clear();
    for (QWebSocket* socket : sockets) {
        socket->abort();
        socket->deleteLater();
    }
}

int FakeWalletConnectRelay::liveConnections() const {
    return int(m_clients.size());
}

QStringList FakeWalletConnectRelay::subscribedTopics() const {
    QSet<QString> topics;
    for (const Client& client : m_clients)
        for (auto it = client.subscriptions.begin(); it != client.subscriptions.end(); ++it)
            topics.insert(it.key());
    QStringList list(topics.begin(), topics.end());
    list.sort();
    return list;
}

bool FakeWalletConnectRelay::acknowledged(const QString& clientId, const QString& messageId) const {
    for (const Stored& stored : m_mailbox)
        if (stored.id == messageId)
            return stored.acknowledgedBy.contains(clientId);
    return false;
}

int FakeWalletConnectRelay::requestCount(const QString& method) const {
    int count = 0;
    for (const QJsonObject& request : requests)
        count += request.value(QStringLiteral("method")).toString() == method;
    return count;
}

QString FakeWalletConnectRelay::messageIdOf(const QString& message) {
    return QString::fromLatin1(
        QCryptographicHash::hash(message.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString FakeWalletConnectRelay::clientIdOfToken(const QString& token, QString* why) const {
    auto refuse = [why](const char* reason) {
        *why = QString::fromLatin1(reason);
        return QString();
    };
    if (token.isEmpty() || token.size() > 4096)
        return refuse("no token or an oversized one");
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return refuse("not three parts");
    const auto header = unbase64Url(parts[0]);
    const auto payload = unbase64Url(parts[1]);
    const auto signature = unbase64Url(parts[2]);
    if (!header || !payload || !signature)
        return refuse("not base64url");
    const QJsonObject head = QJsonDocument::fromJson(*header).object();
    if (head.value(QStringLiteral("alg")).toString() != QStringLiteral("EdDSA") ||
        head.value(QStringLiteral("typ")).toString() != QStringLiteral("JWT"))
        return refuse("not an EdDSA JWT");
    const QJsonObject claims = QJsonDocument::fromJson(*payload).object();
    const QString iss = claims.value(QStringLiteral("iss")).toString();
    if (!iss.startsWith(QStringLiteral("did:key:z")))
        return refuse("the issuer is not a did:key");
    const auto multicodec = unbase58(iss.mid(9));
    if (!multicodec || multicodec->size() != 34 || static_cast<unsigned char>(multicodec->at(0)) != 0xed ||
        multicodec->at(1) != 0x01)
        return refuse("the issuer is not an ed25519 key");
    if (signature->size() != crypto_sign_BYTES)
        return refuse("the signature is not 64 bytes");
    const QByteArray signed_ = (parts[0] + u'.' + parts[1]).toLatin1();
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                    reinterpret_cast<const unsigned char*>(signed_.constData()),
                                    static_cast<unsigned long long>(signed_.size()),
                                    reinterpret_cast<const unsigned char*>(multicodec->constData() + 2)) != 0)
        return refuse("the signature does not check");
    const qint64 now = nowMs() / 1000;
    const auto iat = whole(claims.value(QStringLiteral("iat")), 0, qint64(1) << 52);
    const auto exp = whole(claims.value(QStringLiteral("exp")), 0, qint64(1) << 52);
    if (!iat || !exp || *iat > now + 60 || *exp <= now)
        return refuse("out of its time");
    if (claims.value(QStringLiteral("aud")).toString() != url().toString())
        return refuse("for another relay");
    if (claims.value(QStringLiteral("sub")).toString().isEmpty())
        return refuse("no subject");
    return iss;
}

void FakeWalletConnectRelay::handshake(QTcpSocket* socket) {
    const QByteArray head = socket->peek(kMaxHandshakeBytes);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() >= kMaxHandshakeBytes) {
            ++refusedConnections;
            socket->abort();
        }
        return;
    }
    QObject::disconnect(socket, nullptr, this, nullptr);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    QString why = QStringLiteral("not a GET request");
    QString clientId;
    if (requestLine.size() == 3 && requestLine[0] == "GET") {
        const QUrl target(QString::fromLatin1(requestLine[1]));
        clientId = clientIdOfToken(
            QUrlQuery(target).queryItemValue(QStringLiteral("auth"), QUrl::FullyDecoded), &why);
    }
    if (clientId.isEmpty()) {
        ++refusedConnections;
        socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    socket->setParent(nullptr);
    QObject::disconnect(socket, nullptr, socket, nullptr);
    m_server.handleConnection(socket);
    // The request was only peeked at; the WebSocket server reads it on the next readyRead.
    QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

void FakeWalletConnectRelay::accepted() {
    while (QWebSocket* socket = m_server.nextPendingConnection()) {
        QString why;
        const QString clientId = clientIdOfToken(
            QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("auth"), QUrl::FullyDecoded), &why);
        if (clientId.isEmpty() || !m_tcp.isListening()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++acceptedConnections;
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(kMaxFrameBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxFrameBytes);
        m_clients.insert(socket, Client{clientId, {}, {}});
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString& text) { frame(socket, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [socket](const QByteArray&) {
            socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_clients.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeWalletConnectRelay::frame(QWebSocket* socket, const QString& text) {
    if (!m_clients.contains(socket))
        return;
    expire();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        socket->sendTextMessage(compact(error(QJsonValue::Null, -32700, QStringLiteral("Parse error"))));
        return;
    }
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!object.contains(QStringLiteral("method"))) {
        // An answer: the ack of a push.
        answers.append(object);
        Client& client = m_clients[socket];
        const auto pushId = whole(id, 0, std::numeric_limits<qint64>::max());
        if (pushId && client.pendingPushes.contains(*pushId) &&
            object.value(QStringLiteral("result")) == QJsonValue(true)) {
            const QString messageId = client.pendingPushes.take(*pushId);
            for (Stored& stored : m_mailbox)
                if (stored.id == messageId)
                    stored.acknowledgedBy.insert(client.clientId);
        }
        return;
    }
    if (object.value(QStringLiteral("jsonrpc")) != QStringLiteral("2.0") ||
        !(id.isDouble() || id.isString()) || !object.value(QStringLiteral("method")).isString()) {
        socket->sendTextMessage(compact(error(id, -32600, QStringLiteral("Invalid Request"))));
        return;
    }
    requests.append(object);
    const QString method = object.value(QStringLiteral("method")).toString();
    QJsonObject answer;
    try {
        if (!object.value(QStringLiteral("params")).isObject())
            throw BadParams{QStringLiteral("params is not an object")};
        const QJsonValue result = dispatch(socket, method, object.value(QStringLiteral("params")).toObject());
        if (result.isUndefined())
            answer = error(id, -32601, QStringLiteral("Method not found"));
        else
            answer = {{QStringLiteral("id"), id},
                      {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                      {QStringLiteral("result"), result}};
    } catch (const BadParams& bad) {
        answer = error(id, -32602, QStringLiteral("Invalid params: ") + bad.why);
    }
    if (answerRequests)
        socket->sendTextMessage(compact(answer));
    // Stored messages of newly subscribed topics follow the subscription's answer.
    if (answer.contains(QStringLiteral("result")) &&
        (method == QStringLiteral("irn_subscribe") || method == QStringLiteral("irn_batchSubscribe"))) {
        const QJsonObject params = object.value(QStringLiteral("params")).toObject();
        QStringList topics;
        if (method == QStringLiteral("irn_subscribe"))
            topics.append(params.value(QStringLiteral("topic")).toString());
        else
            for (const QJsonValue& topic : params.value(QStringLiteral("topics")).toArray())
                topics.append(topic.toString());
        const QString clientId = m_clients.value(socket).clientId;
        for (const Stored& stored : std::as_const(m_mailbox))
            if (topics.contains(stored.topic) && stored.publisher != clientId &&
                !stored.acknowledgedBy.contains(clientId))
                push(socket, stored);
    }
}

QJsonValue FakeWalletConnectRelay::dispatch(QWebSocket* socket, const QString& method,
                                            const QJsonObject& params) {
    auto topicsOf = [](const QJsonValue& value) {
        if (!value.isArray() || value.toArray().isEmpty() || value.toArray().size() > 500)
            throw BadParams{QStringLiteral("topics is not a list of 1 to 500 topics")};
        QStringList topics;
        for (const QJsonValue& topic : value.toArray()) {
            if (!isTopic(topic))
                throw BadParams{QStringLiteral("a topic is not 64 lower-case hex digits")};
            topics.append(topic.toString());
        }
        return topics;
    };
    auto topicOf = [](const QJsonValue& value) {
        if (!isTopic(value))
            throw BadParams{QStringLiteral("topic is not 64 lower-case hex digits")};
        return value.toString();
    };
    Client& client = m_clients[socket];
    if (method == QStringLiteral("irn_publish"))
        return publish(socket, params);
    if (method == QStringLiteral("irn_batchPublish")) {
        const QJsonArray messages = params.value(QStringLiteral("messages")).toArray();
        if (messages.isEmpty() || messages.size() > 500)
            throw BadParams{QStringLiteral("messages is not a list of 1 to 500 messages")};
        for (const QJsonValue& message : messages) {
            if (!message.isObject())
                throw BadParams{QStringLiteral("a message is not an object")};
            publish(socket, message.toObject());
        }
        return true;
    }
    if (method == QStringLiteral("wc_proposeSession")) {
        // The dapp SDK's own way to send a proposal: published on the pairing topic under the proposal's tag,
        // and the sender subscribed to that topic for the answer, under the id the SDK derives for it.
        const QString topic = topicOf(params.value(QStringLiteral("pairingTopic")));
        QString& subscription = client.subscriptions[topic];
        if (subscription.isEmpty())
            subscription = messageIdOf(topic + client.clientId);
        QJsonObject message{{QStringLiteral("topic"), topic},
                            {QStringLiteral("message"), params.value(QStringLiteral("sessionProposal"))},
                            {QStringLiteral("ttl"), params.value(QStringLiteral("ttl"))},
                            {QStringLiteral("tag"), kSessionProposeTag}};
        if (params.contains(QStringLiteral("attestation")))
            message.insert(QStringLiteral("attestation"), params.value(QStringLiteral("attestation")));
        return publish(socket, message);
    }
    if (method == QStringLiteral("irn_subscribe"))
        return subscribe(socket, topicOf(params.value(QStringLiteral("topic"))));
    if (method == QStringLiteral("irn_batchSubscribe")) {
        QJsonArray ids;
        for (const QString& topic : topicsOf(params.value(QStringLiteral("topics"))))
            ids.append(subscribe(socket, topic));
        return ids;
    }
    if (method == QStringLiteral("irn_unsubscribe")) {
        const QString topic = topicOf(params.value(QStringLiteral("topic")));
        if (!params.value(QStringLiteral("id")).isString())
            throw BadParams{QStringLiteral("id is not a subscription id")};
        if (client.subscriptions.value(topic) == params.value(QStringLiteral("id")).toString())
            client.subscriptions.remove(topic);
        return true;
    }
    if (method == QStringLiteral("irn_batchUnsubscribe")) {
        const QJsonArray subscriptions = params.value(QStringLiteral("subscriptions")).toArray();
        if (subscriptions.isEmpty() || subscriptions.size() > 500)
            throw BadParams{QStringLiteral("subscriptions is not a list of 1 to 500")};
        for (const QJsonValue& value : subscriptions) {
            const QJsonObject subscription = value.toObject();
            const QString topic = topicOf(subscription.value(QStringLiteral("topic")));
            if (client.subscriptions.value(topic) == subscription.value(QStringLiteral("id")).toString())
                client.subscriptions.remove(topic);
        }
        return true;
    }
    if (method == QStringLiteral("irn_fetchMessages"))
        return fetch(socket, {topicOf(params.value(QStringLiteral("topic")))});
    if (method == QStringLiteral("irn_batchFetchMessages"))
        return fetch(socket, topicsOf(params.value(QStringLiteral("topics"))));
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue FakeWalletConnectRelay::publish(QWebSocket* socket, const QJsonObject& params) {
    if (!isTopic(params.value(QStringLiteral("topic"))))
        throw BadParams{QStringLiteral("topic is not 64 lower-case hex digits")};
    const QJsonValue message = params.value(QStringLiteral("message"));
    if (!message.isString() || message.toString().isEmpty())
        throw BadParams{QStringLiteral("message is not a text")};
    const auto ttl = whole(params.value(QStringLiteral("ttl")), kMinTtl, kMaxTtl);
    if (!ttl)
        throw BadParams{QStringLiteral("ttl is not a whole number of seconds from 10 to 30 days")};
    const auto tag = whole(params.value(QStringLiteral("tag")), 0, 0xffffffffLL);
    if (!tag)
        throw BadParams{QStringLiteral("tag is not a 32-bit whole number")};
    const QJsonValue attestation = params.value(QStringLiteral("attestation"));
    if (!(attestation.isUndefined() || attestation.isNull() || attestation.isString()))
        throw BadParams{QStringLiteral("attestation is not a text")};
    const QString clientId = m_clients.value(socket).clientId;
    published.append(
        {clientId, params.value(QStringLiteral("topic")).toString(), message.toString(), *tag, *ttl});
    if (!dropPublishes)
        store(clientId, params.value(QStringLiteral("topic")).toString(), message.toString(), *tag, *ttl);
    return true;
}

QString FakeWalletConnectRelay::subscribe(QWebSocket* socket, const QString& topic) {
    Client& client = m_clients[socket];
    QString& id = client.subscriptions[topic];
    if (id.isEmpty()) {
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        id = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    }
    return id;
}

QJsonObject FakeWalletConnectRelay::fetch(QWebSocket* socket, const QStringList& topics) {
    const QString clientId = m_clients.value(socket).clientId;
    QJsonArray messages;
    bool hasMore = false;
    for (Stored& stored : m_mailbox) {
        if (!topics.contains(stored.topic) || stored.publisher == clientId ||
            stored.acknowledgedBy.contains(clientId))
            continue;
        if (messages.size() >= fetchPageSize) {
            hasMore = true;
            break;
        }
        // A fetched message counts as delivered to this client.
        stored.acknowledgedBy.insert(clientId);
        messages.append(QJsonObject{{QStringLiteral("topic"), stored.topic},
                                    {QStringLiteral("message"), stored.message},
                                    {QStringLiteral("publishedAt"), stored.publishedAt},
                                    {QStringLiteral("tag"), stored.tag}});
    }
    return {{QStringLiteral("messages"), messages}, {QStringLiteral("hasMore"), hasMore}};
}

QString FakeWalletConnectRelay::publishFromPeer(const QString& topic, const QString& message, qint64 tag,
                                                qint64 ttl) {
    expire();
    store(QStringLiteral("did:key:peer-not-connected"), topic, message, tag, ttl);
    return messageIdOf(message);
}

void FakeWalletConnectRelay::store(const QString& publisher, const QString& topic, const QString& message,
                                   qint64 tag, qint64 ttl) {
    const QString id = messageIdOf(message);
    // The same message again (a publish retried) is the same message: kept and pushed once.
    for (const Stored& stored : std::as_const(m_mailbox))
        if (stored.id == id && stored.topic == topic)
            return;
    const qint64 now = nowMs();
    m_mailbox.append(Stored{id, topic, message, publisher, tag, now, now + ttl * 1000, {}});
    const Stored& stored = m_mailbox.constLast();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        if (it->subscriptions.contains(topic) && it->clientId != publisher)
            push(it.key(), stored);
}

void FakeWalletConnectRelay::push(QWebSocket* socket, const Stored& stored) {
    const QString subscriptionId = m_clients.value(socket).subscriptions.value(stored.topic);
    const int copies = duplicatePushes ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        if (pushDelayMs > 0)
            QTimer::singleShot(pushDelayMs, this,
                               [this, socket = QPointer<QWebSocket>(socket), subscriptionId, id = stored.id] {
                                   sendPush(socket, subscriptionId, id);
                               });
        else
            sendPush(socket, subscriptionId, stored.id);
    }
}

void FakeWalletConnectRelay::sendPush(QPointer<QWebSocket> socket, QString subscriptionId,
                                      QString messageId) {
    if (!socket || !m_clients.contains(socket.data()))
        return;
    const Stored* stored = nullptr;
    for (const Stored& candidate : std::as_const(m_mailbox))
        if (candidate.id == messageId)
            stored = &candidate;
    if (!stored)
        return;
    // Ids that a double holds exactly, so that a JavaScript peer echoes them unchanged in its ack.
    const qint64 pushId = nowMs() * 1000 + (m_nextPushId++ % 1000);
    m_clients[socket.data()].pendingPushes.insert(pushId, messageId);
    ++pushes;
    socket->sendTextMessage(
        compact(QJsonObject{{QStringLiteral("id"), pushId},
                            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                            {QStringLiteral("method"), QStringLiteral("irn_subscription")},
                            {QStringLiteral("params"),
                             QJsonObject{{QStringLiteral("id"), subscriptionId},
                                         {QStringLiteral("data"),
                                          QJsonObject{{QStringLiteral("topic"), stored->topic},
                                                      {QStringLiteral("message"), stored->message},
                                                      {QStringLiteral("attestation"), QJsonValue::Null},
                                                      {QStringLiteral("publishedAt"), stored->publishedAt},
                                                      {QStringLiteral("tag"), stored->tag}}}}}}));
}

void FakeWalletConnectRelay::sendRaw(const QString& frame) {
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
        it.key()->sendTextMessage(frame);
}

void FakeWalletConnectRelay::expire() {
    const qint64 now = nowMs();
    m_mailbox.removeIf([now](const Stored& stored) { return stored.expiresAt <= now; });
}

} // namespace qvwc::test
