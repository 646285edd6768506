#include "ui/classic/kit/web_image.h"

#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"

#include <QPointer>
#include <QTimer>

#include <exception>

namespace qv::kit {

namespace {

// No icon of a page is this large: a longer answer is refused unread.
constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;

QCoro::Task<> fetchThrough(ProxyWrapper& proxy, QUrl url, QPointer<QObject> context,
                           std::function<void(std::optional<QByteArray>)> done) {
    std::optional<QByteArray> body;
    try {
        const HttpResponse response = co_await proxy.get(url, kMaxImageBytes);
        if (response.statusCode >= 200 && response.statusCode < 300)
            body = response.body;
        else
            printV(
                QStringLiteral("Image request to %1 answered %2").arg(url.host()).arg(response.statusCode));
    } catch (const std::exception&) {
        // The exception's text may quote the whole URL.
        printV(QStringLiteral("Image request to %1 failed").arg(url.host()));
    }
    if (context)
        done(std::move(body));
}

} // namespace

bool isWebImagePath(const QString& path) {
    return path.startsWith(QStringLiteral("http"));
}

ProxyWebImageLoader::ProxyWebImageLoader(ProxyWrapper& proxy, std::function<QovaTorInstancePtr()> torInstance)
    : m_proxy(proxy), m_torInstance(std::move(torInstance)) {}

bool ProxyWebImageLoader::blocked() const {
    const QovaTorInstancePtr tor = m_torInstance ? m_torInstance() : nullptr;
    return tor && (tor->enabled() || tor->started());
}

bool ProxyWebImageLoader::fetch(const QUrl& url, QObject* context,
                                std::function<void(std::optional<QByteArray>)> done) {
    if (blocked())
        return false;
    // Images come over TLS only: a plain address would show the network what the user looks at.
    if (url.scheme() != QStringLiteral("https")) {
        printV(QStringLiteral("Image request to %1 refused: not https").arg(url.host()));
        QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
        return true;
    }
    [[maybe_unused]] auto detached = fetchThrough(m_proxy, url, QPointer<QObject>(context), std::move(done));
    return true;
}

} // namespace qv::kit
