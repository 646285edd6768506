#include "http/fake_http_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>

namespace qv::test {
namespace {

QByteArray reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

void FakeHttpServer::Listener::incomingConnection(qintptr descriptor) {
    ++m_owner.m_connections;
    if (!m_owner.m_tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_owner.m_tls->first);
    socket->setPrivateKey(m_owner.m_tls->second);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->startServerEncryption();
    addPendingConnection(socket);
}

QString FakeHttpServer::url() const {
    return (m_tls ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:")) +
           QString::number(port());
}

void FakeHttpServer::useTls(const QSslCertificate& certificate, const QSslKey& key) {
    m_tls.emplace(certificate, key);
}

void FakeHttpServer::trustInThisProcess(const QSslCertificate& certificate) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = config.caCertificates();
    if (!authorities.contains(certificate))
        authorities << certificate;
    config.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(config);
}

FakeHttpServer::FakeHttpServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.erase(socket);
                socket->deleteLater();
            });
        }
    });
}

void FakeHttpServer::onReadable(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    FakeHttpRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    const int length = request.headers.value("content-length", "0").toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    m_buffers.erase(socket);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    QPointer<QTcpSocket> guarded(socket);
    handle(
        request,
        [guarded](int status, const QByteArray& contentType, const QByteArray& body) {
            if (!guarded)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reasonOf(status) + "\r\n";
            out += "Content-Type: " + contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
            out += "Access-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
            out += body;
            guarded->write(out);
            guarded->disconnectFromHost();
        },
        socket);
}

} // namespace qv::test
