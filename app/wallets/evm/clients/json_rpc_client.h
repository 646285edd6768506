#pragma once
// JSON-RPC 2.0 over HTTP POST to one EVM node. Ids start at 1 per connection. Answers are hostile:
// the body is size-capped and must be a JSON-RPC response object.

#include "core/big_int.h"
#include "core_services/http_request_client.h"
#include "wallets/evm/clients/rpc_answers.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QUrl>

#include <memory>

namespace qv::evmchain {

class JsonRpcClient {
public:
    // The connection keeps its HTTP client, so a signed transaction can still be sent after a chain switch.
    JsonRpcClient(std::shared_ptr<HttpRequestClient> http, QUrl url);

    // The "result" member; EvmRpcError for an "error" member, EvmAnswerException for anything that is
    // no response, NetworkException for transport failures.
    QCoro::Task<QJsonValue> call(QString method, QJsonArray params = {});

    const QUrl& url() const { return m_url; }

private:
    std::shared_ptr<HttpRequestClient> m_http;
    QUrl m_url;
    qint64 m_nextId = 1;
};

} // namespace qv::evmchain
