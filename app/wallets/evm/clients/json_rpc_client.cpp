#include "wallets/evm/clients/json_rpc_client.h"

#include "core_services/network_errors.h"
#include "wallets/evm/evm_chain_exceptions.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qv::evmchain {

JsonRpcClient::JsonRpcClient(std::shared_ptr<HttpRequestClient> http, QUrl url)
    : m_http(std::move(http)), m_url(std::move(url)) {}

QCoro::Task<QJsonValue> JsonRpcClient::call(QString method, QJsonArray params) {
    const qint64 id = m_nextId++;
    QJsonObject request{{QString::fromLatin1("jsonrpc"), QString::fromLatin1("2.0")},
                        {QString::fromLatin1("method"), method},
                        {QString::fromLatin1("params"), params},
                        {QString::fromLatin1("id"), id}};
    HttpHeaders headers{{QString::fromLatin1("Content-Type"), QString::fromLatin1("application/json")}};
    // Built before the co_await: g++ 12 cannot keep a literal's array across a suspension.
    const QByteArray verb("POST");
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    HttpResponse response;
    try {
        response = co_await m_http->send(verb, m_url, kMaxAnswerBytes, headers, body);
    } catch (const ResponseTooLargeException&) {
        throw EvmAnswerException(QString::fromLatin1("The node's answer to %1 is too large").arg(method));
    }
    co_return readRpcAnswer(response.body, response.statusCode, method);
}

} // namespace qv::evmchain
