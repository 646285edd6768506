#include "core_services/solana_rpc_http_service.h"

#include "core_services/proxy_wrapper.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <stdexcept>

namespace qv {

QCoro::Task<QJsonObject> SolanaRPCHTTPService::call(QJsonObject request,
                                                    std::optional<std::chrono::milliseconds> timeout) {
    HttpHeaders headers;
    headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const HttpResponse response = co_await ProxyWrapper::instance().post(
        body, QUrl(m_url), maxAnswerBytes, headers,
        timeout.value_or(std::chrono::milliseconds(defaultRequestTimeout)));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::invalid_argument("The Solana RPC reply is not JSON: " + error.errorString().toStdString());
    if (!document.isObject())
        throw std::invalid_argument("The Solana RPC reply is not a JSON object");
    co_return document.object();
}

} // namespace qv
