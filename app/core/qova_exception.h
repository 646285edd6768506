#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace qv {

// Base of the system's own failures; carries a message that callers may show.
class QovaException : public std::exception {
public:
    explicit QovaException(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    QString toString() const { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A stored or received code that names no member of a closed set. Table look-ups that treat the
// code as an invalid argument also name the argument and carry the rejected value.
class DeserializeException : public QovaException {
public:
    explicit DeserializeException(QString message) : QovaException(std::move(message)) {}
    DeserializeException(QString message, QString argumentName, QString invalidValue)
        : QovaException(std::move(message)), m_argumentName(std::move(argumentName)),
          m_invalidValue(std::move(invalidValue)) {}
    const std::optional<QString>& argumentName() const noexcept { return m_argumentName; }
    const std::optional<QString>& invalidValue() const noexcept { return m_invalidValue; }

private:
    std::optional<QString> m_argumentName;
    std::optional<QString> m_invalidValue;
};

// An operation that switches over the wallet type met a type it does not serve.
class BadWalletTypeException : public QovaException {
public:
    using QovaException::QovaException;
};

// A node or RPC server answered in a form that the caller cannot use.
class ServerResponseException : public QovaException {
public:
    using QovaException::QovaException;
};

// A caller passed a value the operation cannot take (different currencies, division by zero).
class ArgumentException : public QovaException {
public:
    using QovaException::QovaException;
};

// Text that does not have the expected form (an amount that does not parse).
class FormatException : public QovaException {
public:
    using QovaException::QovaException;
};

// An operation that this implementation (or this engine) does not offer. A programming-level
// failure rather than one of the system's own, like std::logic_error.
class UnimplementedError : public std::logic_error {
public:
    explicit UnimplementedError(const QString& what) : std::logic_error(what.toStdString()) {}
};

// The text of a caught error: what() of a standard exception (a QovaException's message), else
// "unknown error".
inline QString describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace qv
