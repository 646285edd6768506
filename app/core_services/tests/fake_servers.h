#pragma once
// Small servers on 127.0.0.1 that stand in for the outside world: a SOCKS5 proxy that maps host names
// to local servers, an HTTP server and a TLS echo server.

#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>

#include "test_certificate.h"

namespace qv::test {

// A free port on 127.0.0.1 at the moment of the call.
quint16 freeLoopbackPort();

class FakeSocks5Server : public QObject {
public:
    enum class Mode {
        relay,          // answers and relays to the mapped local port
        silent,         // accepts the connection and never answers
        refuseGreeting, // accepts no authentication method
    };
    struct ConnectRequest {
        int addressType = 0;
        QString host;
        int port = 0;
    };

    FakeSocks5Server();
    quint16 port() const { return m_server.serverPort(); }
    // CONNECT requests for `host` go to 127.0.0.1:`localPort`; any other host is unreachable.
    void route(const QString& host, quint16 localPort) { m_routes.insert(host, localPort); }
    Mode mode = Mode::relay;
    int connections = 0;
    QList<ConnectRequest> requests;

private:
    void onConnection();
    QTcpServer m_server;
    QHash<QString, quint16> m_routes;
};

class FakeHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::optional<QByteArray> header(const QByteArray& name) const;
    };

    FakeHttpServer();
    quint16 port() const { return m_server.serverPort(); }
    int status = 200;
    QByteArray responseBody = "ok";
    QByteArray contentType = "text/plain";
    // Reads requests but never answers them.
    bool silent = false;
    QList<Request> requests;

private:
    void onConnection();
    QTcpServer m_server;
};

// Echoes every byte back over TLS.
class FakeTlsEchoServer : public QObject {
public:
    explicit FakeTlsEchoServer(const TestCertificate& certificate);
    quint16 port() const { return m_server.serverPort(); }
    int handshakes = 0;

private:
    QSslServer m_server;
};

// Echoes every byte back; `closeAfterGreeting` makes it send "hello" and hang up instead.
class FakeEchoServer : public QObject {
public:
    FakeEchoServer();
    quint16 port() const { return m_server.serverPort(); }
    bool closeAfterGreeting = false;
    QByteArray received;
    int connections = 0;

private:
    QTcpServer m_server;
};

} // namespace qv::test
