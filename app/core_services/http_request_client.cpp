#include "core_services/http_request_client.h"

#include "core_services/network_errors.h"
#include "core_services/one_shot.h"
#include "core_services/proxy_wrapper.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace qv {

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

HttpRequestClient::HttpRequestClient(std::unique_ptr<QNetworkAccessManager> manager)
    : m_manager(std::move(manager)) {}

HttpRequestClient::~HttpRequestClient() = default;

bool HttpRequestClient::viaSocksProxy() const {
    return m_manager->proxy().type() == QNetworkProxy::Socks5Proxy;
}

namespace {

bool isProxyError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return true;
    default:
        return false;
    }
}

ResponseTooLargeException tooLargeError(const QUrl& url, qint64 limit) {
    return ResponseTooLargeException(
        QStringLiteral("The answer from %1 is larger than %2 bytes").arg(url.host()).arg(limit));
}

} // namespace

QCoro::Task<HttpResponse> HttpRequestClient::send(QByteArray verb, QUrl url, qint64 maxBodyBytes,
                                                  HttpHeaders headers, std::optional<QByteArray> body,
                                                  std::optional<std::chrono::milliseconds> openTimeout,
                                                  std::optional<std::chrono::milliseconds> totalTimeout) {
    QNetworkRequest request(url);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    if (!openTimeout && viaSocksProxy())
        openTimeout = ProxyWrapper::socksConnectTimeout();

    // A custom verb for every method, so that Qt adds no content type of its own to a POST.
    QNetworkReply* reply = body ? m_manager->sendCustomRequest(request, verb, *body)
                                : m_manager->sendCustomRequest(request, verb);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });

    OneShot finished;
    QObject::connect(reply, &QNetworkReply::finished, &finished, &OneShot::fire);
    QTimer openTimer;
    bool timedOut = false;
    if (openTimeout) {
        openTimer.setSingleShot(true);
        QObject::connect(&openTimer, &QTimer::timeout, reply, [&] {
            timedOut = true;
            reply->abort();
        });
        // Once the request is out, or anything has come back, the route works.
        QObject::connect(reply, &QNetworkReply::requestSent, &openTimer, &QTimer::stop);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &openTimer, &QTimer::stop);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &openTimer, &QTimer::stop);
        openTimer.start(*openTimeout);
    }
    QTimer totalTimer;
    if (totalTimeout) {
        totalTimer.setSingleShot(true);
        QObject::connect(&totalTimer, &QTimer::timeout, reply, [&] {
            timedOut = true;
            reply->abort();
        });
        totalTimer.start(*totalTimeout);
    }
    bool tooLarge = false;
    QByteArray received;
    QObject limitWatch; // ends the connections below with this request, whatever the reply's fate
    {
        const qint64 limit = std::max<qint64>(0, maxBodyBytes);
        // Qt reads a reply on a thread of its own and buffers all of it unless told otherwise: a small read
        // buffer, emptied here as it fills, holds the download to the pace at which the limit is checked.
        reply->setReadBufferSize(256 * 1024);
        const auto over = [&tooLarge, reply] {
            tooLarge = true;
            reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &limitWatch, [reply, limit, over] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limit)
                over();
        });
        QObject::connect(reply, &QIODevice::readyRead, &limitWatch,
                         [&received, &tooLarge, reply, limit, over] {
                             if (tooLarge)
                                 return;
                             received += reply->read(limit + 1 - received.size());
                             if (received.size() > limit)
                                 over();
                         });
    }
    if (!reply->isFinished())
        co_await finished.wait(std::chrono::milliseconds(-1));
    openTimer.stop();
    totalTimer.stop();

    if (tooLarge)
        throw tooLargeError(url, maxBodyBytes);
    if (timedOut)
        throw TimeoutException(QStringLiteral("The request to %1 timed out").arg(url.host()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto error = reply->error();
        const QString message = reply->errorString();
        if (error == QNetworkReply::SslHandshakeFailedError)
            throw HandshakeException(message);
        if (isProxyError(error))
            throw SocksException(message);
        if (error == QNetworkReply::TimeoutError)
            throw TimeoutException(message);
        throw NetworkException(message.isEmpty() ? QStringLiteral("No response") : message);
    }
    HttpResponse response;
    response.statusCode = status.toInt();
    response.headers = reply->rawHeaderPairs();
    response.body = received + reply->read(std::max<qint64>(0, maxBodyBytes) + 1 - received.size());
    if (response.body.size() > maxBodyBytes)
        throw tooLargeError(url, maxBodyBytes);
    co_return response;
}

} // namespace qv
