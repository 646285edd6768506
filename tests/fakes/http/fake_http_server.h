#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: one exchange per connection (read one request, answer
// once, close), plain or over TLS with a test certificate. Subclasses answer, or hang up, or never
// answer.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <optional>

namespace qv::test {

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target;                    // path and query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class FakeHttpServer : public QObject {
public:
    using Respond = std::function<void(int status, const QByteArray& contentType, const QByteArray& body)>;
    FakeHttpServer();
    quint16 port() const { return m_server.serverPort(); }
    // "https://127.0.0.1:port" once TLS is on, else "http://...".
    QString url() const;
    // Stops listening: new connections are refused.
    void stopListening() { m_server.close(); }
    // Serves TLS from the next connection on; the certificate should name "IP:127.0.0.1".
    void useTls(const QSslCertificate& certificate, const QSslKey& key);
    bool usesTls() const { return m_tls.has_value(); }
    // Connections accepted so far.
    int connectionCount() const { return m_connections; }

    // Makes this test process (and nothing else) trust the certificate for TLS connections.
    static void trustInThisProcess(const QSslCertificate& certificate);

protected:
    // socket is the connection, for handlers that hang up instead of answering.
    virtual void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) = 0;

private:
    class Listener : public QTcpServer {
    public:
        explicit Listener(FakeHttpServer& owner) : m_owner(owner) {}

    protected:
        void incomingConnection(qintptr descriptor) override;

    private:
        FakeHttpServer& m_owner;
    };

    void onReadable(QTcpSocket* socket);
    Listener m_server{*this};
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::optional<std::pair<QSslCertificate, QSslKey>> m_tls;
    int m_connections = 0;
};

} // namespace qv::test
