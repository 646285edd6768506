#pragma once
// The connection to a WalletConnect relay: a WebSocket authenticated by a fresh relay token (the "auth"
// query parameter) on every connection, the relay JSON-RPC (irn_subscribe, irn_batchSubscribe,
// irn_unsubscribe, irn_publish, and the irn_subscription pushes, each acknowledged), reconnection with a
// growing delay and the remembered topics subscribed again. Every frame from the relay is hostile input:
// frames above the size cap close the connection, anything not of the expected shape is dropped, pushes
// for topics not subscribed are acknowledged and dropped, and a message seen before (same message id,
// SHA-256 of the message) is acknowledged again but handed on only once.

#include "walletconnect/errors.h"
#include "walletconnect/relay_identity.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QJsonObject;
class QWebSocket;

namespace qvwc {

struct RelayMessage {
    QString topic;
    QString message;        // as published: an envelope in base64
    QString messageId;      // SHA-256 of the message, lower-case hex
    qint64 publishedAt = 0; // unix milliseconds, as the relay says
    quint32 tag = 0;
};

// One frame from the relay read with typed reads, before the client acts on it.
struct RelayFrame {
    enum class Kind {
        Invalid, // not JSON-RPC 2.0, or a push without a usable id: dropped unanswered
        Request, // a method other than irn_subscription: answered "Method not found" when it has an id
        BadPush, // a push whose params are not of the expected shape: answered "Invalid params"
        Push,    // a push with its message
        Answer,  // an answer to a request of ours, unless `reason` says why it cannot be used
    };
    Kind kind = Kind::Invalid;
    QString reason; // why the frame is not used
    std::optional<qint64> id;
    RelayMessage message; // Push
    bool refused = false; // Answer: an error, with its text in `error`
    QString error;
    QJsonValue result;
};

// Reads a frame of at most the size cap; never throws.
RelayFrame readRelayFrame(QStringView text);

struct RelayClientSettings {
    QUrl relayUrl;     // ws:// or wss://, without query; also the audience of the token
    QString projectId; // sent as "projectId" when not empty
    qint64 tokenLifetimeSeconds = 24 * 3600;
    int requestTimeoutMs = 10000;  // for an answer, and for the connection when offline
    int publishAttempts = 4;       // the first and three more, across cuts and silences
    int reconnectMinDelayMs = 500; // doubled after each failed connection, up to the maximum
    int reconnectMaxDelayMs = 30000;
    qint64 maxFrameBytes = 2 * 1024 * 1024;
    int rememberedMessageIds = 4096; // message ids kept to recognise a repeated delivery
    std::function<qint64()> nowMs;   // unix milliseconds; the system clock when empty
};

class RelayClient : public QObject {
    Q_OBJECT
public:
    RelayClient(RelayIdentity identity, RelayClientSettings settings, QObject* parent = nullptr);
    ~RelayClient() override;

    // Connects, and keeps connecting after every cut until stop().
    void start();
    // Another identity for the connections from now on (one kept in the secure store, read after the
    // client was made).
    void setIdentity(RelayIdentity identity);
    void stop();
    bool isOnline() const { return m_online; }
    // The did:key of the relay identity.
    QString clientId() const;

    // Subscribes and remembers the topic for every later connection; the relay's subscription id. A
    // RelayRefused error for a topic the relay does not take (then it is not remembered); RelayUnavailable
    // when no answer came (it stays remembered and is subscribed on the next connection).
    QCoro::Task<QString> subscribe(QString topic);
    // Forgets the topic at once (its pushes are dropped from now on) and tells the relay when online.
    QCoro::Task<> unsubscribe(QString topic);
    QStringList topics() const;
    // Publishes, trying again after a cut or a silence; RelayRefused or RelayUnavailable as above, and an
    // InvalidEnvelope error for a message above the frame cap, which is never sent.
    QCoro::Task<> publish(QString topic, QString message, quint32 tag, qint64 ttlSeconds);

signals:
    void onlineChanged(bool online);
    // Each message once, on a subscribed topic.
    void messageReceived(const qvwc::RelayMessage& message);
    // Why a frame from the relay was not used, for the log; never carries the frame itself.
    void frameDropped(const QString& reason);
    // A connection that closed before it was up (refused, unreachable, a handshake that hung); another
    // attempt follows while the client is started.
    void connectionFailed();

private:
    struct Reply;
    class Latch;
    using Done = std::function<void(const Reply&)>;

    void connectNow();
    void connected(QWebSocket* socket);
    void disconnected(QWebSocket* socket);
    void frame(QWebSocket* socket, const QString& text);
    void push(qint64 id, const RelayMessage& received);
    void answerError(const QJsonValue& id, int code, const QString& message);
    void resubscribe();
    qint64 nextRequestId();
    // Sends a request now when online; `done` gets the answer, a timeout, or the loss of the connection.
    void call(const QString& method, const QJsonObject& params, Done done);
    QCoro::Task<Reply> request(QString method, QJsonObject params, int attempts);
    void send(const QJsonObject& frame);
    void drop(const QString& reason);
    qint64 now() const;

    RelayIdentity m_identity;
    RelayClientSettings m_settings;
    QPointer<QWebSocket> m_socket;
    bool m_wanted = false;
    bool m_online = false;
    int m_reconnectDelayMs = 0;
    struct Pending {
        Done done;
        QPointer<QWebSocket> socket;
    };
    QHash<qint64, Pending> m_pending;
    QList<std::weak_ptr<Latch>> m_waitingForOnline;
    QList<std::weak_ptr<Latch>> m_latches;
    QSet<QString> m_topics;
    QHash<QString, QString> m_subscriptionIds;
    QSet<QString> m_seenIds;
    QQueue<QString> m_seenOrder;
};

} // namespace qvwc
