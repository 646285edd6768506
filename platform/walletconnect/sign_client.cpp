#include "walletconnect/sign_client.h"

#include "walletconnect/approved_namespaces.h"
#include "walletconnect/envelope.h"
#include "walletconnect/keys.h"

#include "prefs/preferences.h"
#include "securestore/secure_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <cmath>
#include <exception>

namespace qvwc {

namespace {

constexpr qsizetype kRememberedIdsPerSession = 256;
constexpr qsizetype kMaxPendingRequests = 64;
constexpr qint64 kActivePairingSeconds = 30 * 24 * 3600;
constexpr qint64 kRequestTtl = 300;
constexpr qint64 kLongTtl = 86400;
constexpr qint64 kPingTtl = 30;
constexpr double kMaxJsonInteger = 9007199254740991.0;

QString l1(const char* text) {
    return QString::fromLatin1(text);
}

const QString kPrefsSessions = QStringLiteral("walletconnect.sessions");
const QString kPrefsPairings = QStringLiteral("walletconnect.pairings");
const QString kPrefsPending = QStringLiteral("walletconnect.pendingRequests");
const QString kPrefsSeen = QStringLiteral("walletconnect.seenRequestIds");
const QString kPrefsPendingAuthenticate = QStringLiteral("walletconnect.pendingAuthenticate");
const QString kPrefsPairingPeers = QStringLiteral("walletconnect.pairingPeers");
const QString kSecureIdentity = QStringLiteral("walletconnect.relayIdentity");

QString symKeyName(const QString& topic) {
    return QStringLiteral("walletconnect.symKey.") + topic;
}
QString privateKeyName(const QString& publicKeyHex) {
    return QStringLiteral("walletconnect.privateKey.") + publicKeyHex;
}

std::optional<qint64> positiveWhole(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > kMaxJsonInteger)
        return std::nullopt;
    return value.toInteger();
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QJsonObject rpcRequest(qint64 id, const QString& method, const QJsonObject& params) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("method"), method},
            {QStringLiteral("params"), params}};
}
QJsonObject rpcResult(qint64 id, const QJsonValue& result) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("result"), result}};
}
QJsonObject rpcError(qint64 id, int code, const QString& message) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
            {QStringLiteral("error"),
             QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}
QJsonObject expiredAnswer(qint64 id) {
    return rpcError(id, kSessionRequestExpired, QStringLiteral("Session request expired."));
}
QJsonObject irnRelay() {
    return {{QStringLiteral("protocol"), QStringLiteral("irn")}};
}
QJsonObject approveResult(const QByteArray& responderPublicKey) {
    return {{QStringLiteral("relay"), irnRelay()},
            {QStringLiteral("responderPublicKey"), hex(responderPublicKey)}};
}
QJsonObject settleParams(const QByteArray& controllerKey, const QJsonObject& metadata,
                         const QJsonObject& namespaces, qint64 expiry) {
    return {{QStringLiteral("relay"), irnRelay()},
            {QStringLiteral("controller"), QJsonObject{{QStringLiteral("publicKey"), hex(controllerKey)},
                                                       {QStringLiteral("metadata"), metadata}}},
            {QStringLiteral("namespaces"), namespaces},
            {QStringLiteral("expiry"), expiry}};
}
QJsonObject eventParams(const QString& chainId, const QString& name, const QJsonValue& data) {
    return {{QStringLiteral("event"),
             QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("data"), data}}},
            {QStringLiteral("chainId"), chainId}};
}
QJsonObject authResult(const QJsonArray& cacaos, const QByteArray& responderKey,
                       const QJsonObject& metadata) {
    return {{QStringLiteral("cacaos"), cacaos},
            {QStringLiteral("responder"), QJsonObject{{QStringLiteral("publicKey"), hex(responderKey)},
                                                      {QStringLiteral("metadata"), metadata}}}};
}
QJsonObject expiryParams(qint64 expiry) {
    return {{QStringLiteral("expiry"), expiry}};
}
QJsonObject updateParams(const QJsonObject& namespaces) {
    return {{QStringLiteral("namespaces"), namespaces}};
}
QJsonObject deleteParams() {
    return {{QStringLiteral("code"), kUserDisconnected},
            {QStringLiteral("message"), QStringLiteral("User disconnected.")}};
}

QStringList strings(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray())
        if (item.isString())
            out.append(item.toString());
    return out;
}

// The namespace object that holds `chainId`, by the key "eip155" or "eip155:1".
std::optional<QJsonObject> namespaceOfChain(const QJsonObject& namespaces, const QString& chainId) {
    if (namespaces.value(chainId).isObject())
        return namespaces.value(chainId).toObject();
    const QString key = chainId.section(u':', 0, 0);
    if (key.isEmpty() || !namespaces.value(key).isObject())
        return std::nullopt;
    const QJsonObject ns = namespaces.value(key).toObject();
    if (strings(ns.value(QStringLiteral("chains"))).contains(chainId))
        return ns;
    for (const QString& account : strings(ns.value(QStringLiteral("accounts"))))
        if (account.startsWith(chainId + u':'))
            return ns;
    return std::nullopt;
}

// The tag each request method must arrive under.
std::optional<quint32> requestTag(const QString& method) {
    static const QHash<QString, quint32> table{{QStringLiteral("wc_sessionRequest"), tags::request},
                                               {QStringLiteral("wc_sessionPing"), tags::ping},
                                               {QStringLiteral("wc_sessionDelete"), tags::deletion},
                                               {QStringLiteral("wc_sessionEvent"), tags::event},
                                               {QStringLiteral("wc_sessionExtend"), tags::extend},
                                               {QStringLiteral("wc_sessionUpdate"), tags::update},
                                               {QStringLiteral("wc_sessionSettle"), tags::settle}};
    const auto it = table.constFind(method);
    return it == table.constEnd() ? std::nullopt : std::optional<quint32>(*it);
}

bool isResponseTag(quint32 tag) {
    return tag == tags::settleResponse || tag == tags::extendResponse || tag == tags::eventResponse ||
           tag == tags::deletionResponse || tag == tags::pingResponse || tag == tags::requestResponse ||
           tag == tags::updateResponse;
}

QJsonObject sessionToJson(const Session& s) {
    return {{QStringLiteral("topic"), s.topic},
            {QStringLiteral("pairingTopic"), s.pairingTopic},
            {QStringLiteral("selfPublicKey"), s.selfPublicKey},
            {QStringLiteral("peerPublicKey"), s.peerPublicKey},
            {QStringLiteral("peerMetadata"), s.peerMetadata},
            {QStringLiteral("namespaces"), s.namespaces},
            {QStringLiteral("requiredNamespaces"), s.requiredNamespaces},
            {QStringLiteral("expiry"), s.expiry},
            {QStringLiteral("acknowledged"), s.acknowledged}};
}

std::optional<Session> sessionFromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    Session s;
    s.topic = o.value(QStringLiteral("topic")).toString();
    s.pairingTopic = o.value(QStringLiteral("pairingTopic")).toString();
    s.selfPublicKey = o.value(QStringLiteral("selfPublicKey")).toString();
    s.peerPublicKey = o.value(QStringLiteral("peerPublicKey")).toString();
    s.peerMetadata = o.value(QStringLiteral("peerMetadata")).toObject();
    s.namespaces = o.value(QStringLiteral("namespaces")).toObject();
    s.requiredNamespaces = o.value(QStringLiteral("requiredNamespaces")).toObject();
    const std::optional<qint64> expiry = positiveWhole(o.value(QStringLiteral("expiry")));
    s.acknowledged = o.value(QStringLiteral("acknowledged")).toBool();
    if (s.topic.size() != 64 || s.selfPublicKey.size() != 64 || !expiry)
        return std::nullopt;
    s.expiry = *expiry;
    return s;
}

QJsonObject requestToJson(const SessionRequest& r) {
    QJsonObject o{{QStringLiteral("topic"), r.topic},
                  {QStringLiteral("id"), r.id},
                  {QStringLiteral("chainId"), r.chainId},
                  {QStringLiteral("method"), r.method},
                  {QStringLiteral("params"), r.params}};
    if (r.expiry)
        o.insert(QStringLiteral("expiry"), *r.expiry);
    return o;
}

std::optional<SessionRequest> requestFromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    SessionRequest r;
    r.topic = o.value(QStringLiteral("topic")).toString();
    const std::optional<qint64> id = positiveWhole(o.value(QStringLiteral("id")));
    r.chainId = o.value(QStringLiteral("chainId")).toString();
    r.method = o.value(QStringLiteral("method")).toString();
    r.params = o.value(QStringLiteral("params"));
    if (o.contains(QStringLiteral("expiry")))
        r.expiry = positiveWhole(o.value(QStringLiteral("expiry")));
    if (!id || r.topic.isEmpty() || r.method.isEmpty())
        return std::nullopt;
    r.id = *id;
    return r;
}

// The requester's key is public: the answer's secret is the key pair made when it is answered.
QJsonObject authenticateToJson(const AuthenticateRequest& r) {
    QJsonObject o{{QStringLiteral("id"), r.id},
                  {QStringLiteral("pairingTopic"), r.pairingTopic},
                  {QStringLiteral("requesterPublicKey"), QString::fromLatin1(r.requesterPublicKey.toHex())},
                  {QStringLiteral("requesterMetadata"), r.requesterMetadata},
                  {QStringLiteral("authPayload"), r.authPayload}};
    if (r.expiryTimestamp)
        o.insert(QStringLiteral("expiryTimestamp"), *r.expiryTimestamp);
    return o;
}

std::optional<AuthenticateRequest> authenticateFromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    AuthenticateRequest r;
    const std::optional<qint64> id = positiveWhole(o.value(QStringLiteral("id")));
    r.pairingTopic = o.value(QStringLiteral("pairingTopic")).toString();
    r.requesterMetadata = o.value(QStringLiteral("requesterMetadata")).toObject();
    r.authPayload = o.value(QStringLiteral("authPayload")).toObject();
    if (o.contains(QStringLiteral("expiryTimestamp")))
        r.expiryTimestamp = positiveWhole(o.value(QStringLiteral("expiryTimestamp")));
    try {
        r.requesterPublicKey =
            bytesFromHex(o.value(QStringLiteral("requesterPublicKey")).toString(), kKeyBytes);
        checkAuthPayload(r.authPayload);
    } catch (const WalletConnectError&) {
        return std::nullopt;
    }
    if (!id || r.pairingTopic.isEmpty())
        return std::nullopt;
    r.id = *id;
    return r;
}

QJsonDocument storedDocument(qvprefs::Preferences& prefs, const QString& key) {
    try {
        return QJsonDocument::fromJson(prefs.getString(key).value_or(QString()).toUtf8());
    } catch (const qvprefs::WrongTypeError&) {
        return {};
    }
}

} // namespace

QCoro::Task<RelayIdentity> loadOrCreateRelayIdentity(qvsecure::SecureStore& secure) {
    const std::optional<QString> kept = co_await secure.read(kSecureIdentity);
    if (kept) {
        try {
            co_return relayIdentityFromSeed(bytesFromHex(*kept, kKeyBytes));
        } catch (const WalletConnectError&) {
            // A damaged entry: a new identity is as good, the relay knows clients only by their tokens.
        }
    }
    RelayIdentity identity = generateRelayIdentity();
    co_await secure.write(kSecureIdentity, hex(identity.seed));
    co_return identity;
}

SignClient::SignClient(RelayClient& relay, PairingClient& pairing, qvsecure::SecureStore& secure,
                       qvprefs::Preferences& prefs, QJsonObject metadata, std::function<qint64()> nowMs,
                       QObject* parent)
    : QObject(parent), m_relay(relay), m_pairing(pairing), m_secure(secure), m_prefs(prefs),
      m_metadata(std::move(metadata)), m_nowMs(std::move(nowMs)) {
    connect(&m_relay, &RelayClient::messageReceived, this, &SignClient::received);
    connectLog();
    connect(&m_pairing, &PairingClient::pairingDeleted, this,
            [this](const QString& topic) { forgetPairing(topic, false); });
    connect(&m_pairing, &PairingClient::authenticateRequested, this, &SignClient::keepAuthenticate);
    connect(&m_pairing, &PairingClient::sessionProposed, this, [this](const SessionProposal& proposal) {
        keepPairingPeer(proposal.pairingTopic, proposal.proposerMetadata);
    });
    m_expiryTimer.setInterval(60 * 1000);
    connect(&m_expiryTimer, &QTimer::timeout, this, &SignClient::expire);
    m_expiryTimer.start();
}

qint64 SignClient::now() const {
    return m_nowMs ? m_nowMs() : QDateTime::currentMSecsSinceEpoch();
}

std::optional<Session> SignClient::session(const QString& topic) const {
    const auto it = m_sessions.constFind(topic);
    return it == m_sessions.constEnd() ? std::nullopt : std::optional<Session>(*it);
}

void SignClient::save() {
    QJsonArray sessions;
    for (const Session& s : std::as_const(m_sessions))
        sessions.append(sessionToJson(s));
    QJsonObject pairings;
    for (auto it = m_pairings.cbegin(); it != m_pairings.cend(); ++it)
        pairings.insert(it.key(), it.value());
    QJsonObject pairingPeers;
    for (auto it = m_pairingPeers.cbegin(); it != m_pairingPeers.cend(); ++it)
        if (m_pairings.contains(it.key()))
            pairingPeers.insert(it.key(), it.value());
    QJsonArray pending;
    for (const SessionRequest& r : std::as_const(m_pendingRequests))
        pending.append(requestToJson(r));
    QJsonArray pendingAuthenticate;
    for (const AuthenticateRequest& r : std::as_const(m_pendingAuthenticate))
        pendingAuthenticate.append(authenticateToJson(r));
    QJsonObject seen;
    for (auto it = m_seenIds.cbegin(); it != m_seenIds.cend(); ++it) {
        QJsonArray ids;
        for (qint64 id : it.value())
            ids.append(id);
        seen.insert(it.key(), ids);
    }
    auto text = [](const auto& json) {
        return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
    };
    try {
        m_prefs.setString(kPrefsSessions, text(sessions));
        m_prefs.setString(kPrefsPairings, text(pairings));
        m_prefs.setString(kPrefsPending, text(pending));
        m_prefs.setString(kPrefsSeen, text(seen));
        m_prefs.setString(kPrefsPendingAuthenticate, text(pendingAuthenticate));
        m_prefs.setString(kPrefsPairingPeers, text(pairingPeers));
    } catch (const qvprefs::StorageError&) {
        // Kept in memory by the store; its next successful write carries it.
    }
}

QCoro::Task<> SignClient::restore() {
    const qint64 nowSeconds = now() / 1000;
    const QJsonObject pairings = storedDocument(m_prefs, kPrefsPairings).object();
    for (auto it = pairings.begin(); it != pairings.end(); ++it) {
        const QString topic = it.key();
        const std::optional<qint64> expiry = positiveWhole(it.value());
        const std::optional<QString> key = co_await m_secure.read(symKeyName(topic));
        if (!expiry || *expiry <= nowSeconds || !key) {
            co_await m_secure.remove(symKeyName(topic));
            continue;
        }
        bool restored = false;
        try {
            co_await m_pairing.restore(topic, bytesFromHex(*key, kKeyBytes));
            restored = true;
        } catch (const WalletConnectError&) {
        }
        if (restored)
            m_pairings.insert(topic, *expiry);
        else
            co_await m_secure.remove(symKeyName(topic));
    }
    const QJsonObject pairingPeers = storedDocument(m_prefs, kPrefsPairingPeers).object();
    for (auto it = pairingPeers.begin(); it != pairingPeers.end(); ++it)
        if (m_pairings.contains(it.key()) && it.value().isObject())
            m_pairingPeers.insert(it.key(), it.value().toObject());
    const QJsonArray sessions = storedDocument(m_prefs, kPrefsSessions).array();
    for (const QJsonValue& value : sessions) {
        const std::optional<Session> kept = sessionFromJson(value);
        if (!kept)
            continue;
        const std::optional<QString> key = co_await m_secure.read(symKeyName(kept->topic));
        QByteArray symKey;
        try {
            if (key)
                symKey = bytesFromHex(*key, kKeyBytes);
        } catch (const WalletConnectError&) {
        }
        if (kept->expiry <= nowSeconds || symKey.isEmpty() || topicOfKey(symKey) != kept->topic) {
            co_await m_secure.remove(symKeyName(kept->topic));
            co_await m_secure.remove(privateKeyName(kept->selfPublicKey));
            continue;
        }
        m_sessions.insert(kept->topic, *kept);
        m_sessionKeys.insert(kept->topic, symKey);
    }
    const QJsonObject seen = storedDocument(m_prefs, kPrefsSeen).object();
    for (auto it = seen.begin(); it != seen.end(); ++it) {
        if (!m_sessions.contains(it.key()))
            continue;
        QList<qint64> ids;
        for (const QJsonValue& id : it.value().toArray())
            if (const std::optional<qint64> whole = positiveWhole(id))
                ids.append(*whole);
        m_seenIds.insert(it.key(), ids);
    }
    for (const QJsonValue& value : storedDocument(m_prefs, kPrefsPending).array()) {
        const std::optional<SessionRequest> request = requestFromJson(value);
        if (request && m_sessions.contains(request->topic))
            m_pendingRequests.append(*request);
    }
    for (const QJsonValue& value : storedDocument(m_prefs, kPrefsPendingAuthenticate).array()) {
        const std::optional<AuthenticateRequest> request = authenticateFromJson(value);
        if (request && (!request->expiryTimestamp || *request->expiryTimestamp > nowSeconds) &&
            m_pendingAuthenticate.size() < kMaxPendingRequests)
            m_pendingAuthenticate.append(*request);
    }
    save();
    // The kept requests go to their handlers first, and only then are the session topics subscribed: the
    // relay pushes what this client has not acknowledged as soon as a subscription is answered, and a push
    // read before the seen ids and kept requests were loaded was taken for a new request, handed on twice,
    // and its save wrote over the kept ones before they were read.
    const QList<SessionRequest> kept = m_pendingRequests;
    for (const SessionRequest& request : kept)
        dispatch(request);
    const QStringList topics = m_sessions.keys();
    for (const QString& topic : topics) {
        if (!m_sessions.contains(topic))
            continue;
        try {
            co_await m_relay.subscribe(topic);
        } catch (const WalletConnectError& error) {
            if (error.kind() != ErrorKind::RelayUnavailable)
                throw;
        }
    }
}

void SignClient::registerAccount(const QString& chainId, const QString& address) {
    const QString account = chainId + u':' + address;
    QStringList& accounts = m_chains[chainId].accounts;
    if (!accounts.contains(account))
        accounts.append(account);
}

void SignClient::registerRequestHandler(const QString& chainId, const QString& method,
                                        std::function<void(const SessionRequest&)> handler) {
    ChainRegistration& chain = m_chains[chainId];
    if (!chain.methods.contains(method))
        chain.methods.append(method);
    chain.handlers.insert(method, std::move(handler));
}

void SignClient::registerEventEmitter(const QString& chainId, const QString& event) {
    QStringList& events = m_chains[chainId].events;
    if (!events.contains(event))
        events.append(event);
}

QJsonObject SignClient::approvableNamespaces(const SessionProposal& proposal) const {
    SupportedNamespaces supported;
    for (auto it = m_chains.cbegin(); it != m_chains.cend(); ++it) {
        // A chain is offered with an account on it: handlers of the other wallet kinds' chains are
        // registered too and offer nothing.
        if (it->accounts.isEmpty())
            continue;
        SupportedNamespace& ns = supported[it.key().section(u':', 0, 0)];
        ns.chains.append(it.key());
        for (const QString& method : it->methods)
            if (!ns.methods.contains(method))
                ns.methods.append(method);
        for (const QString& event : it->events)
            if (!ns.events.contains(event))
                ns.events.append(event);
        ns.accounts.append(it->accounts);
    }
    return buildApprovedNamespaces(proposal.requiredNamespaces, proposal.optionalNamespaces, supported);
}

void SignClient::dispatch(const SessionRequest& request) {
    const auto chain = m_chains.constFind(request.chainId);
    if (chain != m_chains.constEnd()) {
        const auto handler = chain->handlers.constFind(request.method);
        if (handler != chain->handlers.constEnd() && *handler) {
            (*handler)(request);
            return;
        }
    }
    if (m_handler)
        m_handler(request);
}

QCoro::Task<PairingUri> SignClient::pair(QString uri) {
    const PairingUri link = co_await m_pairing.pair(uri);
    // The key first: a pairing listed without its key could not be used after a restart.
    co_await m_secure.write(symKeyName(link.topic), hex(link.symKey));
    m_pairings.insert(link.topic, link.expiryTimestamp.value_or(now() / 1000 + kRequestTtl));
    save();
    co_return link;
}

QCoro::Task<QString> SignClient::approve(SessionProposal proposal, QJsonObject namespaces) {
    if (!m_pairing.isPaired(proposal.pairingTopic))
        fail(ErrorKind::UnknownTopic, l1("the proposal's pairing is gone"));
    if (proposal.expiryTimestamp && *proposal.expiryTimestamp <= now() / 1000)
        fail(ErrorKind::UnknownTopic, l1("the proposal has expired"));
    checkSessionNamespaces(namespaces, proposal.requiredNamespaces);
    const X25519KeyPair self = generateX25519KeyPair();
    const QByteArray symKey = deriveSymKey(self.privateKey, proposal.proposerPublicKey);
    const QString topic = topicOfKey(symKey);
    // Keys go to the secure store before anything names the session.
    co_await m_secure.write(privateKeyName(hex(self.publicKey)), hex(self.privateKey));
    co_await m_secure.write(symKeyName(topic), hex(symKey));
    Session session;
    session.topic = topic;
    session.pairingTopic = proposal.pairingTopic;
    session.selfPublicKey = hex(self.publicKey);
    session.peerPublicKey = hex(proposal.proposerPublicKey);
    session.peerMetadata = proposal.proposerMetadata;
    session.namespaces = namespaces;
    session.requiredNamespaces = proposal.requiredNamespaces;
    session.expiry = now() / 1000 + kSessionLifetimeSeconds;
    m_sessions.insert(topic, session);
    m_sessionKeys.insert(topic, symKey);
    m_pairings.insert(proposal.pairingTopic, now() / 1000 + kActivePairingSeconds);
    m_pairingPeers.insert(proposal.pairingTopic, proposal.proposerMetadata);
    save();
    co_await m_relay.subscribe(topic);
    co_await m_pairing.publish(proposal.pairingTopic, rpcResult(proposal.id, approveResult(self.publicKey)),
                               tags::proposeApprove, kRequestTtl);
    const qint64 id = newRequestId(now());
    m_outgoing.insert(id, Outgoing{topic, l1("wc_sessionSettle")});
    co_await publishOnSession(
        topic,
        rpcRequest(id, l1("wc_sessionSettle"),
                   settleParams(self.publicKey, m_metadata, namespaces, session.expiry)),
        tags::settle, kRequestTtl);
    co_return topic;
}

QCoro::Task<> SignClient::reject(SessionProposal proposal, int code, QString message) {
    co_await m_pairing.publish(proposal.pairingTopic, rpcError(proposal.id, code, message.left(256)),
                               tags::proposeReject, kRequestTtl);
}

QCoro::Task<std::optional<QString>> SignClient::approveAuthenticate(AuthenticateRequest request,
                                                                    QJsonArray cacaos) {
    if (cacaos.isEmpty())
        fail(ErrorKind::InvalidNamespaces, l1("no signed CACAO to answer with"));
    const QJsonObject namespaces = namespacesFromCacaos(cacaos);
    if (!namespaces.isEmpty())
        checkSessionNamespaces(namespaces, QJsonObject());
    if (request.expiryTimestamp && *request.expiryTimestamp <= now() / 1000)
        fail(ErrorKind::UnknownTopic, l1("the authentication request has expired"));
    if (m_answeredAuthenticate.contains(request.id))
        fail(ErrorKind::UnknownTopic, l1("the authentication request was answered already"));
    const X25519KeyPair self = generateX25519KeyPair();
    // The session is there before the answer, so that the requester's first request finds it; it goes
    // again when the answer does not.
    std::optional<QString> topic;
    std::exception_ptr failure;
    try {
        if (!namespaces.isEmpty())
            topic = co_await keepAuthenticatedSession(request, self, namespaces);
        co_await answerAuthenticate(request, self,
                                    rpcResult(request.id, authResult(cacaos, self.publicKey, m_metadata)),
                                    kSessionAuthenticateApproveTag, kSessionAuthenticateTtl);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!namespaces.isEmpty())
            co_await forgetSession(topicOfKey(deriveSymKey(self.privateKey, request.requesterPublicKey)));
        std::rethrow_exception(failure);
    }
    co_return topic;
}

QCoro::Task<QString> SignClient::keepAuthenticatedSession(AuthenticateRequest request, X25519KeyPair self,
                                                          QJsonObject namespaces) {
    // The answer's key agreed with the requester's: the key the requester derives from the answer.
    const QByteArray symKey = deriveSymKey(self.privateKey, request.requesterPublicKey);
    const QString topic = topicOfKey(symKey);
    co_await m_secure.write(privateKeyName(hex(self.publicKey)), hex(self.privateKey));
    co_await m_secure.write(symKeyName(topic), hex(symKey));
    Session session;
    session.topic = topic;
    session.pairingTopic = request.pairingTopic;
    session.selfPublicKey = hex(self.publicKey);
    session.peerPublicKey = hex(request.requesterPublicKey);
    session.peerMetadata = request.requesterMetadata;
    session.namespaces = namespaces;
    session.expiry = now() / 1000 + kSessionLifetimeSeconds;
    session.acknowledged = true; // nothing to settle: the answer carries all
    m_sessions.insert(topic, session);
    m_sessionKeys.insert(topic, symKey);
    if (m_pairings.contains(request.pairingTopic))
        m_pairings.insert(request.pairingTopic, now() / 1000 + kActivePairingSeconds);
    save();
    co_await m_relay.subscribe(topic);
    co_return topic;
}

QCoro::Task<> SignClient::rejectAuthenticate(AuthenticateRequest request) {
    co_await answerAuthenticate(request, generateX25519KeyPair(),
                                rpcError(request.id, kUserRejected, l1("User rejected.")),
                                kSessionAuthenticateRejectTag, kSessionAuthenticateRejectTtl);
}

QCoro::Task<> SignClient::answerAuthenticate(AuthenticateRequest request, X25519KeyPair self,
                                             QJsonObject body, quint32 tag, qint64 ttl) {
    if (request.expiryTimestamp && *request.expiryTimestamp <= now() / 1000)
        fail(ErrorKind::UnknownTopic, l1("the authentication request has expired"));
    if (m_answeredAuthenticate.contains(request.id))
        fail(ErrorKind::UnknownTopic, l1("the authentication request was answered already"));
    m_answeredAuthenticate.insert(request.id);
    // A fresh key of ours for each answer: the requester derives the key from it, carried in the envelope.
    const QByteArray symKey = deriveSymKey(self.privateKey, request.requesterPublicKey);
    const QString topic = topicOfKey(request.requesterPublicKey);
    const QString sealed =
        envelopeToWire(sealType1(symKey, self.publicKey, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    try {
        co_await m_relay.publish(topic, sealed, tag, ttl);
    } catch (const WalletConnectError&) {
        m_answeredAuthenticate.remove(request.id);
        throw;
    }
    forgetAuthenticate(request.id);
}

void SignClient::keepAuthenticate(const AuthenticateRequest& request) {
    if (request.expiryTimestamp && *request.expiryTimestamp <= now() / 1000)
        return;
    if (m_answeredAuthenticate.contains(request.id))
        return;
    for (const AuthenticateRequest& kept : std::as_const(m_pendingAuthenticate))
        if (kept.id == request.id)
            return;
    // A dapp asking again and again fills no more than the requests' own bound; the oldest goes.
    if (m_pendingAuthenticate.size() >= kMaxPendingRequests)
        m_pendingAuthenticate.removeFirst();
    m_pendingAuthenticate.append(request);
    keepPairingPeer(request.pairingTopic, request.requesterMetadata);
    save();
    emit authenticateRequested(request);
}

void SignClient::forgetAuthenticate(qint64 id) {
    const qsizetype removed =
        m_pendingAuthenticate.removeIf([id](const AuthenticateRequest& r) { return r.id == id; });
    if (removed > 0)
        save();
}

QCoro::Task<> SignClient::publishOnSession(QString topic, QJsonObject body, quint32 tag, qint64 ttl) {
    const auto key = m_sessionKeys.constFind(topic);
    if (key == m_sessionKeys.constEnd())
        fail(ErrorKind::UnknownTopic, l1("no session on this topic"));
    const QString sealed =
        envelopeToWire(sealType0(*key, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    co_await m_relay.publish(topic, sealed, tag, ttl);
}

QCoro::Task<> SignClient::answerNow(QString topic, QJsonObject body, quint32 tag, qint64 ttl) {
    try {
        co_await publishOnSession(topic, body, tag, ttl);
    } catch (const WalletConnectError&) {
        // An automatic answer that did not go out: the dapp asks again or times out.
        log(LogLevel::Error, l1("an answer did not go out on session ") + topic.left(8));
    }
}

QCoro::Task<> SignClient::respond(QString topic, qint64 id, QJsonValue result) {
    co_await answerPending(topic, id, rpcResult(id, result));
}

QCoro::Task<> SignClient::respondError(QString topic, qint64 id, int code, QString message) {
    co_await answerPending(topic, id, rpcError(id, code, message));
}

QCoro::Task<> SignClient::answerPending(QString topic, qint64 id, QJsonObject body) {
    const auto pending =
        std::find_if(m_pendingRequests.begin(), m_pendingRequests.end(),
                     [&](const SessionRequest& r) { return r.topic == topic && r.id == id; });
    if (pending == m_pendingRequests.end())
        fail(ErrorKind::UnknownTopic, l1("no pending request with this id on this topic"));
    const SessionRequest request = *pending;
    // Out of the list before the answer goes, so that a second answer is refused.
    m_pendingRequests.erase(pending);
    save();
    if (request.expiry && *request.expiry <= now() / 1000) {
        // The dapp no longer waits: it is told the request expired, and the caller that the answer
        // (a signature, say) never went out.
        co_await publishOnSession(topic, expiredAnswer(id), tags::requestResponse, kRequestTtl);
        fail(ErrorKind::RequestExpired, l1("the request expired before it was answered"));
    }
    std::exception_ptr failure;
    try {
        co_await publishOnSession(topic, body, tags::requestResponse, kRequestTtl);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Not sent: the request waits again for an answer.
        if (m_sessions.contains(topic)) {
            m_pendingRequests.append(request);
            save();
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<bool> SignClient::emitEvent(QString topic, QString chainId, QString name, QJsonValue data) {
    const auto it = m_sessions.constFind(topic);
    if (it == m_sessions.constEnd())
        fail(ErrorKind::UnknownTopic, l1("no session on this topic"));
    const std::optional<QJsonObject> ns = namespaceOfChain(it->namespaces, chainId);
    if (!ns || !strings(ns->value(l1("events"))).contains(name))
        co_return false;
    const qint64 id = newRequestId(now());
    m_outgoing.insert(id, Outgoing{topic, l1("wc_sessionEvent")});
    co_await publishOnSession(topic, rpcRequest(id, l1("wc_sessionEvent"), eventParams(chainId, name, data)),
                              tags::event, kRequestTtl);
    co_return true;
}

QCoro::Task<> SignClient::ping(QString topic) {
    const qint64 id = newRequestId(now());
    m_outgoing.insert(id, Outgoing{topic, l1("wc_sessionPing")});
    co_await publishOnSession(topic, rpcRequest(id, l1("wc_sessionPing"), QJsonObject()), tags::ping,
                              kPingTtl);
}

QCoro::Task<> SignClient::extend(QString topic) {
    const auto it = m_sessions.find(topic);
    if (it == m_sessions.end())
        fail(ErrorKind::UnknownTopic, l1("no session on this topic"));
    it->expiry = now() / 1000 + kSessionLifetimeSeconds;
    const qint64 expiry = it->expiry;
    save();
    const qint64 id = newRequestId(now());
    m_outgoing.insert(id, Outgoing{topic, l1("wc_sessionExtend")});
    co_await publishOnSession(topic, rpcRequest(id, l1("wc_sessionExtend"), expiryParams(expiry)),
                              tags::extend, kLongTtl);
}

QCoro::Task<> SignClient::update(QString topic, QJsonObject namespaces) {
    const auto it = m_sessions.find(topic);
    if (it == m_sessions.end())
        fail(ErrorKind::UnknownTopic, l1("no session on this topic"));
    checkSessionNamespaces(namespaces, it->requiredNamespaces);
    const QJsonObject before = std::exchange(it->namespaces, namespaces);
    save();
    const qint64 id = newRequestId(now());
    m_outgoing.insert(id, Outgoing{topic, l1("wc_sessionUpdate")});
    std::exception_ptr failure;
    try {
        co_await publishOnSession(topic, rpcRequest(id, l1("wc_sessionUpdate"), updateParams(namespaces)),
                                  tags::update, kLongTtl);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_outgoing.remove(id);
        const auto kept = m_sessions.find(topic);
        if (kept != m_sessions.end() && kept->namespaces == namespaces) {
            kept->namespaces = before;
            save();
        }
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> SignClient::disconnect(QString topic) {
    if (!m_sessions.contains(topic))
        fail(ErrorKind::UnknownTopic, l1("no session on this topic"));
    std::exception_ptr failure;
    try {
        co_await publishOnSession(topic,
                                  rpcRequest(newRequestId(now()), l1("wc_sessionDelete"), deleteParams()),
                                  tags::deletion, kLongTtl);
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone here even when the dapp could not be told: its copy expires on its own.
    co_await forgetSession(topic);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SignClient::deletePairing(QString topic) {
    if (!m_pairings.contains(topic))
        fail(ErrorKind::UnknownTopic, l1("no pairing on this topic"));
    co_await forgetPairing(topic, true);
}

QList<PairingRecord> SignClient::pairingRecords() const {
    QStringList topics = m_pairings.keys();
    topics.sort();
    QList<PairingRecord> records;
    for (const QString& topic : std::as_const(topics))
        records.append({topic, m_pairings.value(topic), m_pairingPeers.value(topic)});
    return records;
}

void SignClient::keepPairingPeer(const QString& topic, const QJsonObject& metadata) {
    // A proposal may come before pair() has listed its pairing; only listed pairings' peers are written.
    if (m_pairingPeers.value(topic) == metadata)
        return;
    m_pairingPeers.insert(topic, metadata);
    save();
}

QCoro::Task<> SignClient::forgetPairing(QString topic, bool tellPeer) {
    const QPointer<SignClient> alive(this);
    const bool known = m_pairings.remove(topic) > 0;
    m_pairingPeers.remove(topic);
    save();
    if (known)
        emit pairingDeleted(topic);
    try {
        if (tellPeer)
            co_await m_pairing.remove(topic);
        else
            co_await m_pairing.forget(topic);
        if (!alive)
            co_return;
        co_await m_secure.remove(symKeyName(topic));
    } catch (const std::exception&) {
        // A key or subscription left behind is unreachable: its topic is listed nowhere any more.
    }
}

QCoro::Task<> SignClient::forgetSession(QString topic) {
    const QPointer<SignClient> alive(this);
    const auto it = m_sessions.constFind(topic);
    if (it == m_sessions.constEnd())
        co_return;
    const QString selfKey = it->selfPublicKey;
    m_sessions.remove(topic);
    m_sessionKeys.remove(topic);
    m_seenIds.remove(topic);
    m_pendingRequests.removeIf([&](const SessionRequest& r) { return r.topic == topic; });
    save();
    try {
        co_await m_secure.remove(symKeyName(topic));
        if (!alive)
            co_return;
        co_await m_secure.remove(privateKeyName(selfKey));
        if (!alive)
            co_return;
        co_await m_relay.unsubscribe(topic);
    } catch (const std::exception&) {
        // The session is forgotten; what is left over is named nowhere any more.
    }
}

QCoro::Task<> SignClient::deletedByPeer(QString topic, int code, QString message) {
    const QPointer<SignClient> alive(this);
    co_await forgetSession(topic);
    if (alive)
        emit sessionDeleted(topic, code, message);
}

void SignClient::expire() {
    const qint64 nowSeconds = now() / 1000;
    QStringList sessions;
    for (const Session& s : std::as_const(m_sessions))
        if (s.expiry <= nowSeconds)
            sessions.append(s.topic);
    for (const QString& topic : sessions)
        deletedByPeer(topic, 0, l1("Session expired."));
    QStringList pairings;
    for (auto it = m_pairings.cbegin(); it != m_pairings.cend(); ++it)
        if (it.value() <= nowSeconds)
            pairings.append(it.key());
    for (const QString& topic : pairings)
        forgetPairing(topic, false);
    const qsizetype expired = m_pendingAuthenticate.removeIf([nowSeconds](const AuthenticateRequest& r) {
        return r.expiryTimestamp && *r.expiryTimestamp <= nowSeconds;
    });
    if (expired > 0)
        save();
}

bool SignClient::firstTime(const QString& topic, qint64 id) {
    QList<qint64>& seen = m_seenIds[topic];
    if (seen.contains(id))
        return false;
    seen.append(id);
    while (seen.size() > kRememberedIdsPerSession)
        seen.removeFirst();
    return true;
}

void SignClient::received(const RelayMessage& message) {
    const auto it = m_sessions.constFind(message.topic);
    if (it == m_sessions.constEnd())
        return; // a pairing topic or another layer's
    const Session session = *it;
    auto dropped = [&](const QString& reason) { emit messageDropped(message.topic, reason); };
    if (session.expiry <= now() / 1000) {
        deletedByPeer(session.topic, 0, QStringLiteral("Session expired."));
        return dropped(QStringLiteral("a message on an expired session"));
    }
    QByteArray body;
    try {
        const QByteArray serialized = envelopeFromWire(message.message);
        if (readEnvelopeHeader(serialized).type != EnvelopeType::Type0)
            return dropped(QStringLiteral("an envelope of another type on a session topic"));
        body = openEnvelope(serialized, m_sessionKeys.value(message.topic));
    } catch (const WalletConnectError&) {
        return dropped(QStringLiteral("an envelope that does not open with the session key"));
    }
    RpcMessage rpc;
    try {
        rpc = readRpcMessage(body);
    } catch (const WalletConnectError& error) {
        return dropped(QString::fromUtf8(error.what()));
    }
    const std::optional<qint64> id = rpc.id;
    if (rpc.kind == RpcMessage::Kind::Request) {
        const QString method = rpc.method;
        const std::optional<quint32> tag = requestTag(method);
        if (!tag) {
            // Told so, once, under the tag for methods not registered.
            if (firstTime(message.topic, *id)) {
                save();
                answerNow(message.topic, rpcError(*id, 10001, QStringLiteral("Method unsupported.")), 0,
                          kLongTtl);
            }
            return dropped(QStringLiteral("a method the session does not take"));
        }
        if (*tag != message.tag)
            return dropped(QStringLiteral("a request under another tag"));
        if (!rpc.params.isObject())
            return dropped(QStringLiteral("a request without params"));
        if (!firstTime(message.topic, *id))
            return dropped(QStringLiteral("a request id seen before on this topic"));
        save();
        return handleRequest(session, *id, method, rpc.params.toObject());
    }
    const bool ok = rpc.ok;
    if (!isResponseTag(message.tag))
        return dropped(QStringLiteral("an answer under another tag"));
    const auto outgoing = m_outgoing.constFind(*id);
    if (outgoing == m_outgoing.constEnd() || outgoing->topic != message.topic)
        return dropped(QStringLiteral("an answer to no request of ours"));
    handleAnswer(message.topic, *id, ok);
}

void SignClient::handleAnswer(const QString& topic, qint64 id, bool ok) {
    const Outgoing outgoing = m_outgoing.take(id);
    if (outgoing.method == QStringLiteral("wc_sessionSettle")) {
        const auto it = m_sessions.find(topic);
        if (it != m_sessions.end() && ok) {
            it->acknowledged = true;
            save();
            emit sessionSettled(topic);
        }
        if (!ok)
            deletedByPeer(topic, 7000, QStringLiteral("Session settlement failed."));
    }
    emit peerAnswered(topic, id, outgoing.method, ok);
}

void SignClient::handleRequest(const Session& session, qint64 id, const QString& method,
                               const QJsonObject& params) {
    const QString& topic = session.topic;
    if (method == QStringLiteral("wc_sessionPing")) {
        answerNow(topic, rpcResult(id, true), tags::pingResponse, kPingTtl);
        return;
    }
    if (method == QStringLiteral("wc_sessionDelete")) {
        const SessionDeletion deletion = readSessionDeletion(params);
        answerNow(topic, rpcResult(id, true), tags::deletionResponse, kLongTtl);
        deletedByPeer(topic, deletion.code, deletion.message);
        return;
    }
    if (method != QStringLiteral("wc_sessionRequest")) {
        // The wallet is the controller: the dapp does not settle, update, extend or emit.
        const struct {
            const char* method;
            int code;
            const char* text;
        } refusals[] = {
            {"wc_sessionExtend", 3004, "Unauthorized extend request."},
            {"wc_sessionUpdate", 3003, "Unauthorized update request."},
            {"wc_sessionEvent", 3002, "Unauthorized event."},
            {"wc_sessionSettle", 1005, "Invalid session settle request."},
        };
        for (const auto& refusal : refusals)
            if (method == QLatin1String(refusal.method))
                answerNow(topic, rpcError(id, refusal.code, QString::fromLatin1(refusal.text)),
                          *requestTag(method) + 1,
                          method == QStringLiteral("wc_sessionEvent") ? kRequestTtl : kLongTtl);
        return;
    }
    SessionRequest incoming;
    try {
        incoming = readSessionRequest(topic, id, params);
    } catch (const WalletConnectError& error) {
        answerNow(topic, rpcError(id, 11002, QStringLiteral("Malformed request params.")),
                  tags::requestResponse, kRequestTtl);
        return emit messageDropped(topic, QString::fromUtf8(error.what()));
    }
    const std::optional<QJsonObject> ns = namespaceOfChain(session.namespaces, incoming.chainId);
    if (!ns) {
        answerNow(topic, rpcError(id, 5100, QStringLiteral("Unsupported chains.")), tags::requestResponse,
                  kRequestTtl);
        return;
    }
    if (!strings(ns->value(QStringLiteral("methods"))).contains(incoming.method)) {
        answerNow(topic, rpcError(id, 5101, QStringLiteral("Unsupported methods.")), tags::requestResponse,
                  kRequestTtl);
        return;
    }
    if (incoming.expiry) {
        // Within five minutes and seven days from now, or answered as expired; a dapp's own deadline
        // only has to lie ahead, within the seven days.
        const qint64 nowSeconds = now() / 1000;
        const qint64 earliest = incoming.expiryIsDeadline ? nowSeconds + 1 : nowSeconds + 300;
        if (*incoming.expiry < earliest || *incoming.expiry > nowSeconds + 604800) {
            answerNow(topic, rpcError(id, kSessionRequestExpired, QStringLiteral("Session request expired.")),
                      tags::requestResponse, kRequestTtl);
            return;
        }
    }
    if (m_pendingRequests.size() >= kMaxPendingRequests) {
        answerNow(topic, rpcError(id, kUserRejected, QStringLiteral("User rejected.")), tags::requestResponse,
                  kRequestTtl);
        return;
    }
    m_pendingRequests.append(incoming);
    save();
    dispatch(incoming);
}

} // namespace qvwc
