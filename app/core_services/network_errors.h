#pragma once
// Failures of the transport below HTTP: refused or reset connections, TLS, SOCKS, time-outs. They
// reach the caller of a request or socket unchanged.

#include <QString>

#include <stdexcept>

namespace qv {

class NetworkException : public std::runtime_error {
public:
    explicit NetworkException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The TLS handshake failed, for instance because the certificate does not verify.
class HandshakeException : public NetworkException {
public:
    using NetworkException::NetworkException;
};

// The SOCKS5 proxy refused the greeting or the connection.
class SocksException : public NetworkException {
public:
    using NetworkException::NetworkException;
};

// A connection, or a request through the SOCKS port, did not get anywhere in time.
class TimeoutException : public NetworkException {
public:
    using NetworkException::NetworkException;
};

// The answer's body went past the size the caller accepts; the request was aborted there, so a
// server cannot make the client hold more than that.
class ResponseTooLargeException : public NetworkException {
public:
    using NetworkException::NetworkException;
};

// The caller gave up on a connection while it was being made.
class ConnectCanceledException : public NetworkException {
public:
    using NetworkException::NetworkException;
};

} // namespace qv
