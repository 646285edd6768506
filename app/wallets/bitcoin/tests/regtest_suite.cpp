#include "regtest_suite.h"

#include "litecoind_suite.h"

#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qv::test {

LitecoindRegtest* RegtestSuite::node = nullptr;

void RegtestSuite::SetUpTestSuite() {
    startSuiteNode(node);
}

void RegtestSuite::TearDownTestSuite() {
    stopSuiteNode(node);
}

bool RegtestSuite::accepted(qvcommon::ByteView tx, std::string* detail) {
    const QJsonObject result =
        node->rpc("testmempoolaccept", QJsonArray{QJsonArray{QString::fromStdString(qvcommon::toHex(tx))}})
            .toArray()
            .first()
            .toObject();
    const bool allowed = result.value("allowed").toBool();
    *detail = result.value(allowed ? "txid" : "reject-reason").toString().toStdString();
    return allowed;
}

btc::PSBTReadyBitcoinOutput RegtestSuite::nodeOutput(std::int64_t value) {
    const QString address = node->rpc("getnewaddress", {}, "fixture").toString();
    const QString script = node->rpc("getaddressinfo", QJsonArray{address}, "fixture")
                               .toObject()
                               .value("scriptPubKey")
                               .toString();
    return btc::PSBTReadyBitcoinOutput::fromOutput(
        {address.toStdString(), qvcommon::fromHex(script.toStdString()), value});
}

} // namespace qv::test
