#include "sealed_text.h"

#include <qvcommon/cipher.h>
#include <qvcommon/random.h>

#include <QByteArray>

namespace qv {
namespace {

constexpr std::size_t kNonceSize = 24;

} // namespace

QString sealText(const qvcommon::SecureBytes& key, const QString& prefix, std::string_view context,
                 const QString& text) {
    const qvcommon::SecureBytes nonce = qvcommon::secureRandom(kNonceSize);
    QByteArray clear = text.toUtf8();
    const qvcommon::Bytes sealed = qvcommon::xchacha20Poly1305Encrypt(
        key, nonce, {reinterpret_cast<const std::uint8_t*>(clear.constData()), std::size_t(clear.size())},
        qvcommon::view(context));
    qvcommon::secureWipe(clear.data(), std::size_t(clear.size()));
    QByteArray out(reinterpret_cast<const char*>(nonce.data()), qsizetype(nonce.size()));
    out.append(reinterpret_cast<const char*>(sealed.data()), qsizetype(sealed.size()));
    return prefix + QString::fromLatin1(out.toBase64());
}

std::optional<QString> openSealedText(const qvcommon::SecureBytes& key, const QString& prefix,
                                      std::string_view context, const QString& stored,
                                      SealedTextFailure* failure) {
    const QByteArray raw =
        QByteArray::fromBase64(stored.mid(prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (raw.size() < qsizetype(kNonceSize + qvcommon::kAeadTagSize)) {
        if (failure)
            *failure = SealedTextFailure::damaged;
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.constData());
    try {
        const qvcommon::SecureBytes clear = qvcommon::xchacha20Poly1305Decrypt(
            key, {bytes, kNonceSize}, {bytes + kNonceSize, std::size_t(raw.size()) - kNonceSize},
            qvcommon::view(context));
        return QString::fromUtf8(reinterpret_cast<const char*>(clear.data()), qsizetype(clear.size()));
    } catch (const qvcommon::CryptoError&) {
        if (failure)
            *failure = SealedTextFailure::wrongKey;
        return std::nullopt;
    }
}

} // namespace qv
