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

// The platform store's own interface: none of its answers is ever an absent entry for a store that
// cannot be reached (qvsecure::SecureStoreError), and a write replaces an entry in one step.
using SecureStorage = qvsecure::SecureStore;

// The service name under which the application keeps its entries in the platform key store.
inline const QString kSecureStorageServiceName = QStringLiteral("Corvane_Wallet");

// The shared instance over the platform key store (Keychain, Secret Service), created on first use.
SecureStorage& secureStorageShared();

// The 32-byte key of the encrypted boxes. The first call on a new install makes a random key and
// stores it; every later call answers the same key, also when two first calls overlap. A stored value
// that is not exactly 32 numbers from 0 to 255 is an error (QovaException): a key made up in its place
// could not open the existing boxes.
QCoro::Task<qvcommon::SecureBytes> getEncryptionKey(SecureStorage& storage);

// The key sealing node passwords (SecureStorageKey::nodePasswordKey), made and stored on first use like
// the boxes' key.
QCoro::Task<qvcommon::SecureBytes> getNodePasswordKey(SecureStorage& storage);

} // namespace qv
