#include "electrum/litecoind_chain_source.h"

#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>

#include <QJsonArray>

#include <algorithm>

namespace qv::test {

namespace {

qint64 satoshis(const QJsonValue& coins) {
    return qint64(std::llround(coins.toDouble() * 100000000.0));
}

QString outpoint(const QString& txid, qint64 n) {
    return txid + QLatin1Char(':') + QString::number(n);
}

} // namespace

QString LitecoindChainSource::scriptHashOf(const QString& scriptHex) {
    auto hash = qvcommon::sha256(qvcommon::fromHex(scriptHex.toStdString()));
    std::reverse(hash.begin(), hash.end());
    return QString::fromStdString(qvcommon::toHex(hash));
}

LitecoindChainSource::LitecoindChainSource(const LitecoindRegtest& node, FakeElectrumServer& server)
    : m_node(node), m_server(server) {
    m_server.onBroadcast = [this](const QString& hex, QString* error) -> QString {
        try {
            const QString txid = m_node.rpc(QStringLiteral("sendrawtransaction"), QJsonArray{hex}).toString();
            sync();
            return txid;
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
            return {};
        }
    };
}

void LitecoindChainSource::indexTransaction(const QJsonObject& tx, int height, QSet<QString>& touched) {
    const QString txid = tx.value(QStringLiteral("txid")).toString();
    m_tx.insert(txid, tx);
    m_txHeight.insert(txid, height);
    QSet<QString>& touches = m_touches[txid];
    for (const QJsonValue& in : tx.value(QStringLiteral("vin")).toArray()) {
        const QJsonObject input = in.toObject();
        if (input.contains(QStringLiteral("coinbase")))
            continue;
        const QString spent = outpoint(input.value(QStringLiteral("txid")).toString(),
                                       input.value(QStringLiteral("vout")).toInteger());
        m_spent.insert(spent);
        if (const auto it = m_outputs.constFind(spent); it != m_outputs.constEnd())
            touches.insert(it->scriptHash);
    }
    for (const QJsonValue& out : tx.value(QStringLiteral("vout")).toArray()) {
        const QJsonObject output = out.toObject();
        const QString script =
            output.value(QStringLiteral("scriptPubKey")).toObject().value(QStringLiteral("hex")).toString();
        const QString sh = scriptHashOf(script);
        m_outputs.insert(outpoint(txid, output.value(QStringLiteral("n")).toInteger()),
                         Output{sh, satoshis(output.value(QStringLiteral("value"))), height});
        touches.insert(sh);
    }
    for (const QString& sh : touches) {
        m_historyOf[sh].insert(txid);
        touched.insert(sh);
    }
    const QString hex = tx.value(QStringLiteral("hex")).toString();
    m_server.addTransaction(txid, hex, QJsonObject{});
}

void LitecoindChainSource::sync() {
    QSet<QString> touched;
    const auto forget = [&](const QString& txid) {
        const QJsonObject tx = m_tx.value(txid);
        for (const QJsonValue& in : tx.value(QStringLiteral("vin")).toArray()) {
            const QJsonObject input = in.toObject();
            m_spent.remove(outpoint(input.value(QStringLiteral("txid")).toString(),
                                    input.value(QStringLiteral("vout")).toInteger()));
        }
        for (const QJsonValue& out : tx.value(QStringLiteral("vout")).toArray())
            m_outputs.remove(outpoint(txid, out.toObject().value(QStringLiteral("n")).toInteger()));
        for (const QString& sh : m_touches.value(txid)) {
            m_historyOf[sh].remove(txid);
            touched.insert(sh);
        }
        m_touches.remove(txid);
        m_tx.remove(txid);
        m_txHeight.remove(txid);
    };

    // The mempool is indexed anew each time; blocks only from the fork point on.
    for (const QString& txid : std::exchange(m_mempool, {}))
        forget(txid);
    const int tip = m_node.rpc(QStringLiteral("getblockcount")).toInt();
    int fork = 0;
    while (fork < int(m_blocks.size()) && fork <= tip &&
           m_node.rpc(QStringLiteral("getblockhash"), QJsonArray{fork}).toString() ==
               m_blocks[std::size_t(fork)])
        ++fork;
    for (int h = int(m_blocks.size()) - 1; h >= fork; --h) {
        auto txids = m_txidsAt[h];
        std::reverse(txids.begin(), txids.end());
        for (const QString& txid : txids)
            forget(txid);
        m_txidsAt.erase(h);
    }
    m_blocks.resize(std::size_t(fork));
    for (int h = fork; h <= tip; ++h) {
        const QString hash = m_node.rpc(QStringLiteral("getblockhash"), QJsonArray{h}).toString();
        const QJsonObject block = m_node.rpc(QStringLiteral("getblock"), QJsonArray{hash, 2}).toObject();
        for (const QJsonValue& tx : block.value(QStringLiteral("tx")).toArray()) {
            indexTransaction(tx.toObject(), h, touched);
            m_txidsAt[h].push_back(tx.toObject().value(QStringLiteral("txid")).toString());
        }
        m_blocks.push_back(hash);
    }
    for (const QJsonValue& id : m_node.rpc(QStringLiteral("getrawmempool")).toArray()) {
        const QJsonObject tx =
            m_node.rpc(QStringLiteral("getrawtransaction"), QJsonArray{id.toString(), true}).toObject();
        indexTransaction(tx, 0, touched);
        m_mempool.insert(id.toString());
    }
    // Verbose answers carry confirmations and block times as the node sees them now.
    for (auto it = m_tx.constBegin(); it != m_tx.constEnd(); ++it) {
        QJsonObject verbose{{QStringLiteral("hex"), it->value(QStringLiteral("hex"))}};
        const int h = m_txHeight.value(it.key());
        if (h > 0) {
            verbose.insert(QStringLiteral("confirmations"), tip - h + 1);
            verbose.insert(QStringLiteral("time"),
                           m_node.rpc(QStringLiteral("getblockheader"), QJsonArray{m_blocks[std::size_t(h)]})
                               .toObject()
                               .value(QStringLiteral("time")));
        }
        m_server.addTransaction(it.key(), it->value(QStringLiteral("hex")).toString(), verbose);
    }
    const QString header =
        m_node.rpc(QStringLiteral("getblockheader"), QJsonArray{m_blocks.back(), false}).toString();
    m_server.setTip(tip, header);
    for (const QString& sh : touched)
        rebuildScriptHash(sh);
}

void LitecoindChainSource::rebuildScriptHash(const QString& sh) {
    // Confirmed first by height, then the mempool, as Electrum servers order histories.
    std::vector<std::pair<int, QString>> entries;
    for (const QString& txid : m_historyOf.value(sh))
        entries.emplace_back(m_txHeight.value(txid), txid);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const int ha = a.first > 0 ? a.first : 1 << 30;
        const int hb = b.first > 0 ? b.first : 1 << 30;
        return ha != hb ? ha < hb : a.second < b.second;
    });
    QJsonArray history;
    QString statusText;
    for (const auto& [height, txid] : entries) {
        history.append(QJsonObject{{QStringLiteral("tx_hash"), txid}, {QStringLiteral("height"), height}});
        statusText += txid + QLatin1Char(':') + QString::number(height) + QLatin1Char(':');
    }
    QJsonArray unspent;
    qint64 confirmed = 0;
    qint64 unconfirmed = 0;
    for (auto it = m_outputs.constBegin(); it != m_outputs.constEnd(); ++it) {
        if (it->scriptHash != sh || m_spent.contains(it.key()))
            continue;
        const QString txid = it.key().section(QLatin1Char(':'), 0, 0);
        const qint64 n = it.key().section(QLatin1Char(':'), 1, 1).toLongLong();
        unspent.append(QJsonObject{{QStringLiteral("tx_hash"), txid},
                                   {QStringLiteral("tx_pos"), n},
                                   {QStringLiteral("value"), it->value},
                                   {QStringLiteral("height"), it->height}});
        (it->height > 0 ? confirmed : unconfirmed) += it->value;
    }
    m_server.setHistory(sh, history);
    m_server.setUnspent(sh, unspent);
    m_server.setBalance(sh, confirmed, unconfirmed);
    auto digest = qvcommon::sha256(qvcommon::view(statusText.toStdString()));
    m_server.setStatus(sh, history.isEmpty() ? QJsonValue(QJsonValue::Null)
                                             : QJsonValue(QString::fromStdString(qvcommon::toHex(digest))));
}

} // namespace qv::test
