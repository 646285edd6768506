#include "node_password.h"

#include "crypto_currency.h"
#include "qova_exception.h"
#include "sealed_text.h"

#include <qvcommon/random.h>

#include <mutex>

namespace qv {
namespace {

const QString kPrefix = QStringLiteral("qvnp1:");
// Binds a sealed value to its use, so it cannot be passed off as another kind of secret.
constexpr std::string_view kContext = "qova node password v1";

std::mutex g_mutex;
std::shared_ptr<NodePasswordKeyStore> g_store;

qvcommon::SecureBytes keyOrThrow() {
    const auto store = nodePasswordKeyStore();
    if (!store)
        throw QovaException(QStringLiteral("No key store for node passwords is installed"));
    qvcommon::SecureBytes key = store->getOrCreateKey();
    if (key.size() != NodePasswordKeyStore::kKeySize)
        throw QovaException(QStringLiteral("The node password key has the wrong size"));
    return key;
}

} // namespace

InMemoryNodePasswordKeyStore::InMemoryNodePasswordKeyStore(qvcommon::SecureBytes key)
    : m_key(std::move(key)) {}

qvcommon::SecureBytes InMemoryNodePasswordKeyStore::getOrCreateKey() {
    if (!m_key)
        m_key = qvcommon::secureRandom(kKeySize);
    return *m_key;
}

void setNodePasswordKeyStore(std::shared_ptr<NodePasswordKeyStore> store) {
    std::lock_guard lock(g_mutex);
    g_store = std::move(store);
}

std::shared_ptr<NodePasswordKeyStore> nodePasswordKeyStore() {
    std::lock_guard lock(g_mutex);
    return g_store;
}

bool isSealedNodePassword(const QString& stored) {
    return stored.startsWith(kPrefix);
}

QString sealNodePassword(const QString& password) {
    return sealText(keyOrThrow(), kPrefix, kContext, password);
}

std::optional<QString> openNodePassword(const QString& stored) {
    if (!isSealedNodePassword(stored))
        return stored;
    SealedTextFailure failure{};
    std::optional<QString> clear = openSealedText(keyOrThrow(), kPrefix, kContext, stored, &failure);
    if (!clear)
        coreLog(failure == SealedTextFailure::damaged
                    ? QStringLiteral("A stored node password is damaged and was not read")
                    : QStringLiteral("A stored node password does not open with this installation's key"));
    return clear;
}

} // namespace qv
