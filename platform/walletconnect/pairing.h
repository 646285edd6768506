#pragma once
// The pairing step of the Sign protocol: a pairing link is read, its topic subscribed on the relay, and
// the session proposals that arrive there (wc_sessionPropose, type 0 envelopes sealed with the link's
// key, tag 1100) are opened and read with typed reads. Anything else on a pairing topic, an envelope
// that does not open, a wrong tag, an expired proposal or a request id seen before on that topic is
// dropped with a reason, so that no proposal is handed on twice. Keys stay in memory here; keeping them
// is the caller's, in the secure store.

#include "walletconnect/auth.h"
#include "walletconnect/pairing_uri.h"
#include "walletconnect/relay_client.h"
#include "walletconnect/sign_messages.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace qvwc {

inline constexpr quint32 kSessionProposeTag = 1100;
inline constexpr quint32 kPairingDeleteTag = 1000;
inline constexpr quint32 kPairingDeleteResponseTag = 1001;
inline constexpr quint32 kPairingPingTag = 1002;
inline constexpr quint32 kPairingPingResponseTag = 1003;
inline constexpr qint64 kPairingDeleteTtl = 86400;
inline constexpr qint64 kPairingPingTtl = 30;

// A JSON-RPC id: unix milliseconds times 1000 plus three random digits.
qint64 newRequestId(qint64 nowMs);

class PairingClient : public QObject {
    Q_OBJECT
public:
    // `relay` must outlive the client.
    explicit PairingClient(RelayClient& relay, std::function<qint64()> nowMs = {}, QObject* parent = nullptr);

    // Reads the link and subscribes its topic; an InvalidUri error for a link that is not one to pair with
    // (another relay protocol, a topic that is not the hash of its key, expired), the relay's errors as
    // RelayClient::subscribe gives them.
    QCoro::Task<PairingUri> pair(QString uri);
    bool isPaired(const QString& topic) const { return m_keys.contains(topic); }
    // The key of a pairing, for keeping it in the secure store; empty for a topic not paired.
    QByteArray symKeyOf(const QString& topic) const { return m_keys.value(topic); }
    // A pairing kept from an earlier run, its topic subscribed again.
    QCoro::Task<> restore(QString topic, QByteArray symKey);
    // Seals a JSON-RPC body with the pairing's key (type 0) and publishes it on the pairing topic; an
    // InvalidKey error for a topic not paired.
    QCoro::Task<> publish(QString topic, QJsonObject body, quint32 tag, qint64 ttlSeconds);
    // Tells the peer (wc_pairingDelete, 6000) and forgets the pairing and its topic.
    QCoro::Task<> remove(QString topic);
    // Forgets the pairing and its topic without telling the peer.
    QCoro::Task<> forget(QString topic);

signals:
    void sessionProposed(const qvwc::SessionProposal& proposal);
    // A wc_sessionAuthenticate request, its payload checked with typed reads.
    void authenticateRequested(const qvwc::AuthenticateRequest& request);
    // Why a message on a pairing topic was not used, for the log; never carries the message.
    void messageDropped(const QString& topic, const QString& reason);
    // The peer deleted the pairing (wc_pairingDelete); it is forgotten already.
    void pairingDeleted(const QString& topic);

private:
    void received(const RelayMessage& message);
    QCoro::Task<> answerPairingRequest(QString topic, qint64 id, QString method);
    bool firstTime(const QString& topic, qint64 id);
    qint64 now() const;

    RelayClient& m_relay;
    std::function<qint64()> m_nowMs;
    QHash<QString, QByteArray> m_keys; // pairing topic -> symmetric key
    QHash<QString, QSet<qint64>> m_seenRequests;
    QHash<QString, QQueue<qint64>> m_seenOrder;
};

} // namespace qvwc
