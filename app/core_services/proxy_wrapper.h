#pragma once
// The one way out to the network: every request and raw socket goes straight to its target, or
// through the Tor SOCKS port exactly while the shared Tor instance reports `started`.

#include "core/enum_text.h"
#include "core_services/http_request_client.h"
#include "core_services/proxy_socket.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QUrl>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace qv {

enum class RequestMethod { get, post, put, delete_ };

template <> struct EnumInfo<RequestMethod> {
    static constexpr std::string_view typeName = "RequestMethod";
    static constexpr std::array<std::string_view, 4> names = {"get", "post", "put", "delete"};
};

class ProxyWrapper {
public:
    static ProxyWrapper& instance();
    ProxyWrapper(const ProxyWrapper&) = delete;
    ProxyWrapper& operator=(const ProxyWrapper&) = delete;

    // Every request names the largest answer it takes (`maxBodyBytes`): one past it is aborted where it
    // crosses it, with ResponseTooLargeException.
    // `onionUri`, when given, is requested instead of `clearnetUri`, and only through Tor.
    // `timeout`, when given, limits the whole request (TimeoutException).
    QCoro::Task<HttpResponse> get(QUrl clearnetUri, qint64 maxBodyBytes, HttpHeaders headers = {},
                                  std::optional<QUrl> onionUri = std::nullopt,
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // `timeout`, when given, limits the whole request (TimeoutException).
    QCoro::Task<HttpResponse> post(std::optional<QByteArray> body, QUrl clearnetUri, qint64 maxBodyBytes,
                                   HttpHeaders headers = {},
                                   std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    QCoro::Task<HttpResponse> put(std::optional<QByteArray> body, QUrl clearnetUri, qint64 maxBodyBytes,
                                  HttpHeaders headers);
    // Without headers or body.
    QCoro::Task<HttpResponse> delete_(QUrl clearnetUri, qint64 maxBodyBytes);

    // A new HTTP client: without a proxy while Tor is not started (certificates checked against the
    // system store), else bound to the SOCKS5 port on 127.0.0.1 with host names resolved by the proxy.
    std::unique_ptr<QNetworkAccessManager> getHttpClient();
    // A new request client over getHttpClient().
    std::unique_ptr<HttpRequestClient> getHttpIOClient();
    QCoro::Task<std::unique_ptr<ProxySocket>>
    getSocksSocket(bool sslEnabled, QString host, int port,
                   std::optional<std::chrono::milliseconds> connectionTimeout = std::nullopt,
                   ProxyConnectCancel cancel = {});

    // One request: GET sends the headers only; POST, PUT and DELETE send headers and body.
    static QCoro::Task<HttpResponse> make(HttpRequestClient& client, HttpHeaders headers,
                                          RequestMethod method, QUrl clearnetUri, qint64 maxBodyBytes,
                                          std::optional<QByteArray> body = std::nullopt,
                                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // The longest a connection through the SOCKS port may take to be set up when the caller gives no
    // limit of its own (a route through Tor can be dead without ever refusing).
    static std::chrono::milliseconds socksConnectTimeout();
    static void setSocksConnectTimeout(std::chrono::milliseconds timeout);

private:
    ProxyWrapper() = default;
    QCoro::Task<HttpResponse> request(RequestMethod method, QUrl clearnetUri, qint64 maxBodyBytes,
                                      HttpHeaders headers, std::optional<QByteArray> body,
                                      std::optional<QUrl> onionUri,
                                      std::optional<std::chrono::milliseconds> timeout);
};

} // namespace qv
