#include "node_password.h"

#include "crypto_currency.h"
#include "qova_exception.h"

#include <qvcommon/cipher.h>
#include <qvcommon/random.h>

#include <QByteArray>

#include <mutex>

namespace qv {
namespace {

constexpr std::size_t kNonceSize = 24;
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
    const qvcommon::SecureBytes key = keyOrThrow();
    const qvcommon::SecureBytes nonce = qvcommon::secureRandom(kNonceSize);
    QByteArray clear = password.toUtf8();
    const qvcommon::Bytes sealed = qvcommon::xchacha20Poly1305Encrypt(
        key, nonce, {reinterpret_cast<const std::uint8_t*>(clear.constData()), std::size_t(clear.size())},
        qvcommon::view(kContext));
    qvcommon::secureWipe(clear.data(), std::size_t(clear.size()));
    QByteArray out(reinterpret_cast<const char*>(nonce.data()), qsizetype(nonce.size()));
    out.append(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> openNodePassword(const QString& stored) {
    if (!isSealedNodePassword(stored))
        return stored;
    const qvcommon::SecureBytes key = keyOrThrow();
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() < qsizetype(kNonceSize + qvcommon::kAeadTagSize)) {
        coreLog(QStringLiteral("A stored node password is damaged and was not read"));
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.constData());
    try {
        const qvcommon::SecureBytes clear = qvcommon::xchacha20Poly1305Decrypt(
            key, {bytes, kNonceSize}, {bytes + kNonceSize, std::size_t(raw.size()) - kNonceSize},
            qvcommon::view(kContext));
        return QString::fromUtf8(reinterpret_cast<const char*>(clear.data()), qsizetype(clear.size()));
    } catch (const qvcommon::CryptoError&) {
        coreLog(QStringLiteral("A stored node password does not open with this installation's key"));
        return std::nullopt;
    }
}

} // namespace qv
