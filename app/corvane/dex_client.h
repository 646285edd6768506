#pragma once
// The client of the product's DEX limit orders over one visit: the page's chain client and the session's
// backend request. Before anything is signed or approved it checks the market's order contract on chain,
// the maker's uncommitted balance, the salt sequence and the market's minimum; backend failures arrive as
// the session's DexApiException and pass up unchanged.

#include "corvane/corvane_client.h"
#include "corvane/dex_market.h"
#include "corvane/dex_typed.h"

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

    // balanceOf the maker at "latest".
    QCoro::Task<BigInt> balance(QString token) const;
    QCoro::Task<QJsonObject> ledger() const;
    QCoro::Task<QJsonObject> ticker(DexMarket market) const;
    QCoro::Task<QJsonObject> gas() const;
    QCoro::Task<QJsonObject> orders(DexMarket market) const;
    // Tells the backend of a gas top-up transaction; its answer is not read.
    QCoro::Task<void> credit(QString transactionHash) const;
    // The ERC-20 approval the order still needs for itself and the market's open orders, or none.
    QCoro::Task<std::optional<CorvaneCall>> approval(DexOrder order) const;
    // What the maker's live open orders on the order's side still hold; of both markets for a sell order
    // when `acrossMarkets`.
    QCoro::Task<BigInt> committed(DexOrder order, bool acrossMarkets = false) const;
    // The checks before the approval and before signing.
    QCoro::Task<void> validate(DexOrder order, int feeBps) const;
    // The order contract's tokens, router, pause, fee and the token's tax; answers the fee.
    QCoro::Task<int> verifyMarket(DexMarket market) const;
    // The answer's status.
    QCoro::Task<QString> cancel(QString orderHash, QString signature) const;
    QCoro::Task<void> post(DexOrder order, QString signature) const;
};

} // namespace qv
