#pragma once
// One HTTP client (a QNetworkAccessManager, direct or bound to the Tor SOCKS port) and the requests
// made with it.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace qv {

using HttpHeaders = QMap<QString, QString>;

struct HttpResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
    QString text() const { return QString::fromUtf8(body); }
};

class HttpRequestClient {
public:
    explicit HttpRequestClient(std::unique_ptr<QNetworkAccessManager> manager);
    ~HttpRequestClient();

    // Sends exactly the caller's headers (none added) and the body when there is one. Any HTTP status
    // is a response; a transport failure throws NetworkException or one of its kinds.
    // `maxBodyBytes` is the caller's limit of the answer: one whose body is (or says it will be) larger
    // is aborted as soon as that shows, with ResponseTooLargeException, and no more of it is read.
    // `openTimeout` limits the time until the request has gone out (connection, SOCKS and TLS set-up
    // included); without one, a client bound to a SOCKS proxy still applies the SOCKS connect time-out,
    // so a dead route cannot hang a request. `totalTimeout` limits the whole request. Either limit
    // aborts the request with TimeoutException.
    QCoro::Task<HttpResponse> send(QByteArray verb, QUrl url, qint64 maxBodyBytes, HttpHeaders headers = {},
                                   std::optional<QByteArray> body = std::nullopt,
                                   std::optional<std::chrono::milliseconds> openTimeout = std::nullopt,
                                   std::optional<std::chrono::milliseconds> totalTimeout = std::nullopt);

    QNetworkAccessManager& manager() { return *m_manager; }
    bool viaSocksProxy() const;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace qv
