#include "digest_auth.h"

#include <qvcommon/random.h>

#include <QCryptographicHash>
#include <QStringList>

namespace qv {

QString DigestAuth::md5Hash(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString DigestAuth::formatNonceCount(int count) {
    return QStringLiteral("%1").arg(count, 8, 16, QLatin1Char('0'));
}

QString DigestAuth::computeCnonce() {
    const auto bytes = qvcommon::secureRandom(16);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), 16).toHex());
}

std::optional<QMap<QString, QString>> DigestAuth::splitAuthenticateHeader(const QString& header) {
    const QString prefix = QStringLiteral("Digest ");
    if (!header.startsWith(prefix))
        return std::nullopt;
    QMap<QString, QString> out;
    for (const QString& piece : header.mid(prefix.size()).split(QLatin1Char(','))) {
        QStringList parts = piece.trimmed().split(QLatin1Char('='));
        const QString key = parts.takeFirst();
        QString value = parts.join(QLatin1Char('='));
        value.remove(QLatin1Char('"'));
        out.insert(key, value);
    }
    return out;
}

void DigestAuth::initFromAuthorizationHeader(const QString& header) {
    const auto values = splitAuthenticateHeader(header);
    if (!values)
        return;
    realm = values->contains(QStringLiteral("realm")) ? std::optional(values->value(QStringLiteral("realm")))
                                                      : std::nullopt;
    const std::optional<QString> newNonce = values->contains(QStringLiteral("nonce"))
                                                ? std::optional(values->value(QStringLiteral("nonce")))
                                                : std::nullopt;
    if (newNonce != nonce) {
        nonce = newNonce;
        nonceCount = 0;
    }
}

QString DigestAuth::getAuthString(const QString& path) {
    ++nonceCount;
    const QString cnonce = computeCnonce();
    const QString nc = formatNonceCount(nonceCount);
    const QString realmText = realm.value_or(QStringLiteral("null"));
    const QString nonceText = nonce.value_or(QStringLiteral("null"));
    const QString ha1 = md5Hash(username + QLatin1Char(':') + realmText + QLatin1Char(':') + password);
    const QString ha2 = md5Hash(QStringLiteral("POST:") + path);
    const QString response =
        md5Hash(ha1 + QLatin1Char(':') + nonceText + QLatin1Char(':') + nc + QLatin1Char(':') + cnonce +
                QLatin1Char(':') + qop + QLatin1Char(':') + ha2);
    const QStringList parts{
        QStringLiteral("username=\"%1\"").arg(username),
        QStringLiteral("realm=\"%1\"").arg(realmText),
        QStringLiteral("nonce=\"%1\"").arg(nonceText),
        QStringLiteral("uri=\"%1\"").arg(path),
        QStringLiteral("qop=%1").arg(qop),
        QStringLiteral("nc=%1").arg(nc),
        QStringLiteral("cnonce=\"%1\"").arg(cnonce),
        QStringLiteral("response=\"%1\"").arg(response),
    };
    return QStringLiteral("Digest ") + parts.join(QStringLiteral(", "));
}

} // namespace qv
