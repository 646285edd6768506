#include "web3/wallet_connect/pairing_uri.h"

#include <QByteArray>
#include <QStringList>

namespace qv {

namespace {

const QString kUriKey = QStringLiteral("uri=");

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Standard URI component decoding: every "%XX" is one byte of UTF-8. A broken escape or bytes that are
// no UTF-8 make no text at all, so that a mangled link is not paired with a guess of it.
std::optional<QString> decodeComponent(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        if (i + 2 >= in.size())
            return std::nullopt;
        const int high = hexValue(in[i + 1]);
        const int low = hexValue(in[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    const QString decoded = QString::fromUtf8(out);
    if (decoded.toUtf8() != out)
        return std::nullopt;
    return decoded;
}

// Strict, as every URI read from a text in the wallet: text with blanks or broken escapes is no URI.
std::optional<QUrl> uriWithScheme(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

QString withoutLeadingAt(const QString& text) {
    return text.startsWith(QLatin1Char('@')) ? text.mid(1) : text;
}

} // namespace

std::optional<QUrl> pairingUriFromPastedText(const QString& text) {
    QString candidate = text.trimmed();
    if (candidate.contains(kUriKey)) {
        const QStringList parts = candidate.split(kUriKey);
        if (parts.size() >= 2) {
            const std::optional<QString> decoded = decodeComponent(parts.last());
            if (!decoded)
                return std::nullopt;
            candidate = *decoded;
        }
    }
    return uriWithScheme(withoutLeadingAt(candidate));
}

std::optional<QUrl> pairingUriFromRouteArgument(const std::optional<QUrl>& uri) {
    if (!uri)
        return std::nullopt;
    if (uri->scheme() == QLatin1String("wc"))
        return uri;
    const QStringList parts = uri->query(QUrl::FullyEncoded).split(kUriKey);
    if (parts.size() < 2)
        return std::nullopt;
    const std::optional<QString> decoded = decodeComponent(parts.at(1));
    if (!decoded)
        return std::nullopt;
    return uriWithScheme(withoutLeadingAt(decoded->trimmed()));
}

} // namespace qv
