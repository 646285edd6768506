#pragma once
// Feeds a FakeElectrumServer with a litecoind regtest node's chain: every block (`getblock h 2`) and
// the mempool are indexed by script hash into histories, unspent outputs and balances; a changed
// block at a height rolls the index back to the fork; broadcasts go to `sendrawtransaction`; fee
// estimates are whatever the test sets on the server. Call `sync` after changing the node's chain.

#include "electrum/fake_electrum_server.h"
#include "litecoind_regtest.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

namespace qv::test {

class LitecoindChainSource {
public:
    LitecoindChainSource(const LitecoindRegtest& node, FakeElectrumServer& server);

    // Indexes what changed, updates the server and notifies subscribers of the changed script hashes.
    void sync();
    qint64 height() const { return qint64(m_blocks.size()) - 1; }

    // The Electrum script hash of an output script (hex).
    static QString scriptHashOf(const QString& scriptHex);

private:
    struct Output {
        QString scriptHash;
        qint64 value = 0;
        int height = 0; // 0 in the mempool
    };
    void indexTransaction(const QJsonObject& tx, int height, QSet<QString>& touched);
    void rebuildScriptHash(const QString& scriptHash);

    const LitecoindRegtest& m_node;
    FakeElectrumServer& m_server;
    std::vector<QString> m_blocks; // block hash by height
    // Confirmed transactions by block height, and what they touch.
    std::map<int, std::vector<QString>> m_txidsAt;
    QHash<QString, QJsonObject> m_tx;          // txid -> decoded transaction
    QHash<QString, int> m_txHeight;            // txid -> height (0 mempool)
    QHash<QString, QSet<QString>> m_touches;   // txid -> script hashes
    QHash<QString, QSet<QString>> m_historyOf; // script hash -> txids
    QHash<QString, Output> m_outputs;          // "txid:n" -> output
    QSet<QString> m_spent;                     // "txid:n"
    QSet<QString> m_mempool;
};

} // namespace qv::test
