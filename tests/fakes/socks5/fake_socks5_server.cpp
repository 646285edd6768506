#include "socks5/fake_socks5_server.h"

#include <QByteArray>
#include <QHostAddress>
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
        QObject::connect(client, &QTcpSocket::disconnected, this, [this] { ++closedConnections; });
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

} // namespace qv::test
