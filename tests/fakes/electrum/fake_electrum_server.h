#pragma once
// An Electrum server on 127.0.0.1 for tests: line-delimited JSON-RPC 2.0 over TCP, or over TLS with a
// certificate made at test time. It serves a scripted chain state, pushes header and script-hash
// notifications to the connections that subscribed, answers batches, serves silent-payment tweak
// data by block, and misbehaves on demand (replies held back, delayed or cut into pieces, raw bytes,
// dropped connections).

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "test_certificate.h"

namespace qv::test {

// A self-signed certificate for `hostName` (also valid for 127.0.0.1) and its key.
using ElectrumServerCertificate = TestCertificate;
// For `hostName` and for 127.0.0.1, so a client may connect by either.
inline ElectrumServerCertificate makeElectrumServerCertificate(const QString& hostName) {
    return makeSelfSignedCertificate(
        QStringList{QStringLiteral("DNS:") + hostName, QStringLiteral("IP:127.0.0.1")});
}

class FakeElectrumServer : public QObject {
public:
    struct Request {
        QString method;
        QJsonValue id;
        QJsonArray params;
        bool inBatch = false;
    };

    // Plain TCP, on a port of the system's choice or on this one (see isListening).
    FakeElectrumServer();
    explicit FakeElectrumServer(quint16 port);
    // TLS with this certificate.
    explicit FakeElectrumServer(const ElectrumServerCertificate& certificate);
    ~FakeElectrumServer() override;

    bool isListening() const;
    quint16 port() const;
    // Connections accepted (after the handshake, for TLS).
    int connections() const { return m_connections; }
    // TLS handshakes begun, successful or not.
    int handshakesStarted() const { return m_handshakesStarted; }
    int openConnections() const;

    // ---- chain state ----
    // Sets the tip and notifies every connection subscribed to headers.
    void setTip(qint64 height, const QString& headerHex);
    qint64 tipHeight() const { return m_height; }
    void setHistory(const QString& scriptHash, const QJsonArray& history);
    QJsonArray history(const QString& scriptHash) const { return m_history.value(scriptHash); }
    QJsonArray unspent(const QString& scriptHash) const { return m_unspent.value(scriptHash); }
    void setBalance(const QString& scriptHash, qint64 confirmed, qint64 unconfirmed);
    void setUnspent(const QString& scriptHash, const QJsonArray& unspent);
    // Sets the status and notifies every connection subscribed to the script hash.
    void setStatus(const QString& scriptHash, const QJsonValue& status);
    void addTransaction(const QString& txid, const QString& hex, const QJsonObject& verbose = {});
    // The answer of "blockchain.estimatefee" for a target (absent: -1).
    void setFeeEstimate(int blocks, const QJsonValue& coinsPerKb);
    // Every request for `method` is answered with this result or this error message.
    void setResult(const QString& method, const QJsonValue& result);
    void setError(const QString& method, const QString& message);
    // Non-empty: broadcasts are refused with this message.
    QString broadcastError;
    // When set, a broadcast goes here: the transaction id, or the refusal's text in *error.
    std::function<QString(const QString& hex, QString* error)> onBroadcast;
    // False: a batch gets one error object without an id.
    bool batchesSupported = true;

    // ---- silent-payment tweaks ("blockchain.tweaks.subscribe" [height, count, historical]) ----
    // The tweak data of one block: transaction id → {"tweak": hex, "output_pubkeys": {output index:
    // [x-only key hex, amount, and a third element when the output is spent]}}.
    void setTweakBlock(int height, const QJsonObject& transactions);
    // The last block the tweak index holds (none: the tip); later blocks are not served.
    std::optional<int> tweaksTip;
    // Above 0: one request is served at most this many blocks.
    int tweakBlocksPerRequest = 0;
    // Blocks put together in one data message.
    int tweakBlocksPerMessage = 1;
    // False: the method is unknown to this server.
    bool tweaksSupported = true;
    // A request gets one data message per group of blocks, each a map from block height (decimal
    // text) to that block's transactions: the first as the reply, the rest as notifications. Without
    // the historical flag a transaction whose outputs are all spent is left out; spent outputs of
    // the others keep their marker. When fewer blocks were served than asked for, a text message
    // {"message": …} follows (or is the reply, when nothing was served).

    // ---- misbehaviour ----
    // A request for which this answers true gets no reply (inside a batch, its element is left out).
    std::function<bool(const Request&)> silent;
    // Replies wait until releaseHeldReplies.
    bool holdReplies = false;
    void releaseHeldReplies(bool reversed);
    int heldReplies() const { return int(m_held.size()); }
    // Above 0: each outgoing line is written in pieces of this many bytes, a few milliseconds apart.
    int splitBytes = 0;
    // Above 0: each reply is written this many milliseconds late.
    int replyDelayMs = 0;
    // Batch replies list their elements last first.
    bool reverseBatchReplies = false;
    // Bytes to every open connection, as they are.
    void sendRaw(const QByteArray& bytes);
    // Drops every open connection.
    void disconnectClients();

    // ---- what arrived ----
    QList<Request> requests;
    QList<QByteArray> lines;
    QStringList broadcasts;
    QList<Request> requestsFor(const QString& method) const;

private:
    struct Client {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        QByteArray outgoing;
        bool headers = false;
        QSet<QString> scripthashes;
        bool pumping = false;
        // Hung up: nothing more is read or written, and the entry goes once no read handler holds it.
        bool gone = false;
        int reading = 0;
    };

    void listen(quint16 port);
    void accept(QTcpSocket* socket);
    void onReadyRead(Client& client);
    void handleLine(Client& client, const QByteArray& line);
    // The reply object for one request, or none when it stays unanswered.
    std::optional<QJsonObject> answer(Client& client, const Request& request);
    void reply(Client& client, const QByteArray& line);
    void send(Client& client, const QByteArray& bytes);
    void pump(Client& client);
    void notify(Client& client, const QString& method, const QJsonArray& params);
    // The data and text messages of one tweak request, in order.
    QList<QJsonObject> tweakMessages(const QJsonArray& params) const;
    // The open client of this socket, if any.
    Client* clientFor(const QTcpSocket* socket);
    // Removes the clients that hung up and that no read handler holds.
    void removeGoneClients();

    std::unique_ptr<QTcpServer> m_server;
    std::list<Client> m_clients;
    int m_connections = 0;
    int m_handshakesStarted = 0;
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray line;
    };
    QList<Held> m_held;

    qint64 m_height = 0;
    QString m_header;
    QHash<QString, QJsonArray> m_history;
    QHash<QString, QJsonObject> m_balance;
    QHash<QString, QJsonArray> m_unspent;
    QHash<QString, QJsonValue> m_status;
    QHash<QString, QString> m_txHex;
    QHash<QString, QJsonObject> m_txVerbose;
    QHash<int, QJsonValue> m_fees;
    QHash<QString, QJsonValue> m_results;
    QHash<QString, QString> m_errors;
    std::map<int, QJsonObject> m_tweakBlocks;
};

} // namespace qv::test
