#pragma once
// A plain HTTP/1.1 server on 127.0.0.1 for tests: one exchange per connection (read one request,
// answer once, close). Subclasses answer, or hang up, or never answer.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>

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
    QString url() const { return QStringLiteral("http://127.0.0.1:") + QString::number(port()); }
    // Stops listening: new connections are refused.
    void stopListening() { m_server.close(); }

protected:
    // socket is the connection, for handlers that hang up instead of answering.
    virtual void handle(const FakeHttpRequest& request, Respond respond, QTcpSocket* socket) = 0;

private:
    void onReadable(QTcpSocket* socket);
    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace qv::test
