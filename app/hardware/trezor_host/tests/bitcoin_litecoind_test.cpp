// A payment signed through the Bitcoin flows on the fake Safe 7, whose Bitcoin application has
// litecoind's wallet (holding the test seed's keys) sign for it: the node accepts and mines it. The
// device's scripted departures reach the caller as their errors.

#include "fake_trezor_bitcoin.h"
#include "litecoind_regtest.h"
#include "thp_pairing_device_link.h"

#include "hardware/trezor_host/bitcoin/trezor_bitcoin.h"
#include "hardware/trezor_host/client/trezor_client_v2.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace thplink;
using qvfaketrezor::FakeTrezorBitcoin;
using qvfaketrezor::FakeTrezorThpDevice;

namespace {

const Bytes kSeed = qvcommon::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
constexpr std::uint32_t kH = 0x80000000u;
constexpr std::uint32_t kTprvVersion = 0x04358394;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// One parameter that is itself an array (a braced array would be copied, not nested).
QJsonArray wrapped(const QJsonArray& array) {
    QJsonArray params;
    params.append(array);
    return params;
}

std::string pathText(const std::vector<std::uint32_t>& levels) {
    std::string out;
    for (std::uint32_t level : levels)
        out += "/" + std::to_string(level & ~kH) + ((level & kH) ? "'" : "");
    return out;
}

class TrezorBitcoinLitecoind : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(node.started()) << node.error().toStdString();
        // The node's wallet holds the seed's receive and change keys, so its signatures are the device's.
        node.rpc(QStringLiteral("createwallet"), {kWallet, false, true});
        QJsonArray requests;
        for (const char* branch : {"0", "1"}) {
            const QString desc = withChecksum("wpkh(" + master + "/84'/0'/0'/" + branch + "/*)");
            requests.append(QJsonObject{{QStringLiteral("desc"), desc},
                                        {QStringLiteral("range"), QJsonArray{0, 5}},
                                        {QStringLiteral("timestamp"), QStringLiteral("now")},
                                        {QStringLiteral("keypool"), false}});
        }
        const QJsonArray imported =
            node.rpc(QStringLiteral("importmulti"), wrapped(requests), kWallet).toArray();
        for (const QJsonValue& result : imported)
            ASSERT_TRUE(result[QStringLiteral("success")].toBool()) << "the seed's keys were not imported";

        app = std::make_shared<FakeTrezorBitcoin>(qvfaketrezor::FakeBitcoinKeys{
            [this](const std::vector<std::uint32_t>& path) { return scriptOf(path); },
            [this](const Bytes& psbt) { return signWithNode(psbt); }});
        device.setApp(app);
        auto connection = std::make_shared<TrezorConnection>(link.manager, link.connection.device());
        client = std::make_shared<TrezorClientV2>(connection, std::make_shared<ThpState>(), "Computer",
                                                  typesShownCode(device, asked), &link.clock);
        finish(link, client->createChannel());
    }

    QString withChecksum(const std::string& descriptor) const {
        const QJsonObject info = node.rpc(QStringLiteral("getdescriptorinfo"), {q(descriptor)}).toObject();
        return q(descriptor) + "#" + info[QStringLiteral("checksum")].toString();
    }

    Bytes scriptOf(const std::vector<std::uint32_t>& path) const {
        const QString desc = withChecksum("wpkh(" + master + pathText(path) + ")");
        const QString address =
            node.rpc(QStringLiteral("deriveaddresses"), {desc}).toArray().at(0).toString();
        const QJsonObject info = node.rpc(QStringLiteral("validateaddress"), {address}).toObject();
        return qvcommon::fromHex(info[QStringLiteral("scriptPubKey")].toString().toStdString());
    }

    Bytes signWithNode(const Bytes& psbt) const {
        const QString base64 = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(psbt.data()), static_cast<qsizetype>(psbt.size()))
                .toBase64());
        const QJsonObject processed =
            node.rpc(QStringLiteral("walletprocesspsbt"), {base64}, kWallet).toObject();
        const QJsonObject final =
            node.rpc(QStringLiteral("finalizepsbt"), {processed[QStringLiteral("psbt")].toString()})
                .toObject();
        if (!final[QStringLiteral("complete")].toBool())
            throw std::runtime_error("the node's wallet could not sign every input");
        return qvcommon::fromHex(final[QStringLiteral("hex")].toString().toStdString());
    }

    // A coin on the seed's key at `path`, and the device's record of the transaction that made it.
    qv::TrezorTxInput fund(const std::vector<std::uint32_t>& path, double amount) {
        const QString script = q(qvcommon::toHex(scriptOf(path)));
        const QString txid = node.fundScript(script, amount);
        const int vout = node.outputIndex(txid, script);
        EXPECT_GE(vout, 0);
        const QJsonObject tx = node.rpc(QStringLiteral("getrawtransaction"), {txid, true}).toObject();
        qv::TrezorPrevTx prev;
        prev.version = static_cast<std::uint32_t>(tx[QStringLiteral("version")].toInteger());
        prev.lockTime = static_cast<std::uint32_t>(tx[QStringLiteral("locktime")].toInteger());
        for (const QJsonValue& in : tx[QStringLiteral("vin")].toArray())
            prev.inputs.push_back(
                {qvcommon::fromHex(in[QStringLiteral("txid")].toString().toStdString()),
                 static_cast<std::uint32_t>(in[QStringLiteral("vout")].toInteger()),
                 qvcommon::fromHex(
                     in[QStringLiteral("scriptSig")][QStringLiteral("hex")].toString().toStdString()),
                 static_cast<std::uint32_t>(in[QStringLiteral("sequence")].toInteger())});
        for (const QJsonValue& out : tx[QStringLiteral("vout")].toArray())
            prev.outputs.push_back(
                {sats(out[QStringLiteral("value")].toDouble()),
                 qvcommon::fromHex(
                     out[QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString().toStdString())});
        prev.inputsCount = static_cast<std::uint32_t>(prev.inputs.size());
        prev.outputsCount = static_cast<std::uint32_t>(prev.outputs.size());
        prevTxs[txid.toStdString()] = prev;
        return {path,
                qvcommon::fromHex(txid.toStdString()),
                static_cast<std::uint32_t>(vout),
                sats(amount),
                0xFFFFFFFD,
                qv::TrezorInputScriptType::SPENDWITNESS};
    }

    static std::uint64_t sats(double coins) { return static_cast<std::uint64_t>(std::llround(coins * 1e8)); }

    // The node's own key-hash script as a "Bitcoin" address, which the device reads back itself.
    std::string externalAddress(Bytes& script) const {
        const QString address = node.rpc(QStringLiteral("getnewaddress"),
                                         {QString(), QStringLiteral("bech32")}, QStringLiteral("fixture"))
                                    .toString();
        const QJsonObject info = node.rpc(QStringLiteral("validateaddress"), {address}).toObject();
        script = qvcommon::fromHex(info[QStringLiteral("scriptPubKey")].toString().toStdString());
        return qvcommon::segwitAddressEncode("bc", 0, Bytes(script.begin() + 2, script.end()));
    }

    Bytes sign(const std::vector<qv::TrezorTxInput>& inputs, const std::vector<qv::TrezorTxOutput>& outputs) {
        qvtrezor::TrezorBitcoin trezor(client);
        return finish(link, trezor.signTransaction(inputs, 0, outputs, prevTxs, 2));
    }

    const QString kWallet = QStringLiteral("trezor");
    const std::string master = qvcommon::bip32::ExtendedKey::fromSeed(kSeed).toXprv(kTprvVersion).c_str();
    qv::test::LitecoindRegtest node;
    FakeTrezorThpDevice device;
    Link link{device};
    int asked = 0;
    std::shared_ptr<FakeTrezorBitcoin> app;
    std::shared_ptr<TrezorClientV2> client;
    std::map<std::string, qv::TrezorPrevTx> prevTxs;
};

TEST_F(TrezorBitcoinLitecoind, APaymentWithChangeSignedOnTheDeviceIsAcceptedAndMined) {
    node.mine(101);
    const std::vector<qv::TrezorTxInput> inputs = {fund({84 | kH, kH, kH, 0, 0}, 1.0),
                                                   fund({84 | kH, kH, kH, 0, 1}, 0.5)};
    node.mine(1);
    Bytes destination;
    const std::string address = externalAddress(destination);
    const std::vector<std::uint32_t> changePath = {84 | kH, kH, kH, 1, 0};
    const std::vector<qv::TrezorTxOutput> outputs = {
        {address, {}, 120000000, qv::TrezorOutputScriptType::PAYTOADDRESS},
        {std::nullopt, changePath, 29990000, qv::TrezorOutputScriptType::PAYTOWITNESS}};

    const Bytes raw = sign(inputs, outputs);
    EXPECT_EQ(raw, app->signedTransaction());
    EXPECT_EQ(app->checkedPrevious().size(), 2u);
    const QString hex = q(qvcommon::toHex(raw));
    const QJsonObject verdict =
        node.rpc(QStringLiteral("testmempoolaccept"), wrapped(QJsonArray{hex})).toArray().at(0).toObject();
    ASSERT_TRUE(verdict[QStringLiteral("allowed")].toBool())
        << verdict[QStringLiteral("reject-reason")].toString().toStdString();
    const QString txid = node.rpc(QStringLiteral("sendrawtransaction"), {hex}).toString();
    node.mine(1);
    const QJsonObject mined = node.rpc(QStringLiteral("getrawtransaction"), {txid, true}).toObject();
    EXPECT_EQ(mined[QStringLiteral("confirmations")].toInt(), 1);
    const QJsonArray vout = mined[QStringLiteral("vout")].toArray();
    ASSERT_EQ(vout.size(), 2);
    EXPECT_EQ(vout[0][QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString(),
              q(qvcommon::toHex(destination)));
    EXPECT_EQ(vout[1][QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString(),
              q(qvcommon::toHex(scriptOf(changePath))));
}

TEST_F(TrezorBitcoinLitecoind, TheDevicesDeparturesReachTheCallerAsTheirErrors) {
    node.mine(101);
    const std::vector<qv::TrezorTxInput> inputs = {fund({84 | kH, kH, kH, 0, 2}, 1.0),
                                                   fund({84 | kH, kH, kH, 0, 3}, 1.0)};
    node.mine(1);
    Bytes destination;
    const std::vector<qv::TrezorTxOutput> outputs = {
        {externalAddress(destination), {}, 190000000, qv::TrezorOutputScriptType::PAYTOADDRESS}};
    const std::string unsupported = " (original-transaction / payment-request flows are not implemented)";

    const struct {
        const char* name;
        qvfaketrezor::FakeBitcoinScript script;
        std::string expected;
    } cases[] = {
        {"cancelled on the device", {.cancelAtConfirmation = true}, "Failure 4: Cancelled"},
        {"input 7 of 2", {.askInput = 7}, "Device requested input 7, but only 2 exist"},
        {"original input",
         {.askOriginalInput = true},
         "Unsupported TxRequest type TXORIGINPUT" + unsupported},
        {"a signature withheld", {.withholdSignature = 1}, "Missing signatures for inputs (1)"},
    };
    for (const auto& c : cases) {
        app->script = c.script;
        std::string error = "no failure";
        try {
            sign(inputs, outputs);
        } catch (const qvtrezor::TrezorProtocolException& e) {
            error = e.message();
        } catch (const qvtrezor::TrezorFailureException& e) {
            error = "Failure " + std::to_string(e.code()) + ": " + e.message();
        }
        EXPECT_EQ(error, c.expected) << c.name;
    }

    // A previous transaction the host altered no longer hashes to its txid.
    qv::TrezorPrevTx& altered = prevTxs.begin()->second;
    altered.outputs.front().amount += 1;
    try {
        sign(inputs, outputs);
        FAIL() << "the device signed";
    } catch (const qvtrezor::TrezorFailureException& e) {
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(e.message(), "Encountered invalid prevhash");
    }
    EXPECT_EQ(app->refusal(), "Encountered invalid prevhash");
}

} // namespace
