#pragma once
// One visit of the product's chain features, bound to one wallet, its address and BNB Smart Chain, as
// the contract client and the pages see it.

#include "corvane/corvane_call.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>

#include <optional>

namespace qv {

class CorvaneSession {
public:
    virtual ~CorvaneSession() = default;

    // The wallet's address as the wallet gives it.
    virtual QString maker() const = 0;
    // The raw JSON-RPC result through the wallet's node.
    virtual QCoro::Task<QJsonValue> rpc(QString method, QJsonArray params) = 0;
    // CorvaneException once the page, the wallet, its address or its chain is no longer the visit's.
    virtual void assertCurrent() = 0;
    // The hash of the address's unconfirmed transaction.
    virtual QCoro::Task<std::optional<QString>> pendingHash() = 0;
    virtual QCoro::Task<void> clearPending() = 0;
    virtual QCoro::Task<QString> send(CorvaneCall call) = 0;
    virtual QCoro::Task<QJsonObject> dexRequest(QString method, QString path,
                                                std::optional<QMap<QString, QString>> query,
                                                std::optional<QJsonObject> body) = 0;
};

} // namespace qv
