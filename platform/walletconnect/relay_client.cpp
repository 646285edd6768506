#include "walletconnect/relay_client.h"

#include <sodium.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <cmath>
#include <coroutine>
#include <optional>
#include <utility>

namespace qvwc {

namespace {

constexpr qsizetype kMaxSubscriptionIdLength = 128;
constexpr qsizetype kMaxRelayErrorLength = 200;
constexpr int kBatchLimit = 500;

bool isTopic(const QString& topic) {
    if (topic.size() != 64)
        return false;
    for (QChar c : topic)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// A JSON number that is a whole number within [min, max]; a fraction, a text or a number out of range is not.
std::optional<qint64> whole(const QJsonValue& value, qint64 min, qint64 max) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < double(min) || d > double(max))
        return std::nullopt;
    const qint64 exact = value.toInteger();
    if (exact < min || exact > max)
        return std::nullopt;
    return exact;
}

// A one-shot timer owned by `context`, so that it ends with it.
void after(int ms, QObject* context, std::function<void()> action) {
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start(ms);
}

QString messageIdOf(const QString& message) {
    return QString::fromLatin1(
        QCryptographicHash::hash(message.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

struct RelayClient::Reply {
    enum class Outcome { Answered, Refused, Lost, TimedOut, Closed };
    Outcome outcome = Outcome::Lost;
    QJsonValue result;
    QString error; // the relay's message when refused, shortened
};

// A one-shot result that one coroutine waits for. Completion resumes the waiter from the event loop, so
// that it never runs inside the frame handler that completed it; the client's destructor resumes the
// remaining waiters itself, with Closed, before it goes.
class RelayClient::Latch : public std::enable_shared_from_this<Latch> {
public:
    explicit Latch(QObject* owner) : m_owner(owner) {}

    void complete(Reply reply) {
        if (m_done)
            return;
        m_done = true;
        m_reply = std::move(reply);
        if (m_waiter)
            QMetaObject::invokeMethod(
                m_owner, [self = shared_from_this()] { self->resume(); }, Qt::QueuedConnection);
    }
    void resume() {
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }
    // What a coroutine awaits; it holds the latch, so a copy made on the way waits for the same result.
    struct Wait {
        std::shared_ptr<Latch> latch;
        bool await_ready() const { return latch->m_done; }
        void await_suspend(std::coroutine_handle<> waiter) { latch->m_waiter = waiter; }
        Reply await_resume() const { return latch->m_reply; }
    };

private:
    QObject* m_owner;
    bool m_done = false;
    Reply m_reply;
    std::coroutine_handle<> m_waiter;
};

RelayClient::RelayClient(RelayIdentity identity, RelayClientSettings settings, QObject* parent)
    : QObject(parent), m_identity(relayIdentityFromSeed(identity.seed)), m_settings(std::move(settings)) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
    const QString scheme = m_settings.relayUrl.scheme();
    if ((scheme != QStringLiteral("wss") && scheme != QStringLiteral("ws")) || m_settings.relayUrl.hasQuery())
        fail(ErrorKind::InvalidUri,
             QStringLiteral("the relay URL is not a ws:// or wss:// URL without query"));
}

RelayClient::~RelayClient() {
    m_wanted = false;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    m_pending.clear();
    // Waiters resumed here see Closed and leave without touching the client.
    const QList<std::weak_ptr<Latch>> latches = std::exchange(m_latches, {});
    for (const std::weak_ptr<Latch>& weak : latches)
        if (const std::shared_ptr<Latch> latch = weak.lock()) {
            latch->complete({Reply::Outcome::Closed, {}, {}});
            latch->resume();
        }
}

void RelayClient::setIdentity(RelayIdentity identity) {
    m_identity = relayIdentityFromSeed(identity.seed);
}

QString RelayClient::clientId() const {
    return didKeyOf(m_identity.publicKey);
}

qint64 RelayClient::now() const {
    return m_settings.nowMs ? m_settings.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void RelayClient::start() {
    m_wanted = true;
    if (!m_socket)
        connectNow();
}

void RelayClient::stop() {
    m_wanted = false;
    if (m_socket)
        m_socket->abort();
}

QStringList RelayClient::topics() const {
    QStringList list(m_topics.begin(), m_topics.end());
    list.sort();
    return list;
}

void RelayClient::connectNow() {
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(quint64(m_settings.maxFrameBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(m_settings.maxFrameBytes));
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] { connected(socket); });
    connect(socket, &QWebSocket::stateChanged, this, [this, socket](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            disconnected(socket);
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { frame(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this](const QByteArray&) { drop(QStringLiteral("a binary frame")); });
    // A handshake that hangs counts as a failed connection.
    after(m_settings.requestTimeoutMs, socket, [socket] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            socket->abort();
    });

    // A fresh subject for every connection, as the relay expects.
    const qint64 issuedAt = now() / 1000;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("auth"),
                       signRelayJwt(m_identity, randomJwtSubject(), m_settings.relayUrl.toString(), issuedAt,
                                    m_settings.tokenLifetimeSeconds));
    if (!m_settings.projectId.isEmpty())
        query.addQueryItem(QStringLiteral("projectId"), m_settings.projectId);
    QUrl url = m_settings.relayUrl;
    url.setQuery(query);
    socket->open(url);
}

void RelayClient::connected(QWebSocket* socket) {
    if (socket != m_socket)
        return;
    m_online = true;
    m_reconnectDelayMs = 0;
    const QList<std::weak_ptr<Latch>> waiting = std::exchange(m_waitingForOnline, {});
    for (const std::weak_ptr<Latch>& weak : waiting)
        if (const std::shared_ptr<Latch> latch = weak.lock())
            latch->complete({Reply::Outcome::Answered, {}, {}});
    emit onlineChanged(true);
    resubscribe();
}

void RelayClient::disconnected(QWebSocket* socket) {
    socket->deleteLater();
    if (socket != m_socket)
        return;
    m_socket = nullptr;
    m_subscriptionIds.clear();
    const bool wasOnline = std::exchange(m_online, false);
    // Requests on this connection have no answer coming.
    const QHash<qint64, Pending> pending = std::exchange(m_pending, {});
    for (const Pending& request : pending)
        request.done({Reply::Outcome::Lost, {}, {}});
    if (m_wanted) {
        m_reconnectDelayMs = m_reconnectDelayMs == 0
                                 ? m_settings.reconnectMinDelayMs
                                 : std::min(m_reconnectDelayMs * 2, m_settings.reconnectMaxDelayMs);
        after(m_reconnectDelayMs, this, [this] {
            if (m_wanted && !m_socket)
                connectNow();
        });
    }
    if (wasOnline)
        emit onlineChanged(false);
    else if (m_wanted)
        emit connectionFailed();
}

void RelayClient::resubscribe() {
    const QStringList all = topics();
    for (qsizetype from = 0; from < all.size(); from += kBatchLimit) {
        const QStringList batch = all.mid(from, kBatchLimit);
        call(QStringLiteral("irn_batchSubscribe"),
             {{QStringLiteral("topics"), QJsonArray::fromStringList(batch)}},
             [this, batch, guard = QPointer<RelayClient>(this)](const Reply& reply) {
                 if (!guard)
                     return;
                 const QJsonArray ids = reply.result.toArray();
                 if (reply.outcome != Reply::Outcome::Answered || ids.size() != batch.size()) {
                     if (reply.outcome == Reply::Outcome::Answered ||
                         reply.outcome == Reply::Outcome::Refused)
                         drop(QStringLiteral("the relay did not take the topics again"));
                     return;
                 }
                 for (qsizetype i = 0; i < batch.size(); ++i)
                     if (ids[i].isString() && ids[i].toString().size() <= kMaxSubscriptionIdLength &&
                         m_topics.contains(batch[i]))
                         m_subscriptionIds.insert(batch[i], ids[i].toString());
             });
    }
}

qint64 RelayClient::nextRequestId() {
    // Milliseconds followed by six random digits: unique across clients and connections.
    qint64 id = 0;
    do
        id = now() * 1000000 + qint64(randombytes_uniform(1000000));
    while (m_pending.contains(id));
    return id;
}

void RelayClient::send(const QJsonObject& frame) {
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void RelayClient::call(const QString& method, const QJsonObject& params, Done done) {
    if (!m_online || !m_socket) {
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done)] {
                done({Reply::Outcome::Lost, {}, {}});
            },
            Qt::QueuedConnection);
        return;
    }
    const qint64 id = nextRequestId();
    m_pending.insert(id, Pending{std::move(done), m_socket});
    send({{QStringLiteral("id"), id},
          {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("method"), method},
          {QStringLiteral("params"), params}});
    after(m_settings.requestTimeoutMs, this, [this, id] {
        const auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        const Done timedOut = std::move(it->done);
        m_pending.erase(it);
        timedOut({Reply::Outcome::TimedOut, {}, {}});
    });
}

QCoro::Task<RelayClient::Reply> RelayClient::request(QString method, QJsonObject params, int attempts) {
    auto latchFor = [this] {
        auto latch = std::make_shared<Latch>(this);
        m_latches.removeIf([](const std::weak_ptr<Latch>& weak) { return weak.expired(); });
        m_latches.append(latch);
        return latch;
    };
    Reply last;
    for (int attempt = 0; attempt < std::max(attempts, 1); ++attempt) {
        if (!m_online) {
            const std::shared_ptr<Latch> online = latchFor();
            m_waitingForOnline.append(online);
            after(m_settings.requestTimeoutMs, this, [weak = std::weak_ptr<Latch>(online)] {
                if (const std::shared_ptr<Latch> latch = weak.lock())
                    latch->complete(Reply{Reply::Outcome::TimedOut, QJsonValue(), QString()});
            });
            const Reply came = co_await Latch::Wait{online};
            if (came.outcome == Reply::Outcome::Closed)
                co_return came;
            if (!m_online) {
                last = came;
                continue;
            }
        }
        const std::shared_ptr<Latch> answer = latchFor();
        call(method, params, [weak = std::weak_ptr<Latch>(answer)](const Reply& reply) {
            if (const std::shared_ptr<Latch> latch = weak.lock())
                latch->complete(reply);
        });
        const Reply reply = co_await Latch::Wait{answer};
        if (reply.outcome == Reply::Outcome::Answered || reply.outcome == Reply::Outcome::Refused ||
            reply.outcome == Reply::Outcome::Closed)
            co_return reply;
        last = reply;
    }
    co_return last;
}

namespace {

[[noreturn]] void failReply(const QString& what, const QString& relayError, bool refused) {
    if (refused)
        fail(ErrorKind::RelayRefused, what + QStringLiteral(": the relay refused it (") + relayError + u')');
    fail(ErrorKind::RelayUnavailable, what + QStringLiteral(": no answer from the relay"));
}

void checkTopic(const QString& topic) {
    if (!isTopic(topic))
        fail(ErrorKind::InvalidKey, QStringLiteral("a relay topic is 64 lower-case hex digits"));
}

} // namespace

QCoro::Task<QString> RelayClient::subscribe(QString topic) {
    checkTopic(topic);
    m_topics.insert(topic);
    QJsonObject params;
    params.insert(QString::fromLatin1("topic"), topic);
    const Reply reply =
        co_await request(QString::fromLatin1("irn_subscribe"), params, m_settings.publishAttempts);
    if (reply.outcome == Reply::Outcome::Closed)
        fail(ErrorKind::RelayUnavailable, QString::fromLatin1("the relay connection was closed"));
    if (reply.outcome != Reply::Outcome::Answered) {
        if (reply.outcome == Reply::Outcome::Refused)
            m_topics.remove(topic);
        failReply(QString::fromLatin1("subscribing"), reply.error, reply.outcome == Reply::Outcome::Refused);
    }
    const QString id = reply.result.toString();
    if (!reply.result.isString() || id.isEmpty() || id.size() > kMaxSubscriptionIdLength)
        fail(ErrorKind::RelayRefused,
             QString::fromLatin1("subscribing: the relay's answer is not a subscription id"));
    if (m_topics.contains(topic))
        m_subscriptionIds.insert(topic, id);
    co_return id;
}

QCoro::Task<> RelayClient::unsubscribe(QString topic) {
    checkTopic(topic);
    m_topics.remove(topic);
    const QString id = m_subscriptionIds.take(topic);
    // Offline there is nothing to undo: the relay forgets subscriptions with their connection.
    if (id.isEmpty() || !m_online)
        co_return;
    QJsonObject params;
    params.insert(QString::fromLatin1("topic"), topic);
    params.insert(QString::fromLatin1("id"), id);
    const Reply reply = co_await request(QString::fromLatin1("irn_unsubscribe"), params, 1);
    if (reply.outcome == Reply::Outcome::Refused)
        failReply(QString::fromLatin1("unsubscribing"), reply.error, true);
}

QCoro::Task<> RelayClient::publish(QString topic, QString message, quint32 tag, qint64 ttlSeconds) {
    checkTopic(topic);
    // Room for the request around the message, so that the frame stays within what any peer takes.
    if (message.isEmpty() || message.toUtf8().size() > m_settings.maxFrameBytes - 1024)
        fail(ErrorKind::InvalidEnvelope,
             QString::fromLatin1("a relay message is empty or above the frame cap"));
    QJsonObject params;
    params.insert(QString::fromLatin1("topic"), topic);
    params.insert(QString::fromLatin1("message"), message);
    params.insert(QString::fromLatin1("ttl"), ttlSeconds);
    params.insert(QString::fromLatin1("tag"), qint64(tag));
    const Reply reply =
        co_await request(QString::fromLatin1("irn_publish"), params, m_settings.publishAttempts);
    if (reply.outcome == Reply::Outcome::Closed)
        fail(ErrorKind::RelayUnavailable, QString::fromLatin1("the relay connection was closed"));
    if (reply.outcome != Reply::Outcome::Answered)
        failReply(QString::fromLatin1("publishing"), reply.error, reply.outcome == Reply::Outcome::Refused);
    if (reply.result != QJsonValue(true))
        fail(ErrorKind::RelayRefused, QString::fromLatin1("publishing: the relay did not take the message"));
}

void RelayClient::drop(const QString& reason) {
    emit frameDropped(reason);
}

void RelayClient::answerError(const QJsonValue& id, int code, const QString& message) {
    send({{QStringLiteral("id"), id},
          {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("error"),
           QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}});
}

RelayFrame readRelayFrame(QStringView text) {
    RelayFrame out;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        out.reason = QStringLiteral("a frame that is not a JSON object");
        return out;
    }
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("jsonrpc")) != QStringLiteral("2.0")) {
        out.reason = QStringLiteral("a frame that is not JSON-RPC 2.0");
        return out;
    }
    out.id = whole(object.value(QStringLiteral("id")), 0, std::numeric_limits<qint64>::max());

    if (object.contains(QStringLiteral("method"))) {
        if (object.value(QStringLiteral("method")) != QStringLiteral("irn_subscription")) {
            out.kind = RelayFrame::Kind::Request;
            out.reason = QStringLiteral("a request that a relay does not make");
            return out;
        }
        if (!out.id) {
            out.reason = QStringLiteral("a push without a usable id");
            return out;
        }
        const QJsonObject params = object.value(QStringLiteral("params")).toObject();
        const QJsonObject data = params.value(QStringLiteral("data")).toObject();
        const QJsonValue subscriptionId = params.value(QStringLiteral("id"));
        const QJsonValue topic = data.value(QStringLiteral("topic"));
        const QJsonValue message = data.value(QStringLiteral("message"));
        const QJsonValue attestation = data.value(QStringLiteral("attestation"));
        const std::optional<qint64> publishedAt =
            whole(data.value(QStringLiteral("publishedAt")), 0, qint64(1) << 53);
        const std::optional<qint64> tag = whole(data.value(QStringLiteral("tag")), 0, 0xffffffffLL);
        out.kind = RelayFrame::Kind::BadPush;
        if (!subscriptionId.isString() || subscriptionId.toString().size() > kMaxSubscriptionIdLength)
            out.reason = QStringLiteral("a push without a subscription id");
        else if (!topic.isString() || !isTopic(topic.toString()))
            out.reason = QStringLiteral("a push whose topic is not 64 lower-case hex digits");
        else if (!message.isString() || message.toString().isEmpty())
            out.reason = QStringLiteral("a push without a message");
        else if (!publishedAt || !tag)
            out.reason = QStringLiteral("a push whose time or tag is not a whole number in range");
        else if (!(attestation.isUndefined() || attestation.isNull() || attestation.isString()))
            out.reason = QStringLiteral("a push whose attestation is not a text");
        if (!out.reason.isEmpty())
            return out;
        out.kind = RelayFrame::Kind::Push;
        out.message = RelayMessage{topic.toString(), message.toString(), messageIdOf(message.toString()),
                                   *publishedAt, quint32(*tag)};
        return out;
    }

    if (object.value(QStringLiteral("error")).isObject()) {
        out.kind = RelayFrame::Kind::Answer;
        out.refused = true;
        const QJsonValue message =
            object.value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
        out.error =
            message.isString() ? message.toString().left(kMaxRelayErrorLength) : QStringLiteral("no reason");
    } else if (object.contains(QStringLiteral("result"))) {
        out.kind = RelayFrame::Kind::Answer;
        out.result = object.value(QStringLiteral("result"));
    } else {
        out.kind = RelayFrame::Kind::Answer;
        out.reason = QStringLiteral("an answer with neither result nor error");
    }
    return out;
}

void RelayClient::frame(QWebSocket* socket, const QString& text) {
    if (socket != m_socket)
        return;
    if (text.size() > m_settings.maxFrameBytes)
        return drop(QStringLiteral("a frame above the size cap"));
    RelayFrame read = readRelayFrame(text);
    switch (read.kind) {
    case RelayFrame::Kind::Invalid:
        return drop(read.reason);
    case RelayFrame::Kind::Request:
        if (read.id)
            answerError(QJsonValue(*read.id), -32601, QStringLiteral("Method not found"));
        return drop(read.reason);
    case RelayFrame::Kind::BadPush:
        answerError(QJsonValue(*read.id), -32602, QStringLiteral("Invalid params"));
        return drop(read.reason);
    case RelayFrame::Kind::Push:
        return push(*read.id, read.message);
    case RelayFrame::Kind::Answer:
        break;
    }
    const auto it = read.id ? m_pending.find(*read.id) : m_pending.end();
    if (it == m_pending.end() || it->socket != socket)
        return drop(QStringLiteral("an answer to no request of ours"));
    if (!read.reason.isEmpty())
        return drop(read.reason);
    Reply reply;
    reply.outcome = read.refused ? Reply::Outcome::Refused : Reply::Outcome::Answered;
    reply.error = read.error;
    reply.result = read.result;
    const Done done = std::move(it->done);
    m_pending.erase(it);
    done(reply);
}

void RelayClient::push(qint64 id, const RelayMessage& received) {
    const QJsonObject ack{{QStringLiteral("id"), id},
                          {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                          {QStringLiteral("result"), true}};
    // Acknowledged in every case, so that the relay does not keep sending what we will not use.
    if (!m_topics.contains(received.topic)) {
        send(ack);
        return drop(QStringLiteral("a push for a topic not subscribed"));
    }
    if (m_seenIds.contains(received.messageId)) {
        send(ack);
        return drop(QStringLiteral("a message delivered again"));
    }
    m_seenIds.insert(received.messageId);
    m_seenOrder.enqueue(received.messageId);
    while (m_seenOrder.size() > std::max(m_settings.rememberedMessageIds, 1))
        m_seenIds.remove(m_seenOrder.dequeue());
    const QPointer<RelayClient> guard(this);
    emit messageReceived(received);
    if (guard)
        send(ack);
}

} // namespace qvwc
