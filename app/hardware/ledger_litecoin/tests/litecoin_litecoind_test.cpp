// Litecoin payments signed by the Ledger client over the fake Ledger, judged by a real litecoind.
#include "hardware/ledger_litecoin/litecoin_ledger_app.h"
#include "hardware/ledger_litecoin/litecoin_signing.h"

#include "wallets/bitcoin/hardware/hardware_support.h"
#include "wallets/bitcoin/hardware/ledger_services.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <ledger/fake_ledger.h>
#include <ledger/litecoin_app.h>
#include <litecoind_regtest.h>
#include <run_task.h>

#include <QJsonObject>

#include <gtest/gtest.h>

namespace qv::ledger_litecoin {
namespace {

using qvcommon::fromHex;
using qvcommon::toHex;
using test::runTask;

constexpr std::uint32_t kH = 0x80000000u;

class LitecoinLedgerOnLitecoind : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(node.started()) << node.error().toStdString();
        node.mine(101);
        device->installApp("Litecoin", litecoin);
        device->openApp("Litecoin");
        connection = runTask(usb->connect(device->record()));
        app = std::make_shared<LitecoinLedgerApp>(connection);
    }

    Bytes keyOf(std::uint32_t change, std::uint32_t index) const {
        return litecoin->keyAt({84 | kH, 2 | kH, 0 | kH, change, index}).publicKey();
    }
    static std::string path(std::uint32_t change, std::uint32_t index) {
        return "m/84'/2'/0'/" + std::to_string(change) + "/" + std::to_string(index);
    }
    // Funds a script with one LTC and tells the device of the transaction.
    QString fund(const Bytes& script) {
        const QString txid = node.fundScript(QString::fromStdString(toHex(script)), 1.0);
        litecoin->knowTransaction(txid.toStdString());
        return txid;
    }
    std::string rawOf(const QString& txid) const {
        return node.rpc(QStringLiteral("getrawtransaction"), QJsonArray{txid}).toString().toStdString();
    }
    Bytes nodeScript() const {
        const QString address = node.rpc(QStringLiteral("getnewaddress")).toString();
        return fromHex(node.rpc(QStringLiteral("getaddressinfo"), QJsonArray{address})
                           .toObject()
                           .value(QStringLiteral("scriptPubKey"))
                           .toString()
                           .toStdString());
    }
    // Sent and mined: the node's verdict on the signed hex.
    int confirmationsAfterSending(const std::string& hex) const {
        const QString txid =
            node.rpc(QStringLiteral("sendrawtransaction"), QJsonArray{QString::fromStdString(hex)})
                .toString();
        node.mine(1);
        return node.rpc(QStringLiteral("getrawtransaction"), QJsonArray{txid, true})
            .toObject()
            .value(QStringLiteral("confirmations"))
            .toInt();
    }

    test::LitecoindRegtest node;
    test::FakeLedgerBackend backend;
    std::shared_ptr<test::FakeLedgerDevice> device =
        backend.addDevice({"usb-1", "Nano S", LedgerConnectionType::usb});
    std::shared_ptr<test::FakeLitecoinLedgerApp> litecoin = std::make_shared<test::FakeLitecoinLedgerApp>();
    std::unique_ptr<LedgerInterface> usb = backend.createUsb();
    std::shared_ptr<LedgerConnection> connection;
    std::shared_ptr<LitecoinLedgerApp> app;
};

// The wallet's own road: accounts read from the device, then a payment of two coins with change.
TEST_F(LitecoinLedgerOnLitecoind, TheLitecoinServiceReadsAccountsAndPaysThroughTheApp) {
    btc::LitecoinLedgerService service(app);
    const auto accounts = runTask(service.getAvailableAccounts(0));
    ASSERT_EQ(accounts.size(), 5u);
    EXPECT_EQ(accounts[0].derivationPath, "m/84'/2'/0'");
    EXPECT_EQ(accounts[0].xpub, litecoin->keyAt({84 | kH, 2 | kH, 0 | kH}).toXpub(btc::kLitecoinXpubVersion));
    EXPECT_EQ(accounts[4].xpub, litecoin->keyAt({84 | kH, 2 | kH, 4 | kH}).toXpub(btc::kLitecoinXpubVersion));

    std::vector<btc::PSBTReadyUtxoWithAddress> inputs;
    std::map<std::string, btc::PublicKeyWithDerivationPath> keys;
    for (std::uint32_t i = 0; i < 2; ++i) {
        const Bytes script = btc::p2wpkhScriptOfKey(keyOf(0, i));
        const QString txid = fund(script);
        btc::PSBTReadyUtxoWithAddress in;
        in.utxo.txHash = txid.toStdString();
        in.utxo.vout =
            static_cast<std::uint32_t>(node.outputIndex(txid, QString::fromStdString(toHex(script))));
        in.utxo.value = 100000000;
        in.utxo.ownerPublicKey = toHex(keyOf(0, i));
        in.utxo.ownerScript = script;
        in.rawTx = rawOf(txid);
        inputs.push_back(in);
        keys[btc::publicKeyHashOf(script)] = {path(0, i), toHex(keyOf(0, i))};
    }
    node.mine(1);
    auto pay = btc::PSBTReadyBitcoinOutput::fromOutput({"", nodeScript(), 50000000, false, false});
    auto change = btc::PSBTReadyBitcoinOutput::fromOutput(
        {"", btc::p2wpkhScriptOfKey(keyOf(1, 0)), 149990000, false, true});
    change.derivationPath = path(1, 0);

    const std::string hex = runTask(service.signLitecoinTransaction(inputs, {pay, change}, keys));
    EXPECT_EQ(confirmationsAfterSending(hex), 1);
    EXPECT_EQ(litecoin->changePath(), (std::vector<std::uint32_t>{84 | kH, 2 | kH, 0 | kH, 1, 0}));
    EXPECT_EQ(litecoin->streamedTxids(),
              (std::vector<std::string>{inputs[0].utxo.txHash, inputs[1].utxo.txHash}));
}

// Without "bech32" the coins are P2SH-wrapped P2WPKH, spent with their redeem scripts.
TEST_F(LitecoinLedgerOnLitecoind, AWrappedSegwitCoinIsSpentWithItsRedeemScript) {
    const Bytes key = keyOf(0, 5);
    const auto redeemHash = qvcommon::hash160(btc::p2wpkhScriptOfKey(key));
    const Bytes script = fromHex("a914" + toHex(redeemHash) + "87");
    const QString txid = fund(script);
    node.mine(1);
    const std::uint32_t vout =
        static_cast<std::uint32_t>(node.outputIndex(txid, QString::fromStdString(toHex(script))));
    const std::string hex =
        runTask(createTransaction(*connection, {}, std::nullopt, {{rawOf(txid), vout, path(0, 5), key}},
                                  {{qvcommon::toUint64LE(99990000), nodeScript()}}));
    EXPECT_EQ(confirmationsAfterSending(hex), 1);
}

} // namespace
} // namespace qv::ledger_litecoin
