#pragma once
// Small servers on 127.0.0.1 that stand in for the outside world: an HTTP server and a TLS echo server
// (the SOCKS5 proxy is shared by every test binary).

#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <optional>

#include "socks5/fake_socks5_server.h"
#include "test_certificate.h"

namespace qv::test {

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
