#pragma once
// Stands in for the platform secure key store; holds text entries only, never falls back to plaintext.

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <optional>
#include <stdexcept>

namespace qvsecure {

class SecureStoreError : public std::runtime_error {
public:
    enum class Kind {
        unavailable,  // no key store is reachable (no Secret Service, no keychain)
        accessDenied, // the key store refused (locked, or the user said no)
        failed,       // anything else the key store reported
    };
    SecureStoreError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Every operation either completes or throws SecureStoreError; none ever reports success for a value
// that was not stored.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // None when the entry does not exist.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Creates the entry or replaces its value.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an entry that does not exist is not an error.
    virtual QCoro::Task<> remove(QString key) = 0;
    // Every entry this store holds.
    virtual QCoro::Task<QMap<QString, QString>> readAll() = 0;
    virtual QCoro::Task<> removeAll() = 0;
};

} // namespace qvsecure
