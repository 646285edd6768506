#include "ui/classic/giftcards/web_link.h"

namespace qv {

bool openWebLink(const UrlOpener& openUrl, const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const bool web = url.isValid() && !url.host().isEmpty() &&
                     (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"));
    if (!web || !openUrl)
        return false;
    return openUrl(url);
}

} // namespace qv
