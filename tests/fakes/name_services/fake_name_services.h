#pragma once
// The outside services of the name look-ups, on 127.0.0.1 for tests, reached by host name through
// the SOCKS5 fake: one HTTP(S) server answering scripted routes by host and path (DNS-over-HTTPS
// JSON, naming-service APIs, profile pages, well-known files), and a Nostr relay over WebSocket that
// serves signed events, stays silent or forges them.

#include "http/fake_http_server.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QWebSocketServer>

#include <functional>
#include <optional>

namespace qv::test {

struct NameServiceRequest {
    QString host; // the Host header without port
    QByteArray method;
    QString path;
    QMap<QString, QString> query; // decoded
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

struct NameServiceAnswer {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

class FakeNameServices : public FakeHttpServer {
public:
    // An answer for requests to host whose path (without query) equals path; later routes win.
    void answer(const QString& host, const QString& path, NameServiceAnswer answer);
    // The same for every path starting with prefix.
    void answerPrefix(const QString& host, const QString& prefix, NameServiceAnswer answer);
    // Asked before the routes; an answer it gives is sent (for protocols routed by body, JSON-RPC).
    std::function<std::optional<NameServiceAnswer>(const NameServiceRequest&)> handler;
    // Requests seen, in order; unrouted requests answer 404.
    QList<NameServiceRequest> requests;
    QList<NameServiceRequest> requestsTo(const QString& host) const;

protected:
    void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) override;

private:
    struct Route {
        QString host;
        QString path;
        bool prefix;
        NameServiceAnswer answer;
    };
    QList<Route> m_routes;
};

// A DNS-over-HTTPS JSON answer with these TXT records; `authenticated` sets the AD flag.
QByteArray dohTxtAnswer(const QString& name, const QStringList& records, bool authenticated);

// A kind-0 (or other) event signed with a 32-byte secret key, as NIP-01 forms it.
QJsonObject signedNostrEvent(const QByteArray& secretKey, int kind, const QJsonObject& content,
                             qint64 createdAt = 1700000000);
// The x-only public key of a secret key, in hexadecimal.
QString nostrPublicKey(const QByteArray& secretKey);

class FakeNostrRelay : public QObject {
public:
    enum class Mode {
        serve,  // answers a subscription with its events, then EOSE
        silent, // accepts and never answers
    };
    // TLS with the certificate when given, plain otherwise.
    FakeNostrRelay(const QSslCertificate& certificate, const QSslKey& key);
    quint16 port() const { return m_server.serverPort(); }
    Mode mode = Mode::serve;
    QList<QJsonObject> events;
    int subscriptions = 0;

private:
    QWebSocketServer m_server;
};

} // namespace qv::test
