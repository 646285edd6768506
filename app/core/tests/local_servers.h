#pragma once
// Servers on 127.0.0.1 for the node checks: a small HTTP server (plain, TLS, or both on one port, told
// apart by the first byte a client sends), a TCP listener, a refused port and a port whose connection
// queue is full, so that a connect never completes. A self-signed certificate for 127.0.0.1 is made at
// run time with OpenSSL.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "test_certificate.h"

namespace qv::test {

using SelfSignedCertificate = TestCertificate;

// A certificate for the IP address 127.0.0.1.
inline SelfSignedCertificate makeSelfSignedCertificate() {
    return makeSelfSignedCertificate(QStringList{QStringLiteral("IP:127.0.0.1")});
}

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    bool overTls = false;
};

struct HttpReply {
    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

class LocalHttpServer : public QTcpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    // With a certificate, a client whose first byte opens a TLS handshake is served over TLS.
    explicit LocalHttpServer(Handler handler, std::optional<SelfSignedCertificate> tls = std::nullopt)
        : m_handler(std::move(handler)), m_tls(std::move(tls)) {
        if (!listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    int port() const { return serverPort(); }
    QString authority() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QList<HttpRequest> requests;
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        ++connections;
        // Wait for the first byte without reading it, then hand the socket over with its data intact.
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        QObject::connect(notifier, &QSocketNotifier::activated, this, [this, notifier, descriptor] {
            notifier->setEnabled(false);
            notifier->deleteLater();
            unsigned char first = 0;
            const bool tls = ::recv(int(descriptor), &first, 1, MSG_PEEK) == 1 && first == 0x16;
            serve(descriptor, tls);
        });
    }

private:
    void serve(qintptr descriptor, bool tls) {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer, tls] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            HttpRequest request;
            request.overTls = tls;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                           lines.at(i).mid(colon + 1).trimmed());
            }
            const int length = request.headers.value("content-length", "0").toInt();
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            buffer->clear();
            requests.append(request);
            const HttpReply reply = m_handler(request);
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
            for (const auto& [name, value] : reply.headers)
                out += name + ": " + value + "\r\n";
            out +=
                "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
            out += reply.body;
            socket->write(out);
            socket->disconnectFromHost();
        });
        if (tls && m_tls) {
            socket->setLocalCertificate(m_tls->certificate);
            socket->setPrivateKey(m_tls->key);
            socket->startServerEncryption();
        } else if (tls) {
            socket->abort(); // a plain server hangs up on a TLS client
        }
    }

    Handler m_handler;
    std::optional<SelfSignedCertificate> m_tls;
};

// Accepts TCP connections (and TLS handshakes, when given a certificate) and says nothing.
class LocalTcpServer : public QTcpServer {
public:
    explicit LocalTcpServer(std::optional<SelfSignedCertificate> tls = std::nullopt) : m_tls(std::move(tls)) {
        if (!listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    int port() const { return serverPort(); }
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override {
        ++connections;
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        if (m_tls) {
            socket->setLocalCertificate(m_tls->certificate);
            socket->setPrivateKey(m_tls->key);
            socket->startServerEncryption();
        }
    }

private:
    std::optional<SelfSignedCertificate> m_tls;
};

// A loopback port on which nothing listens.
inline int refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// A loopback port that listens but never accepts, with its queue filled: a new connect hangs until
// the caller's time-out.
class StalledPort {
public:
    StalledPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot set up a stalled port");
        m_port = ntohs(addr.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
            m_fillers.push_back(fd);
        }
        // The listener turns readable once a filler waits in its accept queue, which a backlog of 0 makes
        // full: from then on a new connect gets no answer.
        pollfd queued{m_listener, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&queued, 1, 30000);
        } while (ready < 0 && errno == EINTR);
        if (ready != 1 || !(queued.revents & POLLIN)) {
            closeAll();
            throw std::runtime_error("the stalled port's queue did not fill");
        }
    }
    ~StalledPort() { closeAll(); }
    StalledPort(const StalledPort&) = delete;
    StalledPort& operator=(const StalledPort&) = delete;
    int port() const { return m_port; }

private:
    void closeAll() {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }

    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace qv::test
