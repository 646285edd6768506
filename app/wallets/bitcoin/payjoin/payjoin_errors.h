#pragma once
// The errors of payjoin sessions and of creating them.

#include <QString>

#include <stdexcept>

namespace qv::payjoin {

class PayjoinSessionError : public std::runtime_error {
public:
    explicit PayjoinSessionError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
class UnrecoverableError : public PayjoinSessionError {
public:
    using PayjoinSessionError::PayjoinSessionError;
};
class RecoverableError : public PayjoinSessionError {
public:
    using PayjoinSessionError::PayjoinSessionError;
};

class PayjoinSenderInitException : public std::runtime_error {
public:
    explicit PayjoinSenderInitException(const QString& message) : std::runtime_error(message.toStdString()) {}
};
class PayjoinReceiverException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class PayjoinSenderException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv::payjoin
