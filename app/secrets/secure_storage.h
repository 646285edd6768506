#pragma once
// The application's one way into the platform's secure key store: every secret and every security
// setting lives there, as text.

#include <securestore/secure_store.h>

#include <qvcommon/bytes.h>

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

namespace qv {

class SecureStorage {
public:
    virtual ~SecureStorage() = default;

    // None when the entry does not exist. A key store that cannot be reached is an error
    // (qvsecure::SecureStoreError), never an absent entry.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Creates the entry or replaces its value in one step.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
    virtual QCoro::Task<QMap<QString, QString>> readAll() = 0;
    // Removes every entry that the application stored.
    virtual QCoro::Task<> deleteAll() = 0;
};

class DefaultSecureStorage final : public SecureStorage {
public:
    // The service name under which the application keeps its entries in the platform key store.
    static const QString serviceName;

    explicit DefaultSecureStorage(std::unique_ptr<qvsecure::SecureStore> backend);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
    QCoro::Task<QMap<QString, QString>> readAll() override;
    QCoro::Task<> deleteAll() override;

private:
    std::unique_ptr<qvsecure::SecureStore> m_backend;
};

// The shared instance over the platform key store (Keychain, Secret Service), created on first use.
DefaultSecureStorage& secureStorageShared();

// The 32-byte key of the encrypted boxes. The first call on a new install makes a random key and
// stores it; every later call answers the same key, also when two first calls overlap. A stored value
// that is not exactly 32 numbers from 0 to 255 is an error (QovaException): a key made up in its place
// could not open the existing boxes.
QCoro::Task<qvcommon::SecureBytes> getEncryptionKey(SecureStorage& storage);

// The key sealing node passwords (SecureStorageKey::nodePasswordKey), made and stored on first use like
// the boxes' key.
QCoro::Task<qvcommon::SecureBytes> getNodePasswordKey(SecureStorage& storage);

} // namespace qv
