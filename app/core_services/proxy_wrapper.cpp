#include "core_services/proxy_wrapper.h"

#include "core/qova_exception.h"
#include "core_services/qova_tor_instance.h"

#include <QHostAddress>
#include <QNetworkProxy>

#include <atomic>

namespace qv {

namespace {

std::atomic<std::chrono::milliseconds::rep> g_socksConnectTimeoutMs{60'000};

} // namespace

ProxyWrapper& ProxyWrapper::instance() {
    static ProxyWrapper wrapper;
    return wrapper;
}

std::chrono::milliseconds ProxyWrapper::socksConnectTimeout() {
    return std::chrono::milliseconds(g_socksConnectTimeoutMs.load());
}

void ProxyWrapper::setSocksConnectTimeout(std::chrono::milliseconds timeout) {
    g_socksConnectTimeoutMs = timeout.count();
}

std::unique_ptr<QNetworkAccessManager> ProxyWrapper::getHttpClient() {
    auto manager = std::make_unique<QNetworkAccessManager>();
    const auto tor = sharedTorInstance();
    if (!tor || !tor->started()) {
        manager->setProxy(QNetworkProxy::NoProxy);
        return manager;
    }
    QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, QHostAddress(QHostAddress::LocalHost).toString(),
                        quint16(tor->port()));
    // The proxy resolves host names: no local look-up leaks the destination, and onion names work.
    proxy.setCapabilities(QNetworkProxy::TunnelingCapability | QNetworkProxy::HostNameLookupCapability);
    manager->setProxy(proxy);
    return manager;
}

std::unique_ptr<HttpRequestClient> ProxyWrapper::getHttpIOClient() {
    return std::make_unique<HttpRequestClient>(getHttpClient());
}

QCoro::Task<std::unique_ptr<ProxySocket>>
ProxyWrapper::getSocksSocket(bool sslEnabled, QString host, int port,
                             std::optional<std::chrono::milliseconds> connectionTimeout,
                             ProxyConnectCancel cancel) {
    return ProxySocket::connect(sslEnabled, ProxyAddress{std::move(host), port}, connectionTimeout,
                                std::move(cancel));
}

QCoro::Task<HttpResponse> ProxyWrapper::make(HttpRequestClient& client, HttpHeaders headers,
                                             RequestMethod method, QUrl clearnetUri, qint64 maxBodyBytes,
                                             std::optional<QByteArray> body,
                                             std::optional<std::chrono::milliseconds> timeout) {
    switch (method) {
    case RequestMethod::get:
        co_return co_await client.send("GET", std::move(clearnetUri), maxBodyBytes, std::move(headers),
                                       std::nullopt, std::nullopt, timeout);
    case RequestMethod::post:
        co_return co_await client.send("POST", std::move(clearnetUri), maxBodyBytes, std::move(headers),
                                       std::move(body), std::nullopt, timeout);
    case RequestMethod::put:
        co_return co_await client.send("PUT", std::move(clearnetUri), maxBodyBytes, std::move(headers),
                                       std::move(body), std::nullopt, timeout);
    case RequestMethod::delete_:
        co_return co_await client.send("DELETE", std::move(clearnetUri), maxBodyBytes, std::move(headers),
                                       std::move(body), std::nullopt, timeout);
    }
    throw UnimplementedError(QStringLiteral("Request method %1 is not implemented").arg(int(method)));
}

QCoro::Task<HttpResponse> ProxyWrapper::request(RequestMethod method, QUrl clearnetUri, qint64 maxBodyBytes,
                                                HttpHeaders headers, std::optional<QByteArray> body,
                                                std::optional<QUrl> onionUri,
                                                std::optional<std::chrono::milliseconds> timeout) {
    // Read once: the same decision holds for the whole request.
    const bool viaTor = torStarted();
    auto client = viaTor ? getHttpIOClient()
                         : std::make_unique<HttpRequestClient>(std::make_unique<QNetworkAccessManager>());
    if (!viaTor)
        client->manager().setProxy(QNetworkProxy::NoProxy);
    const QUrl target = viaTor && onionUri ? *onionUri : clearnetUri;
    co_return co_await make(*client, std::move(headers), method, target, maxBodyBytes, std::move(body),
                            timeout);
}

QCoro::Task<HttpResponse> ProxyWrapper::get(QUrl clearnetUri, qint64 maxBodyBytes, HttpHeaders headers,
                                            std::optional<QUrl> onionUri,
                                            std::optional<std::chrono::milliseconds> timeout) {
    return request(RequestMethod::get, std::move(clearnetUri), maxBodyBytes, std::move(headers), std::nullopt,
                   std::move(onionUri), timeout);
}

QCoro::Task<HttpResponse> ProxyWrapper::post(std::optional<QByteArray> body, QUrl clearnetUri,
                                             qint64 maxBodyBytes, HttpHeaders headers,
                                             std::optional<std::chrono::milliseconds> timeout) {
    return request(RequestMethod::post, std::move(clearnetUri), maxBodyBytes, std::move(headers),
                   std::move(body), std::nullopt, timeout);
}

QCoro::Task<HttpResponse> ProxyWrapper::put(std::optional<QByteArray> body, QUrl clearnetUri,
                                            qint64 maxBodyBytes, HttpHeaders headers) {
    return request(RequestMethod::put, std::move(clearnetUri), maxBodyBytes, std::move(headers),
                   std::move(body), std::nullopt, std::nullopt);
}

QCoro::Task<HttpResponse> ProxyWrapper::delete_(QUrl clearnetUri, qint64 maxBodyBytes) {
    return request(RequestMethod::delete_, std::move(clearnetUri), maxBodyBytes, {}, std::nullopt,
                   std::nullopt, std::nullopt);
}

} // namespace qv
