#include "wallets/tron/clients/tron_http_provider.h"

#include "core_services/network_errors.h"
#include "core_services/proxy_wrapper.h"
#include "wallets/tron/clients/tron_answers.h"
#include "wallets/tron/tron_endpoints.h"
#include "wallets/tron/tron_exception.h"

#include <QJsonDocument>
#include <QUrl>

namespace qv::tronwallet {

TronHttpProvider::TronHttpProvider(QString baseUrl, std::chrono::milliseconds timeout,
                                   std::shared_ptr<HttpRequestClient> http)
    : m_baseUrl(std::move(baseUrl)), m_timeout(timeout), m_http(std::move(http)) {}

QString TronHttpProvider::urlOf(const QString& path) const {
    return m_baseUrl.endsWith(u'/') ? m_baseUrl + path : m_baseUrl + u'/' + path;
}

HttpHeaders TronHttpProvider::headers() const {
    HttpHeaders headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    const auto& endpoints = TronEndpoints::current();
    // A build without a key asks as the providers' public, keyless users do: an empty key would be refused.
    if (m_baseUrl.contains(QStringLiteral("trongrid")) && !endpoints.tronGridApiKey.isEmpty())
        headers.insert(QStringLiteral("TRON-PRO-API-KEY"), endpoints.tronGridApiKey);
    if (m_baseUrl.contains(QStringLiteral("nownodes")) && !endpoints.nowNodesApiKey.isEmpty())
        headers.insert(QStringLiteral("api-key"), endpoints.nowNodesApiKey);
    return headers;
}

HttpRequestClient& TronHttpProvider::client() {
    if (!m_http)
        m_http = ProxyWrapper::instance().getHttpIOClient();
    return *m_http;
}

QCoro::Task<QJsonObject> TronHttpProvider::get(QString path) {
    const QByteArray verb("GET");
    QJsonObject answer = co_await send(verb, std::move(path), std::nullopt);
    co_return answer;
}

QCoro::Task<QJsonObject> TronHttpProvider::post(QString path, QJsonObject body) {
    // Null fields stay out of the body.
    for (auto it = body.begin(); it != body.end();)
        it = it.value().isNull() ? body.erase(it) : std::next(it);
    const QByteArray verb("POST");
    QJsonObject answer =
        co_await send(verb, std::move(path), QJsonDocument(body).toJson(QJsonDocument::Compact));
    co_return answer;
}

QCoro::Task<QJsonObject> TronHttpProvider::send(QByteArray verb, QString path,
                                                std::optional<QByteArray> body) {
    const QUrl url(urlOf(path));
    if (!url.isValid() || (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
        throw TronAnswerException(QStringLiteral("The node address is not a web address"));
    HttpRequestClient& http = client();
    const HttpHeaders requestHeaders = headers();
    HttpResponse response;
    try {
        response =
            co_await http.send(verb, url, kMaxAnswerBytes, requestHeaders, body, std::nullopt, m_timeout);
    } catch (const ResponseTooLargeException&) {
        throw TronAnswerException(QStringLiteral("The node's answer is too large"));
    }
    // The status is not looked at: a node reports its refusals in the body.
    co_return readAnswerObject(response.body);
}

} // namespace qv::tronwallet
