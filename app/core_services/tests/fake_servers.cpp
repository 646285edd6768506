#include "fake_servers.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QtEndian>


#include <memory>

namespace qv::test {

quint16 freeLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// ---- SOCKS5 ----

FakeSocks5Server::FakeSocks5Server() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &FakeSocks5Server::onConnection);
}

void FakeSocks5Server::onConnection() {
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        ++connections;
        client->setParent(this);
        if (mode == Mode::silent)
            continue;
        auto buffer = std::make_shared<QByteArray>();
        auto stage = std::make_shared<int>(0);
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, buffer, stage] {
            if (*stage == 2)
                return; // relaying: the upstream handler reads
            *buffer += client->readAll();
            if (*stage == 0) {
                if (buffer->size() < 2 || buffer->size() < 2 + quint8(buffer->at(1)))
                    return;
                const QByteArray methods = buffer->mid(2, quint8(buffer->at(1)));
                buffer->remove(0, 2 + methods.size());
                if (mode == Mode::refuseGreeting || !methods.contains('\0')) {
                    client->write(QByteArray("\x05\xff", 2));
                    client->disconnectFromHost();
                    return;
                }
                client->write(QByteArray("\x05\x00", 2));
                *stage = 1;
            }
            if (*stage == 1) {
                if (buffer->size() < 5)
                    return;
                ConnectRequest request;
                request.addressType = quint8(buffer->at(3));
                qsizetype end = 0;
                if (request.addressType == 3) {
                    const int length = quint8(buffer->at(4));
                    end = 5 + length + 2;
                    if (buffer->size() < end)
                        return;
                    request.host = QString::fromUtf8(buffer->mid(5, length));
                } else if (request.addressType == 1) {
                    end = 4 + 4 + 2;
                    if (buffer->size() < end)
                        return;
                    request.host = QHostAddress(qFromBigEndian<quint32>(buffer->constData() + 4)).toString();
                } else {
                    end = 4 + 16 + 2;
                    if (buffer->size() < end)
                        return;
                    request.host = QStringLiteral("ipv6");
                }
                request.port = (quint8(buffer->at(end - 2)) << 8) | quint8(buffer->at(end - 1));
                requests.append(request);
                const QByteArray early = buffer->mid(end);
                buffer->clear();
                if (!m_routes.contains(request.host)) {
                    // Host unreachable, with an IPv4 bound address.
                    client->write(QByteArray("\x05\x04\x00\x01\x00\x00\x00\x00\x00\x00", 10));
                    client->disconnectFromHost();
                    return;
                }
                *stage = 2;
                auto* upstream = new QTcpSocket(client);
                QObject::connect(upstream, &QTcpSocket::connected, client, [client, upstream, early] {
                    client->write(QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00", 10));
                    if (!early.isEmpty())
                        upstream->write(early);
                    QObject::connect(client, &QTcpSocket::readyRead, upstream,
                                     [client, upstream] { upstream->write(client->readAll()); });
                    if (client->bytesAvailable() > 0)
                        upstream->write(client->readAll());
                });
                QObject::connect(upstream, &QTcpSocket::readyRead, client,
                                 [client, upstream] { client->write(upstream->readAll()); });
                QObject::connect(upstream, &QTcpSocket::disconnected, client,
                                 [client] { client->disconnectFromHost(); });
                QObject::connect(client, &QTcpSocket::disconnected, upstream,
                                 [upstream] { upstream->disconnectFromHost(); });
                upstream->connectToHost(QHostAddress::LocalHost, m_routes.value(request.host));
            }
        });
    }
}

// ---- HTTP ----

std::optional<QByteArray> FakeHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

FakeHttpServer::FakeHttpServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onConnection);
}

void FakeHttpServer::onConnection() {
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        client->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, buffer] {
            *buffer += client->readAll();
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            Request request;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray key = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.append({key, value});
                if (key.compare("content-length", Qt::CaseInsensitive) == 0)
                    length = value.toLongLong();
            }
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->remove(0, headerEnd + 4 + length);
            requests.append(request);
            if (silent)
                return;
            QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
            response += "Content-Type: " + contentType + "\r\n";
            response += "Content-Length: " + QByteArray::number(responseBody.size()) + "\r\n";
            response += "Connection: close\r\n\r\n" + responseBody;
            client->write(response);
            client->disconnectFromHost();
        });
    }
}

// ---- TLS ----

FakeTlsEchoServer::FakeTlsEchoServer(const TestCertificate& certificate) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate.certificate);
    configuration.setPrivateKey(certificate.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            ++handshakes;
            client->setParent(this);
            QObject::connect(client, &QTcpSocket::readyRead, client,
                             [client] { client->write(client->readAll()); });
        }
    });
}

// ---- TCP echo ----

FakeEchoServer::FakeEchoServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection()) {
            ++connections;
            client->setParent(this);
            if (closeAfterGreeting) {
                client->write("hello");
                client->disconnectFromHost();
                continue;
            }
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                const QByteArray data = client->readAll();
                received += data;
                client->write(data);
            });
        }
    });
}

} // namespace qv::test
