#pragma once
// JSON-RPC 2.0 to one Solana node through SolanaRPCHTTPService. Ids count from 1 per provider; absent
// parameters are left out by the callers; a {"context", "value"} result is reduced to its value.

#include "core/qova_exception.h"
#include "core_services/solana_rpc_http_service.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>

namespace qv {

// The node's "error" member: its code (0 when missing or unreadable), message and data.
class SolanaRpcException : public QovaException {
public:
    SolanaRpcException(int code, QString message, QJsonValue data)
        : QovaException(std::move(message)), m_code(code), m_data(std::move(data)) {}
    int code() const { return m_code; }
    const QJsonValue& data() const { return m_data; }

private:
    int m_code;
    QJsonValue m_data;
};

class SolanaRpcProvider {
public:
    explicit SolanaRpcProvider(QString url) : m_service(std::move(url)) {}

    const QString& url() const { return m_service.url(); }
    // SolanaRpcException for an error answer, std::invalid_argument for a reply that is no JSON-RPC
    // answer; time-outs and transport failures pass through.
    QCoro::Task<QJsonValue> call(QString method, QJsonArray params = {});

private:
    SolanaRPCHTTPService m_service;
    qint64 m_counter = 0;
};

} // namespace qv
