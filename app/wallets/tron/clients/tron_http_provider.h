#pragma once
// The transport to a Tron full node's HTTP API: the base URL joined with the path, the provider's key
// header, a 30-second limit, and a JSON object as the only answer taken.

#include "core_services/http_request_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <memory>

namespace qv::tronwallet {

class TronHttpProvider {
public:
    // `http` is for tests; without one the proxy-aware client is made on first use.
    explicit TronHttpProvider(QString baseUrl, std::chrono::milliseconds timeout = std::chrono::seconds(30),
                              std::shared_ptr<HttpRequestClient> http = nullptr);

    const QString& baseUrl() const { return m_baseUrl; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    QString urlOf(const QString& path) const;
    HttpHeaders headers() const;

    QCoro::Task<QJsonObject> get(QString path);
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body);

private:
    QCoro::Task<QJsonObject> send(QByteArray verb, QString path, std::optional<QByteArray> body);
    HttpRequestClient& client();

    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<HttpRequestClient> m_http;
};

} // namespace qv::tronwallet
