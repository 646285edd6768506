#include "wallets/solana/client/solana_rpc_provider.h"

#include <QJsonObject>

#include <stdexcept>

namespace qv {

QCoro::Task<QJsonValue> SolanaRpcProvider::call(QString method, QJsonArray params) {
    const QJsonObject request{{QString::fromLatin1("jsonrpc"), QString::fromLatin1("2.0")},
                              {QString::fromLatin1("method"), method},
                              {QString::fromLatin1("params"), params},
                              {QString::fromLatin1("id"), ++m_counter}};
    const QJsonObject reply = co_await m_service.call(request);
    if (reply.contains(QString::fromLatin1("error"))) {
        const QJsonObject error = reply.value(QString::fromLatin1("error")).toObject();
        const QJsonValue code = error.value(QString::fromLatin1("code"));
        throw SolanaRpcException(code.isDouble() ? code.toInt() : 0,
                                 error.value(QString::fromLatin1("message")).toString(),
                                 error.value(QString::fromLatin1("data")));
    }
    if (!reply.contains(QString::fromLatin1("result")))
        throw std::invalid_argument("The Solana RPC reply holds neither a result nor an error");
    const QJsonValue result = reply.value(QString::fromLatin1("result"));
    const QJsonObject object = result.toObject();
    if (result.isObject() && object.contains(QString::fromLatin1("context")) &&
        object.contains(QString::fromLatin1("value")))
        co_return object.value(QString::fromLatin1("value"));
    co_return result;
}

} // namespace qv
