#pragma once
// The wallet's side of the Sign protocol over pairings and the relay: a proposal approved with namespaces
// (the answer with our X25519 key on the pairing topic, then wc_sessionSettle on the session topic, whose
// key is the agreement of our key with the proposer's) or rejected (5000); the dapp's requests handed to a
// handler and its answers sent back; events, pings, extension, deletion from either side, expiry.
//
// What is kept: pairings, sessions, pending requests and pending sign-in requests in the preferences store
// without any key; the
// pairing and session keys and our X25519 private keys in the secure store only. Every message on a
// session topic is hostile input: it must open with the session key, carry its method's tag, read with
// typed reads, and a request id already seen on the topic (kept across restarts) is never answered again.

#include "walletconnect/keys.h"
#include "walletconnect/pairing.h"
#include "walletconnect/relay_client.h"
#include "walletconnect/sign_messages.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace qvprefs {
class Preferences;
}
namespace qvsecure {
class SecureStore;
}

namespace qvwc {

// Tags and relay TTLs of the Sign protocol's messages.
namespace tags {
inline constexpr quint32 proposeApprove = 1101, proposeReject = 1120;
inline constexpr quint32 settle = 1102, settleResponse = 1103;
inline constexpr quint32 update = 1104, updateResponse = 1105;
inline constexpr quint32 extend = 1106, extendResponse = 1107;
inline constexpr quint32 request = 1108, requestResponse = 1109;
inline constexpr quint32 event = 1110, eventResponse = 1111;
inline constexpr quint32 deletion = 1112, deletionResponse = 1113;
inline constexpr quint32 ping = 1114, pingResponse = 1115;
} // namespace tags

inline constexpr qint64 kSessionLifetimeSeconds = 7 * 24 * 3600;
inline constexpr int kUserRejected = 5000;
inline constexpr int kUserDisconnected = 6000;
inline constexpr int kSessionRequestExpired = 8000;

struct Session {
    QString topic;
    QString pairingTopic;
    QString selfPublicKey; // hex, X25519
    QString peerPublicKey; // hex, X25519
    QJsonObject peerMetadata;
    QJsonObject namespaces;
    QJsonObject requiredNamespaces; // the proposal's, which an update must still cover
    qint64 expiry = 0;              // unix seconds
    bool acknowledged = false;      // the dapp answered the settlement
};

// A pairing as the wallet lists it.
struct PairingRecord {
    QString topic;
    qint64 expiry = 0;        // unix seconds
    QJsonObject peerMetadata; // empty while no proposal or sign-in request came on it
};

// How much a log line matters to whoever keeps the log.
enum class LogLevel { Debug, Info, Warning, Error };

// The relay identity key of this wallet, from the secure store, or a new one kept there.
QCoro::Task<RelayIdentity> loadOrCreateRelayIdentity(qvsecure::SecureStore& secure);

class SignClient : public QObject {
    Q_OBJECT
public:
    // The relay, pairing and both stores must outlive the client. `metadata` describes this wallet to dapps.
    SignClient(RelayClient& relay, PairingClient& pairing, qvsecure::SecureStore& secure,
               qvprefs::Preferences& prefs, QJsonObject metadata, std::function<qint64()> nowMs = {},
               QObject* parent = nullptr);

    // Reads the kept pairings, sessions and pending requests, their keys from the secure store, and
    // subscribes their topics; expired ones go.
    QCoro::Task<> restore();
    // Pairs from a link and keeps the pairing.
    QCoro::Task<PairingUri> pair(QString uri);

    // The session topic.
    QCoro::Task<QString> approve(SessionProposal proposal, QJsonObject namespaces);
    // 5000 "User rejected." unless another reason is given (5100 for chains the wallet does not offer).
    QCoro::Task<> reject(SessionProposal proposal, int code = kUserRejected,
                         QString message = QStringLiteral("User rejected."));
    // The signed CACAOs (buildCacao) to the requester's answer topic in a type 1 envelope, or its rejection
    // (5000); answered once. When the CACAOs grant methods (namespacesFromCacaos), the approval also makes a
    // session with the requester on the topic of the answer's key, kept like any other; its topic.
    QCoro::Task<std::optional<QString>> approveAuthenticate(AuthenticateRequest request, QJsonArray cacaos);
    QCoro::Task<> rejectAuthenticate(AuthenticateRequest request);
    // The answer to a pending request: a result, or an error object {code, message}.
    QCoro::Task<> respond(QString topic, qint64 id, QJsonValue result);
    QCoro::Task<> respondError(QString topic, qint64 id, int code, QString message);
    // An event to the dapp, for a chain and an event name the session holds (false otherwise).
    QCoro::Task<bool> emitEvent(QString topic, QString chainId, QString name, QJsonValue data);
    QCoro::Task<> ping(QString topic);
    // Moves the session's expiry a week from now and tells the dapp.
    QCoro::Task<> extend(QString topic);
    // New namespaces for a session (an account added or gone), kept and sent to the dapp (wc_sessionUpdate)
    // only when they pass checkSessionNamespaces against what its proposal required; an InvalidNamespaces
    // error otherwise, and the session keeps its namespaces. They are kept again as they were when the
    // update could not be sent.
    QCoro::Task<> update(QString topic, QJsonObject namespaces);
    // Tells the dapp (6000) and forgets the session.
    QCoro::Task<> disconnect(QString topic);
    // Tells the peer and forgets the pairing.
    QCoro::Task<> deletePairing(QString topic);
    // Forgets every session past its expiry.
    void expire();

    QList<Session> sessions() const { return m_sessions.values(); }
    std::optional<Session> session(const QString& topic) const;
    QStringList pairings() const { return m_pairings.keys(); }
    // The pairings with their expiry and the dapp's metadata (from its proposal or sign-in request; empty
    // until one came), sorted by topic.
    QList<PairingRecord> pairingRecords() const;
    QList<SessionRequest> pendingRequests() const { return m_pendingRequests; }
    // The sign-in requests that wait for the user's answer, kept across restarts until answered or expired.
    QList<AuthenticateRequest> pendingAuthenticateRequests() const { return m_pendingAuthenticate; }

    // Called once for each request as it arrives (and for the kept ones on restore) that no handler was
    // registered for, for its chain and method.
    void setRequestHandler(std::function<void(const SessionRequest&)> handler) {
        m_handler = std::move(handler);
    }

    // What the wallet's chain services register: the accounts offered on a CAIP-2 chain, a handler per
    // chain and method (it takes the chain's requests of that method instead of the handler above), and
    // the events a chain emits. The approvable namespaces of a proposal are built from them.
    void registerAccount(const QString& chainId, const QString& address);
    void registerRequestHandler(const QString& chainId, const QString& method,
                                std::function<void(const SessionRequest&)> handler);
    void registerEventEmitter(const QString& chainId, const QString& event);
    // Refused (NamespacesRefused) as buildApprovedNamespaces refuses.
    QJsonObject approvableNamespaces(const SessionProposal& proposal) const;

signals:
    // A sign-in request, once it is kept among the pending ones.
    void authenticateRequested(const qvwc::AuthenticateRequest& request);
    void sessionSettled(const QString& topic);
    void sessionDeleted(const QString& topic, int code, const QString& message);
    // A pairing forgotten: deleted by either side or expired.
    void pairingDeleted(const QString& topic);
    // An answer of the dapp to one of our requests (settle, event, ping, extend).
    void peerAnswered(const QString& topic, qint64 id, const QString& method, bool ok);
    // Why a message on a session topic was not used, for the log; never carries the message.
    void messageDropped(const QString& topic, const QString& reason);
    // Every log line of the client, the relay connection and the pairing step: connections and cuts,
    // dropped messages, refusals and failures. A line names topics by their first eight digits and never
    // holds a key, a token or anything of a message's body.
    void logged(qvwc::LogLevel level, const QString& line);

private:
    void connectLog();
    void log(LogLevel level, const QString& line);
    QCoro::Task<QString> keepAuthenticatedSession(AuthenticateRequest request, X25519KeyPair self,
                                                  QJsonObject namespaces);
    void received(const RelayMessage& message);
    void handleRequest(const Session& session, qint64 id, const QString& method, const QJsonObject& params);
    void handleAnswer(const QString& topic, qint64 id, bool ok);
    QCoro::Task<> publishOnSession(QString topic, QJsonObject body, quint32 tag, qint64 ttl);
    QCoro::Task<> answerPending(QString topic, qint64 id, QJsonObject body);
    QCoro::Task<> answerAuthenticate(AuthenticateRequest request, X25519KeyPair self, QJsonObject body,
                                     quint32 tag, qint64 ttl);
    QCoro::Task<> answerNow(QString topic, QJsonObject body, quint32 tag, qint64 ttl);
    QCoro::Task<> deletedByPeer(QString topic, int code, QString message);
    QCoro::Task<> forgetSession(QString topic);
    QCoro::Task<> forgetPairing(QString topic, bool tellPeer);
    bool firstTime(const QString& topic, qint64 id);
    void keepAuthenticate(const AuthenticateRequest& request);
    void forgetAuthenticate(qint64 id);
    void save();
    qint64 now() const;

    RelayClient& m_relay;
    PairingClient& m_pairing;
    qvsecure::SecureStore& m_secure;
    qvprefs::Preferences& m_prefs;
    QJsonObject m_metadata;
    std::function<qint64()> m_nowMs;
    std::function<void(const SessionRequest&)> m_handler;
    void dispatch(const SessionRequest& request);
    struct ChainRegistration {
        QStringList accounts; // CAIP-10
        QStringList events;
        QHash<QString, std::function<void(const SessionRequest&)>> handlers; // by method
        QStringList methods;                                                 // in registration order
    };
    QMap<QString, ChainRegistration> m_chains; // by CAIP-2 chain
    QHash<QString, Session> m_sessions;
    QHash<QString, QByteArray> m_sessionKeys;   // session topic -> symmetric key, memory only
    QHash<QString, qint64> m_pairings;          // pairing topic -> expiry
    QHash<QString, QJsonObject> m_pairingPeers; // pairing topic -> the dapp's metadata
    void keepPairingPeer(const QString& topic, const QJsonObject& metadata);
    QList<SessionRequest> m_pendingRequests;
    QHash<QString, QList<qint64>> m_seenIds; // per session topic, kept
    struct Outgoing {
        QString topic;
        QString method;
    };
    QHash<qint64, Outgoing> m_outgoing;
    QSet<qint64> m_answeredAuthenticate;
    QList<AuthenticateRequest> m_pendingAuthenticate;
    QTimer m_expiryTimer;
};

} // namespace qvwc
