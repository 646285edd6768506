#pragma once
// BNB Smart Chain's history from the product's wallet-history service: three lists (normal transactions,
// token transfers, reward payouts) read page by page with strict checks and joined into one snapshot.

#include "core_services/http_request_client.h"
#include "wallets/evm/clients/evm_chain_transaction_model.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace qv::evmchain {

struct CorvaneHistorySnapshot {
    std::vector<EVMChainTransactionModel> rows;      // normal transactions with the rewards joined in
    std::vector<EVMChainTransactionModel> tokenRows; // token transfers, netted per transaction and token
    bool stale = false;
    bool hasMore = false;
};

class CorvaneHistoryClient {
public:
    CorvaneHistoryClient(std::shared_ptr<HttpRequestClient> http, int pageLimit = 10);

    // EvmHistoryException for every failure; nothing partial is returned.
    QCoro::Task<CorvaneHistorySnapshot> fetch(QString address);

    struct Page {
        bool hasMore = false;
        QList<QVariantMap> rows;
        bool stale = false;
    };
    // One list of the lower-case address ("normal", "tokens" or "rewards"), at most pageLimit pages.
    QCoro::Task<Page> load(QString address, QString kind);
    // One model per transaction and token with a non-zero net amount.
    static std::vector<EVMChainTransactionModel> mergeTokens(const QList<QVariantMap>& items,
                                                             const QString& address);

private:
    std::shared_ptr<HttpRequestClient> m_http;
    int m_pageLimit;
};

} // namespace qv::evmchain
