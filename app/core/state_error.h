#pragma once

#include <QString>

#include <stdexcept>

namespace qv {

// An operation called on an object that is not ready for it (a programming error, not outside input).
class StateError : public std::logic_error {
public:
    explicit StateError(const QString& message)
        : std::logic_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace qv
