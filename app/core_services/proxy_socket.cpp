#include "core_services/proxy_socket.h"

#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace qv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The end of the connect operation, or none when only the system limits it.
struct Deadline {
    std::optional<Clock::time_point> at;
    milliseconds left() const {
        if (!at)
            return milliseconds(-1);
        return std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(*at - Clock::now()));
    }
};

// Hands the error of the socket, as its own kind of NetworkException, to `use`.
template <class Use>
void withSocketError(QAbstractSocket& socket, QAbstractSocket::SocketError error, const QString& sslDetails,
                     Use&& use) {
    const QString message = sslDetails.isEmpty() ? socket.errorString() : sslDetails;
    switch (error) {
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::SslInternalError:
        use(HandshakeException(message));
        break;
    case QAbstractSocket::SocketTimeoutError:
        use(TimeoutException(message));
        break;
    default:
        use(NetworkException(message));
        break;
    }
}

// Where a connect stands: its end, its target and the caller's way to give up on it.
struct ConnectRun {
    Deadline deadline;
    QString target;
    OneShot* cancel = nullptr;
};

[[noreturn]] void throwCanceled(const ConnectRun& run) {
    throw ConnectCanceledException(QStringLiteral("Connecting to %1 was canceled").arg(run.target));
}

// Waits for `signal` of `sender`; an error, the peer closing, the deadline or a cancel fail the connect.
template <class Sender, class Signal>
QCoro::Task<> awaitStep(QAbstractSocket& socket, Sender* sender, Signal signal, const ConnectRun& run) {
    if (run.cancel->hasFired())
        throwCanceled(run);
    OneShot done;
    std::optional<QAbstractSocket::SocketError> error;
    QString sslDetails;
    QObject::connect(run.cancel, &OneShot::fired, &done, &OneShot::fire);
    // The first signal decides; a close that follows the awaited data is left to the next step.
    QObject::connect(sender, signal, &done, &OneShot::fire);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &done, [&](QAbstractSocket::SocketError e) {
        if (!error && !done.hasFired())
            error = e;
        done.fire();
    });
    QObject::connect(&socket, &QAbstractSocket::disconnected, &done, [&] {
        if (!error && !done.hasFired())
            error = QAbstractSocket::RemoteHostClosedError;
        done.fire();
    });
    // A socket that closed before this step began sends nothing more.
    if (socket.state() == QAbstractSocket::UnconnectedState) {
        error = socket.error() == QAbstractSocket::UnknownSocketError ? QAbstractSocket::RemoteHostClosedError
                                                                      : socket.error();
        done.fire();
    }
    if (auto* ssl = qobject_cast<QSslSocket*>(&socket)) {
        QObject::connect(ssl, &QSslSocket::sslErrors, &done, [&](const QList<QSslError>& errors) {
            QStringList texts;
            for (const auto& e : errors)
                texts << e.errorString();
            sslDetails = QStringLiteral("Handshake with %1 failed: %2")
                             .arg(run.target, texts.join(QStringLiteral("; ")));
        });
    }
    const bool fired = co_await done.wait(run.deadline.left());
    // A cancel wins over whatever came with it.
    if (run.cancel->hasFired())
        throwCanceled(run);
    if (!fired)
        throw TimeoutException(QStringLiteral("Connecting to %1 timed out").arg(run.target));
    if (error)
        withSocketError(socket, *error, sslDetails, [](const auto& e) { throw e; });
}

QCoro::Task<QByteArray> readExactly(QAbstractSocket& socket, qint64 count, const ConnectRun& run) {
    while (socket.bytesAvailable() < count)
        co_await awaitStep(socket, &socket, &QIODevice::readyRead, run);
    co_return socket.read(count);
}

QString socksReplyText(int code) {
    switch (code) {
    case 1:
        return QStringLiteral("general failure");
    case 2:
        return QStringLiteral("connection not allowed");
    case 3:
        return QStringLiteral("network unreachable");
    case 4:
        return QStringLiteral("host unreachable");
    case 5:
        return QStringLiteral("connection refused");
    case 6:
        return QStringLiteral("TTL expired");
    case 7:
        return QStringLiteral("command not supported");
    case 8:
        return QStringLiteral("address type not supported");
    default:
        return QStringLiteral("reply %1").arg(code);
    }
}

// RFC 1928: no authentication, then CONNECT by domain name so that the proxy resolves it.
QCoro::Task<> socksHandshake(QAbstractSocket& socket, const ProxyAddress& address, const ConnectRun& run) {
    const QString& target = run.target;
    const QByteArray host = address.host.toUtf8();
    if (host.isEmpty() || host.size() > 255)
        throw SocksException(QStringLiteral("A SOCKS5 host name must have 1 to 255 bytes: ") + target);
    socket.write(QByteArray::fromRawData("\x05\x01\x00", 3));
    const QByteArray method = co_await readExactly(socket, 2, run);
    if (method.at(0) != 5 || method.at(1) != 0)
        throw SocksException(QStringLiteral("The SOCKS5 proxy refused the greeting for ") + target);

    QByteArray request = QByteArray::fromRawData("\x05\x01\x00\x03", 4);
    request += char(host.size());
    request += host;
    request += char((address.port >> 8) & 0xff);
    request += char(address.port & 0xff);
    socket.write(request);
    const QByteArray reply = co_await readExactly(socket, 4, run);
    if (reply.at(0) != 5 || reply.at(1) != 0)
        throw SocksException(QStringLiteral("SOCKS5 connection to %1 failed: %2")
                                 .arg(target, socksReplyText(quint8(reply.at(1)))));
    // The bound address that follows must be consumed before the tunnel carries our bytes.
    qint64 rest = 0;
    switch (reply.at(3)) {
    case 1:
        rest = 4 + 2;
        break;
    case 4:
        rest = 16 + 2;
        break;
    case 3:
        rest = quint8((co_await readExactly(socket, 1, run)).at(0)) + 2;
        break;
    default:
        throw SocksException(QStringLiteral("The SOCKS5 proxy answered with an unknown address type for ") +
                             target);
    }
    co_await readExactly(socket, rest, run);
}

} // namespace

ProxyConnectCancel::ProxyConnectCancel() : m_signal(std::make_shared<OneShot>()) {}

void ProxyConnectCancel::cancel() {
    m_signal->fire();
}

bool ProxyConnectCancel::isCanceled() const {
    return m_signal->hasFired();
}

void ProxySocketSubscription::cancel() {
    if (m_state)
        m_state->active = false;
}

bool ProxySocketSubscription::isCanceled() const {
    return !m_state || !m_state->active;
}

ProxySocket::ProxySocket(std::unique_ptr<QAbstractSocket> socket) : m_socket(std::move(socket)) {}

ProxySocket::~ProxySocket() {
    if (!m_socket)
        return;
    // The owner may drop the socket from inside one of its handlers: silence it and delete it later.
    QObject::disconnect(m_socket.get(), nullptr, nullptr, nullptr);
    m_socket->abort();
    m_socket.release()->deleteLater();
}

QCoro::Task<std::unique_ptr<ProxySocket>> ProxySocket::connect(bool sslEnabled, ProxyAddress address,
                                                               std::optional<milliseconds> connectionTimeout,
                                                               ProxyConnectCancel cancel) {
    ConnectRun run;
    run.target = QStringLiteral("%1:%2").arg(address.host).arg(address.port);
    run.cancel = cancel.m_signal.get();
    if (address.port < 1 || address.port > 65535)
        throw NetworkException(QStringLiteral("No port to connect to: ") + run.target);
    const auto tor = sharedTorInstance();
    const bool viaTor = tor && tor->started();
    if (viaTor && !connectionTimeout)
        connectionTimeout = ProxyWrapper::socksConnectTimeout();
    if (connectionTimeout)
        run.deadline.at = Clock::now() + *connectionTimeout;

    if (!viaTor) {
        if (sslEnabled) {
            auto socket = std::make_unique<QSslSocket>();
            socket->setProxy(QNetworkProxy::NoProxy);
            socket->connectToHostEncrypted(address.host, quint16(address.port));
            co_await awaitStep(*socket, socket.get(), &QSslSocket::encrypted, run);
            co_return std::make_unique<ProxySocketSecure>(std::move(socket));
        }
        auto socket = std::make_unique<QTcpSocket>();
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->connectToHost(address.host, quint16(address.port));
        co_await awaitStep(*socket, socket.get(), &QAbstractSocket::connected, run);
        co_return std::make_unique<ProxySocketInsecure>(std::move(socket));
    }

    auto socket = std::make_unique<QSslSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(tor->port()));
    co_await awaitStep(*socket, socket.get(), &QAbstractSocket::connected, run);
    co_await socksHandshake(*socket, address, run);
    if (sslEnabled) {
        socket->setPeerVerifyName(address.host);
        socket->startClientEncryption();
        co_await awaitStep(*socket, socket.get(), &QSslSocket::encrypted, run);
    }
    co_return std::make_unique<ProxySocketSocks>(std::move(socket));
}

ProxySocketSubscription ProxySocket::listen(DataHandler onData, DoneHandler onDone, ErrorHandler onError,
                                            bool /*cancelOnError: the first error always ends it*/) {
    ProxySocketSubscription subscription;
    subscription.m_state = std::make_shared<ProxySocketSubscription::State>();
    auto state = subscription.m_state;
    QAbstractSocket* socket = m_socket.get();
    auto deliver = [state, socket, onData] {
        if (!state->active)
            return;
        const QByteArray data = socket->readAll();
        if (!data.isEmpty() && onData)
            onData(data);
    };
    QObject::connect(socket, &QIODevice::readyRead, socket, deliver);
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, [state, deliver, onDone] {
        deliver();
        if (!state->active)
            return;
        state->active = false;
        if (onDone)
            onDone();
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [state, socket, onError](QAbstractSocket::SocketError error) {
                         // The peer closing is the end of the stream, reported through onDone.
                         if (!state->active || error == QAbstractSocket::RemoteHostClosedError)
                             return;
                         state->active = false;
                         if (onError)
                             withSocketError(*socket, error, {}, onError);
                     });
    // Bytes that arrived before the subscription.
    QTimer::singleShot(0, socket, deliver);
    return subscription;
}

void ProxySocket::write(const QString& text) {
    if (m_isClosed) {
        printV(className() + QStringLiteral(": write: socket is closed"));
        return;
    }
    writeBytes(text.toUtf8());
}

void ProxySocket::writeBytes(const QByteArray& bytes) {
    if (m_socket->write(bytes) < 0)
        printV(className() + QStringLiteral(": write: ") + m_socket->errorString());
}

QCoro::Task<> ProxySocket::close() {
    if (m_isClosed)
        co_return;
    m_isClosed = true;
    m_socket->disconnectFromHost();
}

QCoro::Task<> ProxySocket::destroy() {
    if (m_isClosed)
        co_return;
    m_isClosed = true;
    m_socket->abort();
}

ProxySocketSecure::ProxySocketSecure(std::unique_ptr<QAbstractSocket> socket)
    : ProxySocket(std::move(socket)) {
    // A failure after a write has returned shows up later, on the socket.
    QObject::connect(m_socket.get(), &QAbstractSocket::errorOccurred, m_socket.get(),
                     [socket = m_socket.get(), written = m_written](QAbstractSocket::SocketError error) {
                         if (error != QAbstractSocket::RemoteHostClosedError && *written)
                             printV(QStringLiteral("ProxySocketSecure: write (async error): ") +
                                    socket->errorString());
                     });
}

void ProxySocketSecure::writeBytes(const QByteArray& bytes) {
    *m_written = true;
    if (m_socket->write(bytes) < 0)
        printV(QStringLiteral("ProxySocketSecure: write (sync error): ") + m_socket->errorString());
}

QCoro::Task<> ProxySocketSocks::close() {
    if (m_isClosed)
        co_return;
    m_isClosed = true;
    QAbstractSocket* socket = m_socket.get();
    OneShot closed;
    QObject::connect(socket, &QAbstractSocket::disconnected, &closed, &OneShot::fire);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        const bool done = co_await closed.wait(std::chrono::seconds(5));
        if (!done)
            socket->abort();
    }
}

} // namespace qv
