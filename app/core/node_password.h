#pragma once
// Node passwords at rest: the "password" column holds them sealed with XChaCha20-Poly1305 under one
// random key per installation. The key itself lives in the secure key store; the application installs
// a NodePasswordKeyStore over it at start-up, before the first node is read or saved.

#include <qvcommon/bytes.h>

#include <QString>

#include <memory>
#include <optional>

namespace qv {

class NodePasswordKeyStore {
public:
    static constexpr std::size_t kKeySize = 32;
    virtual ~NodePasswordKeyStore() = default;
    // The installation's key, made from secure random bytes and kept the first time it is asked for.
    // Throws when the store can give none; a password is then never written at all.
    virtual qvcommon::SecureBytes getOrCreateKey() = 0;
};

// Holds the key in memory only: for tests, and as the holder of a key the application has already
// read from (or written to) the secure key store.
class InMemoryNodePasswordKeyStore : public NodePasswordKeyStore {
public:
    InMemoryNodePasswordKeyStore() = default;
    explicit InMemoryNodePasswordKeyStore(qvcommon::SecureBytes key);
    qvcommon::SecureBytes getOrCreateKey() override;

private:
    std::optional<qvcommon::SecureBytes> m_key;
};

void setNodePasswordKeyStore(std::shared_ptr<NodePasswordKeyStore> store);
std::shared_ptr<NodePasswordKeyStore> nodePasswordKeyStore();

// The stored form of a password. Throws QovaException when no key store is installed.
QString sealNodePassword(const QString& password);
// A value written by sealNodePassword is opened; any other value is a clear password written by an
// earlier version and is returned unchanged. A sealed value that does not open (another key, damaged
// text) gives none, and the failure is logged without the value.
std::optional<QString> openNodePassword(const QString& stored);
bool isSealedNodePassword(const QString& stored);

} // namespace qv
