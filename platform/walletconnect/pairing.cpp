#include "walletconnect/pairing.h"

#include "walletconnect/envelope.h"
#include "walletconnect/keys.h"
#include "walletconnect/sign_messages.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>

#include <sodium.h>

namespace qvwc {

namespace {

// Request ids remembered per pairing topic to refuse a replay.
constexpr qsizetype kRememberedRequestIds = 1024;

// The link's parts, checked; not a coroutine, so that its error texts are built outside one.
PairingUri readPairingLink(const QString& uri, qint64 nowSeconds) {
    PairingUri link = parsePairingUri(uri);
    if (link.relayProtocol != QStringLiteral("irn"))
        fail(ErrorKind::InvalidUri, QStringLiteral("the pairing link names another relay protocol"));
    if (link.topic != topicOfKey(link.symKey))
        fail(ErrorKind::InvalidUri, QStringLiteral("the pairing link's topic is not the hash of its key"));
    if (link.expiryTimestamp && *link.expiryTimestamp <= nowSeconds)
        fail(ErrorKind::InvalidUri, QStringLiteral("the pairing link has expired"));
    return link;
}

} // namespace

PairingClient::PairingClient(RelayClient& relay, std::function<qint64()> nowMs, QObject* parent)
    : QObject(parent), m_relay(relay), m_nowMs(std::move(nowMs)) {
    connect(&m_relay, &RelayClient::messageReceived, this, &PairingClient::received);
}

qint64 PairingClient::now() const {
    return m_nowMs ? m_nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<PairingUri> PairingClient::pair(QString uri) {
    const PairingUri link = readPairingLink(uri, now() / 1000);
    m_keys.insert(link.topic, link.symKey);
    try {
        co_await m_relay.subscribe(link.topic);
    } catch (const WalletConnectError& error) {
        // A topic the relay refuses is no pairing; one it could not be asked about yet is kept, as the
        // relay connection subscribes it when it is back.
        if (error.kind() != ErrorKind::RelayUnavailable)
            m_keys.remove(link.topic);
        throw;
    }
    co_return link;
}

namespace {

QJsonObject trueResult(qint64 id) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("result"), true}};
}

QJsonObject pairingDeleteBody(qint64 id) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("method"), QStringLiteral("wc_pairingDelete")},
            {QStringLiteral("params"),
             QJsonObject{{QStringLiteral("code"), 6000},
                         {QStringLiteral("message"), QStringLiteral("User disconnected.")}}}};
}

} // namespace

qint64 newRequestId(qint64 nowMs) {
    // Milliseconds and three random digits, so that two requests of one millisecond differ.
    return nowMs * 1000 + qint64(randombytes_uniform(1000));
}

QCoro::Task<> PairingClient::restore(QString topic, QByteArray symKey) {
    if (symKey.size() != kKeyBytes || topicOfKey(symKey) != topic)
        fail(ErrorKind::InvalidKey, QString::fromLatin1("a kept pairing whose key does not match its topic"));
    m_keys.insert(topic, symKey);
    try {
        co_await m_relay.subscribe(topic);
    } catch (const WalletConnectError& error) {
        // Unreachable now: the relay connection subscribes the topic when it is back.
        if (error.kind() != ErrorKind::RelayUnavailable)
            throw;
    }
}

QCoro::Task<> PairingClient::publish(QString topic, QJsonObject body, quint32 tag, qint64 ttlSeconds) {
    const auto key = m_keys.constFind(topic);
    if (key == m_keys.constEnd())
        fail(ErrorKind::InvalidKey, QString::fromLatin1("no pairing on this topic"));
    const QString sealed =
        envelopeToWire(sealType0(*key, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    co_await m_relay.publish(topic, sealed, tag, ttlSeconds);
}

QCoro::Task<> PairingClient::remove(QString topic) {
    if (!m_keys.contains(topic))
        co_return;
    try {
        co_await publish(topic, pairingDeleteBody(newRequestId(now())), kPairingDeleteTag, kPairingDeleteTtl);
    } catch (const WalletConnectError&) {
        // The pairing goes all the same; the peer's copy expires on its own.
    }
    co_await forget(topic);
}

QCoro::Task<> PairingClient::forget(QString topic) {
    m_keys.remove(topic);
    m_seenRequests.remove(topic);
    m_seenOrder.remove(topic);
    co_await m_relay.unsubscribe(topic);
}

QCoro::Task<> PairingClient::answerPairingRequest(QString topic, qint64 id, QString method) {
    const bool deletion = method == QString::fromLatin1("wc_pairingDelete");
    const QPointer<PairingClient> alive(this);
    try {
        co_await publish(topic, trueResult(id),
                         deletion ? kPairingDeleteResponseTag : kPairingPingResponseTag,
                         deletion ? kPairingDeleteTtl : kPairingPingTtl);
    } catch (const WalletConnectError&) {
        // An answer that did not go out is not retried; the peer asks again or gives up.
    }
    if (!alive || !deletion || !m_keys.contains(topic))
        co_return;
    try {
        co_await forget(topic);
    } catch (const WalletConnectError&) {
        // Forgotten here already; the relay drops the subscription with the connection.
    }
    if (alive)
        emit pairingDeleted(topic);
}

bool PairingClient::firstTime(const QString& topic, qint64 id) {
    QSet<qint64>& seen = m_seenRequests[topic];
    if (seen.contains(id))
        return false;
    seen.insert(id);
    QQueue<qint64>& order = m_seenOrder[topic];
    order.enqueue(id);
    while (order.size() > kRememberedRequestIds)
        seen.remove(order.dequeue());
    return true;
}

void PairingClient::received(const RelayMessage& message) {
    const auto key = m_keys.constFind(message.topic);
    if (key == m_keys.constEnd())
        return; // another layer's topic
    auto dropped = [&](const QString& reason) { emit messageDropped(message.topic, reason); };
    QByteArray body;
    try {
        const QByteArray serialized = envelopeFromWire(message.message);
        if (readEnvelopeHeader(serialized).type != EnvelopeType::Type0)
            return dropped(QStringLiteral("an envelope of another type on a pairing topic"));
        body = openEnvelope(serialized, *key);
    } catch (const WalletConnectError&) {
        return dropped(QStringLiteral("an envelope that does not open with the pairing key"));
    }
    RpcMessage rpc;
    try {
        rpc = readRpcMessage(body);
    } catch (const WalletConnectError& error) {
        return dropped(QString::fromUtf8(error.what()));
    }
    const QString& method = rpc.method;
    const bool request = rpc.kind == RpcMessage::Kind::Request;
    const bool ping = request && method == QStringLiteral("wc_pairingPing") && message.tag == kPairingPingTag;
    const bool deletion =
        request && method == QStringLiteral("wc_pairingDelete") && message.tag == kPairingDeleteTag;
    if (ping || deletion) {
        if (!firstTime(message.topic, rpc.id))
            return dropped(QStringLiteral("a request id seen before on this topic"));
        answerPairingRequest(message.topic, rpc.id, method);
        return;
    }
    if (request && method == QStringLiteral("wc_sessionAuthenticate") &&
        message.tag == kSessionAuthenticateTag) {
        AuthenticateRequest authenticate;
        try {
            authenticate =
                readAuthenticateRequest(message.topic, rpc.id, rpc.params.toObject(), now() / 1000);
        } catch (const WalletConnectError& error) {
            return dropped(QString::fromUtf8(error.what()));
        }
        if (!firstTime(message.topic, rpc.id))
            return dropped(QStringLiteral("a request id seen before on this topic"));
        emit authenticateRequested(authenticate);
        return;
    }
    if (!request || method != QStringLiteral("wc_sessionPropose"))
        return dropped(QStringLiteral("a message the pairing step does not take"));
    if (message.tag != kSessionProposeTag)
        return dropped(QStringLiteral("a proposal under another tag"));
    if (!rpc.params.isObject())
        return dropped(QStringLiteral("a proposal without params"));
    SessionProposal proposal;
    try {
        proposal = readSessionProposal(message.topic, rpc.id, rpc.params.toObject(), now() / 1000);
    } catch (const WalletConnectError& error) {
        return dropped(QString::fromUtf8(error.what()));
    }
    // Counted only once read, so that a garbled copy does not shadow the real request.
    if (!firstTime(message.topic, rpc.id))
        return dropped(QStringLiteral("a request id seen before on this topic"));
    emit sessionProposed(proposal);
}

} // namespace qvwc
