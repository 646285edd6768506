// A native segwit and a taproot payment signed by the client over the fake Ledger, judged by litecoind.

#include "ledger_fixture.h"

#include "litecoind_regtest.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace qv::ledger_bitcoin {
namespace {

using namespace testing;

Bytes scriptOf(const std::string& path, bool taproot) {
    const Bytes key = keyOf(path);
    Bytes script;
    if (taproot) {
        const Bytes xonly(key.begin() + 1, key.end());
        const auto tweaked =
            qvcommon::secp256k1::xOnlyTweakAdd(xonly, qvcommon::taggedHash("TapTweak", xonly));
        script = {0x51, 0x20};
        script.insert(script.end(), tweaked.outputKey.begin(), tweaked.outputKey.end());
    } else {
        const auto hash = qvcommon::hash160(key);
        script = {0x00, 0x14};
        script.insert(script.end(), hash.begin(), hash.end());
    }
    return script;
}

TEST(LedgerBitcoinOnLitecoind, NativeSegwitAndTaprootInputsAreAcceptedAndMined) {
    test::LitecoindRegtest node;
    ASSERT_TRUE(node.started()) << node.error().toStdString();
    node.mine(101);

    std::vector<Spend> spends;
    const std::vector<std::pair<std::string, bool>> keys = {{"m/84'/1'/0'/0/0", false},
                                                            {"m/86'/1'/0'/0/0", true}};
    for (const auto& [path, taproot] : keys) {
        const Bytes script = scriptOf(path, taproot);
        const QString scriptHex = QString::fromStdString(qvcommon::toHex(script));
        const QString txid = node.fundScript(scriptHex, 0.5);
        Bytes id = qvcommon::fromHex(txid.toStdString());
        std::reverse(id.begin(), id.end());
        spends.push_back({id, static_cast<std::uint32_t>(node.outputIndex(txid, scriptHex)), 50000000, script,
                          path, taproot});
    }
    node.mine(1);

    const QString address =
        node.rpc(QStringLiteral("getnewaddress"), {}, QStringLiteral("fixture")).toString();
    const QString payee = node.rpc(QStringLiteral("getaddressinfo"), {address}, QStringLiteral("fixture"))
                              .toObject()["scriptPubKey"]
                              .toString();
    qvcommon::PsbtV2 psbt = psbtOf(spends, 99990000, qvcommon::fromHex(payee.toStdString()));

    LedgerBench b;
    b.app.derivationPath = "m/84'/1'/0'/0/0";
    const Bytes raw = test::runTask(b.app.signPsbt(psbt));
    EXPECT_EQ(b.bitcoin->signaturesYielded, 2u);
    const QString txid =
        node.rpc(QStringLiteral("sendrawtransaction"), {QString::fromStdString(qvcommon::toHex(raw))})
            .toString();
    node.mine(1);
    const QJsonObject mined = node.rpc(QStringLiteral("getrawtransaction"), {txid, true}).toObject();
    EXPECT_EQ(mined["confirmations"].toInt(), 1);
}

} // namespace
} // namespace qv::ledger_bitcoin
