#pragma once
// A raw connection to a server: TLS or plain TCP, straight or through the Tor SOCKS port.

#include "core_services/network_errors.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

struct ProxyAddress {
    QString host;
    int port = 0;
};

// The handlers given to `listen`; `cancel` stops every further call of them.
class ProxySocketSubscription {
public:
    ProxySocketSubscription() = default;
    void cancel();
    bool isCanceled() const;

private:
    friend class ProxySocket;
    struct State {
        bool active = true;
    };
    std::shared_ptr<State> m_state;
};

class OneShot;

// Given to `connect`, ends it early: after `cancel` the connect throws ConnectCanceledException at its
// next turn of the event loop, its socket closed and freed. Used on the connecting thread only.
class ProxyConnectCancel {
public:
    ProxyConnectCancel();
    void cancel();
    bool isCanceled() const;

private:
    friend class ProxySocket;
    std::shared_ptr<OneShot> m_signal;
};

class ProxySocket {
public:
    using DataHandler = std::function<void(const QByteArray&)>;
    using DoneHandler = std::function<void()>;
    using ErrorHandler = std::function<void(const NetworkException&)>;

    virtual ~ProxySocket();
    ProxySocket(const ProxySocket&) = delete;
    ProxySocket& operator=(const ProxySocket&) = delete;

    // Straight to the address while the shared Tor instance is not started, else a SOCKS5 tunnel
    // through its port carrying the host name unresolved. The connection, with the SOCKS exchange and
    // the TLS handshake, must complete within `connectionTimeout`, or within the SOCKS connect
    // time-out when none is given; a direct connection without a time-out is limited by the system only.
    // Throws NetworkException (HandshakeException for a certificate that does not verify,
    // SocksException, TimeoutException, ConnectCanceledException after `cancel` was called).
    static QCoro::Task<std::unique_ptr<ProxySocket>>
    connect(bool sslEnabled, ProxyAddress address,
            std::optional<std::chrono::milliseconds> connectionTimeout = std::nullopt,
            ProxyConnectCancel cancel = {});

    // Every chunk that arrives goes to `onData`; `onDone` follows the end of the connection. The
    // first error goes to `onError` and ends the subscription, whatever `cancelOnError` says.
    ProxySocketSubscription listen(DataHandler onData, DoneHandler onDone = {}, ErrorHandler onError = {},
                                   bool cancelOnError = true);
    // Sends the text's UTF-8 bytes and returns at once; after `close` the text is dropped and logged.
    void write(const QString& text);
    // Ends the connection after the pending bytes; nothing happens the second time.
    virtual QCoro::Task<> close();
    // Ends the connection at once.
    virtual QCoro::Task<> destroy();

    bool isClosed() const { return m_isClosed; }
    virtual QString className() const = 0;

protected:
    explicit ProxySocket(std::unique_ptr<QAbstractSocket> socket);
    virtual void writeBytes(const QByteArray& bytes);

    std::unique_ptr<QAbstractSocket> m_socket;
    bool m_isClosed = false;
};

// A direct TLS connection.
class ProxySocketSecure final : public ProxySocket {
public:
    explicit ProxySocketSecure(std::unique_ptr<QAbstractSocket> socket);
    QString className() const override { return QStringLiteral("ProxySocketSecure"); }

protected:
    void writeBytes(const QByteArray& bytes) override;

private:
    std::shared_ptr<bool> m_written = std::make_shared<bool>(false);
};

// A direct TCP connection.
class ProxySocketInsecure final : public ProxySocket {
public:
    explicit ProxySocketInsecure(std::unique_ptr<QAbstractSocket> socket) : ProxySocket(std::move(socket)) {}
    QString className() const override { return QStringLiteral("ProxySocketInsecure"); }
};

// A SOCKS5 tunnel through the local Tor port, with or without TLS inside.
class ProxySocketSocks final : public ProxySocket {
public:
    explicit ProxySocketSocks(std::unique_ptr<QAbstractSocket> socket) : ProxySocket(std::move(socket)) {}
    QString className() const override { return QStringLiteral("ProxySocketSocks"); }
    // Waits (a few seconds at most) until the tunnel is closed.
    QCoro::Task<> close() override;
    QCoro::Task<> destroy() override { return close(); }
};

} // namespace qv
