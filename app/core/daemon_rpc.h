#pragma once
// A JSON-RPC client for one Monero daemon that wants a login: every call sends the request once,
// answers the daemon's digest challenge and sends it again.

#include "node_network.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace qv {

class DaemonRpc {
public:
    // `rpcUrl` is the full address (scheme, authority, path).
    DaemonRpc(QString rpcUrl, QString username, QString password,
              std::shared_ptr<NodeNetwork> network = nodeNetwork());

    // The "result" member of the answer. Throws ServerResponseException ("Unexpected response: ",
    // "RPC Error: ", "RPC call failed: "); transport failures pass through unchanged.
    QCoro::Task<QVariantMap> call(QString method, QVariantMap params);

private:
    QString m_rpcUrl;
    QString m_username;
    QString m_password;
    std::shared_ptr<NodeNetwork> m_network;
};

} // namespace qv
