#include "exchange/trade_password.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"

#include <qvcommon/cipher.h>
#include <qvcommon/random.h>

#include <QByteArray>

#include <mutex>

namespace qv {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 24;
const QString kPrefix = QStringLiteral("qvtp1:");
// Binds a sealed value to its use: a sealed node password or note cannot be passed off as this.
constexpr std::string_view kContext = "qova trade password v1";

std::mutex g_mutex;
std::optional<qvcommon::SecureBytes> g_key;

std::optional<qvcommon::SecureBytes> installedKey() {
    std::lock_guard lock(g_mutex);
    return g_key;
}

} // namespace

void setTradePasswordKey(std::optional<qvcommon::SecureBytes> key) {
    if (key && key->size() != kKeySize)
        throw QovaException(QStringLiteral("The trade password key has the wrong size"));
    std::lock_guard lock(g_mutex);
    g_key = std::move(key);
}

bool isSealedTradePassword(const QString& stored) {
    return stored.startsWith(kPrefix);
}

QString sealTradePassword(const QString& password) {
    const std::optional<qvcommon::SecureBytes> key = installedKey();
    if (!key)
        throw QovaException(QStringLiteral("No key for trade passwords is installed"));
    const qvcommon::SecureBytes nonce = qvcommon::secureRandom(kNonceSize);
    QByteArray clear = password.toUtf8();
    const qvcommon::Bytes sealed = qvcommon::xchacha20Poly1305Encrypt(
        *key, nonce, {reinterpret_cast<const std::uint8_t*>(clear.constData()), std::size_t(clear.size())},
        qvcommon::view(kContext));
    qvcommon::secureWipe(clear.data(), std::size_t(clear.size()));
    QByteArray out(reinterpret_cast<const char*>(nonce.data()), qsizetype(nonce.size()));
    out.append(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
    return kPrefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> openTradePassword(const QString& stored) {
    if (!isSealedTradePassword(stored))
        return stored;
    const std::optional<qvcommon::SecureBytes> key = installedKey();
    if (!key) {
        printV(QStringLiteral("A stored trade password was not read: no key is installed"));
        return std::nullopt;
    }
    const QByteArray raw = QByteArray::fromBase64(stored.mid(kPrefix.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() < qsizetype(kNonceSize + qvcommon::kAeadTagSize)) {
        printV(QStringLiteral("A stored trade password is damaged and was not read"));
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.constData());
    try {
        const qvcommon::SecureBytes clear = qvcommon::xchacha20Poly1305Decrypt(
            *key, {bytes, kNonceSize}, {bytes + kNonceSize, std::size_t(raw.size()) - kNonceSize},
            qvcommon::view(kContext));
        return QString::fromUtf8(reinterpret_cast<const char*>(clear.data()), qsizetype(clear.size()));
    } catch (const qvcommon::CryptoError&) {
        printV(QStringLiteral("A stored trade password does not open with this installation's key"));
        return std::nullopt;
    }
}

} // namespace qv
