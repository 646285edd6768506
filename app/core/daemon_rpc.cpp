#include "daemon_rpc.h"

#include "digest_auth.h"
#include "qova_exception.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv {

DaemonRpc::DaemonRpc(QString rpcUrl, QString username, QString password, std::shared_ptr<NodeNetwork> network)
    : m_rpcUrl(std::move(rpcUrl)), m_username(std::move(username)), m_password(std::move(password)),
      m_network(std::move(network)) {}

QCoro::Task<QVariantMap> DaemonRpc::call(QString method, QVariantMap params) {
    DigestAuth auth(m_username, m_password);
    const QByteArray body = orderedJsonObject(
        {{QStringLiteral("jsonrpc"), jsonText(QStringLiteral("2.0"))},
         {QStringLiteral("id"), jsonText(QStringLiteral("0"))},
         {QStringLiteral("method"), jsonText(method)},
         {QStringLiteral("params"),
          QJsonDocument(QJsonObject::fromVariantMap(params)).toJson(QJsonDocument::Compact)}});
    const QUrl url(m_rpcUrl);
    NodeHttpHeaders headers{{"Content-Type", "application/json"}};

    const NodeHttpResponse first = co_await m_network->post(url, body, headers);
    const auto challenge = first.header("www-authenticate");
    if (first.statusCode != 401 || !challenge)
        throw ServerResponseException(QStringLiteral("Unexpected response: ") +
                                      QString::fromUtf8(first.body));

    auth.initFromAuthorizationHeader(QString::fromUtf8(*challenge));
    headers.append({"Authorization", auth.getAuthString(url.path()).toUtf8()});
    const NodeHttpResponse second = co_await m_network->post(url, body, headers);
    if (second.statusCode != 200)
        throw ServerResponseException(QStringLiteral("RPC call failed: ") + QString::fromUtf8(second.body));

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(second.body, &parseError);
    if (!doc.isObject())
        throw ServerResponseException(QStringLiteral("RPC call failed: ") + QString::fromUtf8(second.body));
    const QJsonObject answer = doc.object();
    const QJsonValue error = answer.value(QStringLiteral("error"));
    if (!error.isNull() && !error.isUndefined()) {
        const QString text =
            error.isObject()
                ? QString::fromUtf8(QJsonDocument(error.toObject()).toJson(QJsonDocument::Compact))
                : error.toVariant().toString();
        throw ServerResponseException(QStringLiteral("RPC Error: ") + text);
    }
    co_return answer.value(QStringLiteral("result")).toObject().toVariantMap();
}

} // namespace qv
