#pragma once
// The client of the product's DEX over one visit: the page's chain client and the session's backend
// request. This holds what the signing session and the TWAP client stand on; the order-book, ticker,
// gas and placement operations of the limit orders are not built yet.

#include "corvane/corvane_client.h"

#include <QJsonObject>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

using DexRequest = std::function<QCoro::Task<QJsonObject>(QString method, QString path,
                                                          std::optional<QMap<QString, QString>> query,
                                                          std::optional<QJsonObject> body)>;

struct DexClient {
    std::shared_ptr<CorvaneClient> client;
    DexRequest request;

    CorvaneSession& session() const { return client->session(); }
    // The session's dexRequest.
    static DexClient of(std::shared_ptr<CorvaneClient> client);
};

} // namespace qv
