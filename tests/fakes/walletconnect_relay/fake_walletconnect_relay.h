#pragma once
// A WalletConnect relay for tests, on 127.0.0.1: the relay JSON-RPC over WebSocket (irn_publish,
// irn_subscribe, irn_unsubscribe, their batch forms, irn_fetchMessages, irn_batchFetchMessages, pushes
// by irn_subscription and their acks, and wc_proposeSession, which publishes a proposal on its pairing
// topic under tag 1100 and subscribes its sender there). The handshake is refused (401) unless its "auth"
// query parameter carries a relay token that checks with libsodium's ed25519 against its did:key issuer, for
// this relay's URL, within its time (the Bearer header form is not taken). Messages are kept per topic until
// their TTL for subscribers that have not acknowledged them, and never sent back to the client that published
// them. Switches drop published messages, delay or duplicate pushes, cut every connection or restart.

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QWebSocketServer>

#include <functional>

class QTcpSocket;
class QWebSocket;

namespace qvwc::test {

class FakeWalletConnectRelay : public QObject {
    Q_OBJECT
public:
    struct Published {
        QString clientId; // did:key of the publisher
        QString topic;
        QString message;
        qint64 tag = 0;
        qint64 ttl = 0;
    };

    explicit FakeWalletConnectRelay(QObject* parent = nullptr);
    ~FakeWalletConnectRelay() override;

    // "ws://127.0.0.1:<port>", the audience a token must name.
    QUrl url() const;

    // Unix seconds for token times and milliseconds for publishedAt and TTLs; tests move it forward.
    std::function<qint64()> nowMs;

    // Switches.
    bool dropPublishes = false;   // publishes are answered true but neither kept nor pushed
    int pushDelayMs = 0;          // each push waits this long
    bool duplicatePushes = false; // each push is sent twice, under two request ids
    bool answerRequests = true;   // false: requests are read but never answered
    int fetchPageSize = 50;       // irn_fetchMessages answers at most this many, with hasMore
    void cutConnections();        // aborts every connection; the mailbox stays
    // Closes every connection and stops listening; start() listens again on the same port. Subscriptions
    // belong to connections and are gone; the mailbox stays unless `forgetMessages`.
    void stop(bool forgetMessages = false);
    bool start();

    // A message on `topic` from a client that is not connected here: kept and pushed like a publish.
    // The message id (SHA-256 of the message, hex).
    QString publishFromPeer(const QString& topic, const QString& message, qint64 tag, qint64 ttl);
    // A raw text frame to every open connection, for hostile input.
    void sendRaw(const QString& frame);

    // What was seen.
    QList<Published> published;  // accepted publishes, dropped ones too, in order
    QList<QJsonObject> requests; // every well-formed request frame from clients, in order
    QList<QJsonObject> answers;  // every answer frame from clients (acks of pushes), in order
    int acceptedConnections = 0;
    int refusedConnections = 0;
    int pushes = 0; // irn_subscription frames sent
    int liveConnections() const;
    QStringList subscribedTopics() const; // over the open connections
    // Whether the client `clientId` acknowledged the message with this id.
    bool acknowledged(const QString& clientId, const QString& messageId) const;
    int requestCount(const QString& method) const;

    static QString messageIdOf(const QString& message);

private:
    struct Stored {
        QString id;
        QString topic;
        QString message;
        QString publisher;
        qint64 tag = 0;
        qint64 publishedAt = 0;
        qint64 expiresAt = 0;
        QSet<QString> acknowledgedBy;
    };
    struct Client {
        QString clientId;
        QHash<QString, QString> subscriptions; // topic -> subscription id
        QHash<qint64, QString> pendingPushes;  // push request id -> message id
    };

    void handshake(QTcpSocket* socket);
    void accepted();
    void frame(QWebSocket* socket, const QString& text);
    QJsonValue dispatch(QWebSocket* socket, const QString& method, const QJsonObject& params);
    QJsonValue publish(QWebSocket* socket, const QJsonObject& message);
    QString subscribe(QWebSocket* socket, const QString& topic);
    QJsonObject fetch(QWebSocket* socket, const QStringList& topics);
    void store(const QString& publisher, const QString& topic, const QString& message, qint64 tag,
               qint64 ttl);
    void push(QWebSocket* socket, const Stored& stored);
    void sendPush(QPointer<QWebSocket> socket, QString subscriptionId, QString messageId);
    void expire();
    QString clientIdOfToken(const QString& token, QString* why) const;

    QTcpServer m_tcp;
    QWebSocketServer m_server;
    quint16 m_port = 0;
    QHash<QWebSocket*, Client> m_clients;
    QList<Stored> m_mailbox;
    qint64 m_nextPushId = 0;
};

} // namespace qvwc::test
