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

} // namespace
} // namespace qv::test
