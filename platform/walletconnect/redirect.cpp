#include "walletconnect/redirect.h"

#include <QJsonValue>

namespace qvwc {

namespace {

constexpr qsizetype kMaxLinkLength = 2048;

std::optional<QUrl> usable(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > kMaxLinkLength)
        return std::nullopt;
    // Spaces, controls and anything beyond ASCII are where disguised schemes hide.
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u'\\')
            return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    static const QStringList refused{QStringLiteral("javascript"), QStringLiteral("vbscript"),
                                     QStringLiteral("data"),       QStringLiteral("file"),
                                     QStringLiteral("blob"),       QStringLiteral("filesystem"),
                                     QStringLiteral("about")};
    if (refused.contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> dappRedirectLink(const QJsonObject& peerMetadata) {
    const QJsonObject redirect = peerMetadata.value(QStringLiteral("redirect")).toObject();
    if (const std::optional<QUrl> native = usable(redirect.value(QStringLiteral("native"))))
        return native;
    const std::optional<QUrl> universal = usable(redirect.value(QStringLiteral("universal")));
    if (universal && universal->scheme() == QStringLiteral("https") && !universal->host().isEmpty())
        return universal;
    return std::nullopt;
}

} // namespace qvwc
