#include "wallets/bitcoin/engine/mempool_service.h"

#include "core/qova_exception.h"
#include "core_services/proxy_wrapper.h"

namespace qv {

namespace {

QUrl below(QUrl base, const QString& path) {
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    base.setPath(basePath + path);
    return base;
}

// Fee rates and block facts are small: a longer answer is refused unread.
constexpr qint64 kMaxAnswerBytes = 2 * 1024 * 1024;

} // namespace

MempoolGet mempoolServiceGet(MempoolServiceSettings settings) {
    return [settings = std::move(settings)](QString path) -> QCoro::Task<QByteArray> {
        std::optional<QUrl> onion;
        if (settings.onionUrl)
            onion = below(*settings.onionUrl, path);
        const HttpResponse response = co_await ProxyWrapper::instance().get(
            below(settings.baseUrl, path), kMaxAnswerBytes, {}, onion, settings.timeout);
        if (response.statusCode != 200)
            throw QovaException(
                QStringLiteral("mempool service answered %1 for %2").arg(response.statusCode).arg(path));
        co_return response.body;
    };
}

} // namespace qv
