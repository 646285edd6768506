// The codec's ids, sizes and OP_RETURN payloads against the node's own decoding of transactions it made.

#include "regtest_suite.h"

#include "qvcommon/encoding.h"
#include "wallets/bitcoin/engine/electrum_transaction_info.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qv::test {
namespace {

class TxDecodeTest : public RegtestSuite {
protected:
    static QString sendWithData(const QString& dataHex);
};

QString TxDecodeTest::sendWithData(const QString& dataHex) {
    const QString raw = node->rpc("createrawtransaction",
                                  QJsonArray{QJsonArray{}, QJsonArray{QJsonObject{{"data", dataHex}}}})
                            .toString();
    const QString funded =
        node->rpc("fundrawtransaction", QJsonArray{raw}, "fixture").toObject().value("hex").toString();
    const QString signed_ = node->rpc("signrawtransactionwithwallet", QJsonArray{funded}, "fixture")
                                .toObject()
                                .value("hex")
                                .toString();
    return node->rpc("sendrawtransaction", QJsonArray{signed_}).toString();
}

TEST_F(TxDecodeTest, IdsSizesAndPayloadsMatchTheNode) {
    QStringList txids;
    for (const char* type : {"bech32", "legacy", "p2sh-segwit"}) {
        const QString address = node->rpc("getnewaddress", QJsonArray{"", type}, "fixture").toString();
        txids << node->rpc("sendtoaddress", QJsonArray{address, 0.5}, "fixture").toString();
    }
    txids << sendWithData("68656c6c6f20776f726c64"); // "hello world"
    txids << sendWithData("fffe");                   // not UTF-8
    node->mine(1);
    // A spend of the segwit outputs above, so that witnesses appear in the decoded set.
    txids << node->rpc("sendtoaddress", QJsonArray{node->rpc("getnewaddress", {}, "fixture").toString(), 1.2},
                       "fixture")
                 .toString();

    int opReturns = 0;
    for (const QString& txid : txids) {
        SCOPED_TRACE(txid.toStdString());
        const QJsonObject decoded = node->rpc("getrawtransaction", QJsonArray{txid, true}).toObject();
        const auto bytes = qvcommon::fromHex(decoded.value("hex").toString().toStdString());
        const btc::Transaction tx = btc::Transaction::parse(bytes);
        EXPECT_EQ(tx.serialize(), bytes);
        EXPECT_EQ(QString::fromStdString(tx.txidHex()), decoded.value("txid").toString());
        EXPECT_EQ(QString::fromStdString(tx.wtxidHex()), decoded.value("hash").toString());
        EXPECT_EQ(qint64(tx.vsize()), decoded.value("vsize").toInteger());
        EXPECT_EQ(qint64(tx.weight()), decoded.value("weight").toInteger());
        const QJsonArray vout = decoded.value("vout").toArray();
        ASSERT_EQ(qsizetype(tx.outputs.size()), vout.size());
        for (qsizetype i = 0; i < vout.size(); ++i) {
            const QJsonObject spk = vout[i].toObject().value("scriptPubKey").toObject();
            const auto& script = tx.outputs[std::size_t(i)].script;
            EXPECT_EQ(QString::fromStdString(qvcommon::toHex(script)), spk.value("hex").toString());
            const bool nullData = spk.value("type").toString() == "nulldata";
            EXPECT_EQ(btc::containsOpReturn(script), nullData);
            if (!nullData)
                continue;
            ++opReturns;
            // The node shows short pushes as numbers, so the payload is checked against what was sent.
            const QString payloadHex = QString::fromStdString(qvcommon::toHex(*btc::opReturnPayload(script)));
            EXPECT_TRUE(spk.value("hex").toString().endsWith(payloadHex));
            const QString text = *opReturnOutputText(script);
            if (payloadHex == "fffe")
                EXPECT_EQ(text, "OP_RETURN:");
            else
                EXPECT_EQ(text, "OP_RETURN:hello world");
        }
    }
    EXPECT_EQ(opReturns, 2);
}

// A node with Litecoin's own policy and MWEB active: its dust refusals sit exactly where our threshold
// says, and its MWEB peg-in and the block that carries it read back with the node's txids.
TEST(LitecoinNodeForms, DustAtTheThresholdAndMwebTransactionsReadBack) {
    LitecoindOptions options;
    options.mwebInactive = false;
    options.litecoinPolicy = true;
    LitecoindRegtest node(options);
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    node.mine(431);

    for (const char* type : {"bech32", "legacy", "p2sh-segwit"}) {
        SCOPED_TRACE(type);
        const QString address = node.rpc("getnewaddress", QJsonArray{"", type}, "fixture").toString();
        const QString scriptHex = node.rpc("getaddressinfo", QJsonArray{address}, "fixture")
                                      .toObject()
                                      .value("scriptPubKey")
                                      .toString();
        const qint64 threshold = qint64(btc::relayDustThreshold(qvcommon::fromHex(scriptHex.toStdString()),
                                                                btc::kLitecoinDustRelayFeePerKvB));
        // Built by hand: the node's wallet refuses to fund a dust output before policy sees it.
        const QJsonObject coin = node.rpc("listunspent", QJsonArray{1}, "fixture").toArray().at(0).toObject();
        const qint64 coinValue = qRound64(coin.value("amount").toDouble() * 1e8);
        const QString changeAddress = node.rpc("getrawchangeaddress", {}, "fixture").toString();
        const auto ltc = [](qint64 litoshi) { return QString::number(double(litoshi) / 1e8, 'f', 8); };
        for (const qint64 value : {threshold - 1, threshold}) {
            SCOPED_TRACE(value);
            const QJsonArray inputs{QJsonObject{{"txid", coin.value("txid")}, {"vout", coin.value("vout")}}};
            const QJsonObject outputs{{address, ltc(value)},
                                      {changeAddress, ltc(coinValue - value - 100000)}};
            const QString raw = node.rpc("createrawtransaction", QJsonArray{inputs, outputs}).toString();
            const QString signed_ = node.rpc("signrawtransactionwithwallet", QJsonArray{raw}, "fixture")
                                        .toObject()
                                        .value("hex")
                                        .toString();
            const QJsonObject verdict =
                node.rpc("testmempoolaccept", QJsonArray{QJsonArray{signed_}}).toArray().at(0).toObject();
            EXPECT_EQ(verdict.value("allowed").toBool(), value == threshold);
            if (value < threshold) {
                EXPECT_EQ(verdict.value("reject-reason").toString(), "dust");
            }
        }
    }

    // The peg-in carries an MWEB body after the canonical part; block 432 needs it.
    const QString mwebAddress = node.rpc("getnewaddress", QJsonArray{"", "mweb"}, "fixture").toString();
    const QString pegIn = node.rpc("sendtoaddress", QJsonArray{mwebAddress, 1.0}, "fixture").toString();
    const auto pegInBytes =
        qvcommon::fromHex(node.rpc("getrawtransaction", QJsonArray{pegIn}).toString().toStdString());
    const btc::Transaction parsed = btc::Transaction::parse(pegInBytes, btc::TxEncoding::litecoin);
    EXPECT_TRUE(parsed.hasMwebFlag);
    EXPECT_TRUE(parsed.mwebBody.has_value());
    EXPECT_EQ(parsed.serialize(), pegInBytes);
    EXPECT_EQ(QString::fromStdString(parsed.txidHex()), pegIn);
    EXPECT_THROW(btc::Transaction::parse(pegInBytes), qvcommon::PsbtError);

    const QString block = node.mine(1).value(0);
    const QJsonArray ids = node.rpc("getblock", QJsonArray{block, 1}).toObject().value("tx").toArray();
    ASSERT_GE(ids.size(), 2);
    int withMweb = 0;
    for (const QJsonValue& id : ids) {
        SCOPED_TRACE(id.toString().toStdString());
        const auto bytes = qvcommon::fromHex(
            node.rpc("getrawtransaction", QJsonArray{id.toString(), false, block}).toString().toStdString());
        const btc::Transaction tx = btc::Transaction::parse(bytes, btc::TxEncoding::litecoin);
        EXPECT_EQ(tx.serialize(), bytes);
        EXPECT_EQ(QString::fromStdString(tx.txidHex()), id.toString());
        withMweb += tx.hasMwebFlag ? 1 : 0;
    }
    // At least the block's integrating transaction is flagged.
    EXPECT_GE(withMweb, 1);
}

} // namespace
} // namespace qv::test
