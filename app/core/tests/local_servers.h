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

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qv::test {

struct SelfSignedCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

inline QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// A P-256 key and a certificate for the IP address 127.0.0.1, valid for one day.
inline SelfSignedCertificate makeSelfSignedCertificate() {
    EVP_PKEY* pkey = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    if (!pkey || !cert)
        throw std::runtime_error("cannot make a test certificate");
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, pkey);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] : std::vector<std::pair<int, const char*>>{
             {NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, pkey, EVP_sha256());

    BIO* certBio = BIO_new(BIO_s_mem());
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    PEM_write_bio_PrivateKey(keyBio, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    SelfSignedCertificate out{QSslCertificate(bioText(certBio), QSsl::Pem),
                              QSslKey(bioText(keyBio), QSsl::Ec, QSsl::Pem)};
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(pkey);
    return out;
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
        ::usleep(100000);
    }
    ~StalledPort() {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    StalledPort(const StalledPort&) = delete;
    StalledPort& operator=(const StalledPort&) = delete;
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace qv::test
