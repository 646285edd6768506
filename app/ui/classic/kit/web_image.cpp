#include "ui/classic/kit/web_image.h"

#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/qova_tor_instance.h"

#include <QPointer>

#include <exception>

namespace qv::kit {

namespace {

QCoro::Task<> fetch(QUrl url, QPointer<QObject> context,
                    std::function<void(std::optional<QByteArray>)> done) {
    std::optional<QByteArray> body;
    try {
        const HttpResponse response = co_await ProxyWrapper::instance().get(url);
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

bool webImagesBlockedByTor() {
    const QovaTorInstancePtr tor = sharedTorInstance();
    return tor && (tor->enabled() || tor->started());
}

bool fetchWebImage(const QUrl& url, QObject* context, std::function<void(std::optional<QByteArray>)> done) {
    if (webImagesBlockedByTor())
        return false;
    [[maybe_unused]] auto detached = fetch(url, QPointer<QObject>(context), std::move(done));
    return true;
}

} // namespace qv::kit
