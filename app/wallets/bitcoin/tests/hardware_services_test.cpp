// The six device signing services against per-device fakes on one software signer; the Ledger and
// BitBox signatures are checked by litecoind.

#include "hardware_fakes.h"
#include "regtest_suite.h"
#include "run_task.h"

#include "wallets/bitcoin/hardware/bitbox_services.h"
#include "wallets/bitcoin/hardware/hardware_support.h"
#include "wallets/bitcoin/hardware/ledger_services.h"
#include "wallets/bitcoin/hardware/trezor_services.h"
#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace qv;
using namespace qv::btc;
using namespace qv::test;
using qvcommon::Bytes;
using qvcommon::fromHex;
using qvcommon::toHex;

std::string errorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// The keys Trezor Connect always gives with a public key, which the wallet checks but does not read.
QJsonObject publicKeyEntry(QJsonArray path, const std::string& serializedPath, const std::string& xpub) {
    return QJsonObject{{"path", path},       {"serializedPath", QString::fromStdString(serializedPath)},
                       {"xpub", QString::fromStdString(xpub)}, {"chainCode", "00"},
                       {"childNum", path.last().toInteger()}, {"publicKey", "02"},
                       {"fingerprint", 0},   {"depth", path.size()}};
}

// Trezor Suite's answer to a public-key bundle, made from the same software keys.
std::optional<QJsonValue> suiteBundleAnswer(const SoftwareKeys& keys, const QString& method,
                                            const QJsonObject& params) {
    if (method != "getPublicKey")
        return std::nullopt;
    QJsonArray payload;
    for (const QJsonValue& request : params["bundle"].toArray()) {
        const std::string path = request["path"].toString().toStdString();
        QJsonArray levels;
        const qvcommon::BIPPath parsed = qvcommon::BIPPath::fromString(path);
        for (std::uint32_t level : parsed.path())
            levels.append(static_cast<qint64>(level));
        payload.append(publicKeyEntry(levels, path, keys.xpub(path, kLitecoinXpubVersion)));
    }
    return payload;
}

TEST(HardwareServicesTest, AccountPagesMatchOurOwnDerivation) {
    auto ledger = std::make_shared<FakeBitcoinLedger>();
    auto ltcLedger = std::make_shared<FakeLitecoinLedgerApp>();
    auto trezor = std::make_shared<FakeTrezorBitcoin>();
    auto suite = std::make_shared<FakeTrezorConnect>();
    suite->answer = [keys = SoftwareKeys{}](const QString& m, const QJsonObject& p) {
        return suiteBundleAnswer(keys, m, p);
    };
    auto bitbox = std::make_shared<FakeBitbox>();

    BitcoinLedgerService s1(ledger->app);
    LitecoinLedgerService s2(ltcLedger);
    BitcoinTrezorService s3(trezor);
    LitecoinTrezorService s4(suite);
    BitcoinBitboxService s5(bitbox);
    LitecoinBitboxService s6(bitbox);
    const std::pair<HardwareWalletService*, int> services[] = {{&s1, 0}, {&s2, 2}, {&s3, 0},
                                                               {&s4, 2}, {&s5, 0}, {&s6, 2}};
    const SoftwareKeys keys;
    for (const auto& [service, coin] : services) {
        for (int first : {0, 5}) {
            SCOPED_TRACE(std::to_string(coin) + " page " + std::to_string(first));
            const auto accounts = runTask(service->getAvailableAccounts(first));
            ASSERT_EQ(accounts.size(), 5u);
            for (int k = 0; k < 5; ++k) {
                const std::string path =
                    "m/84'/" + std::to_string(coin) + "'/" + std::to_string(first + k) + "'";
                EXPECT_EQ(accounts[k].accountIndex, first + k);
                EXPECT_EQ(accounts[k].derivationPath, path);
                EXPECT_EQ(accounts[k].address, keys.firstAddress(path, coin == 0 ? "bc" : "ltc"));
            }
        }
    }
    EXPECT_EQ(ledger->fingerprintRequests(), 2);
    EXPECT_EQ(ltcLedger->configRequests, 2);
    EXPECT_EQ(ltcLedger->versions.front(), kLitecoinXpubVersion);
    EXPECT_TRUE(trezor->publicKeyRequests.front().second); // xpub magic ignored
    const QJsonObject bundleEntry = suite->requests.front().second["bundle"].toArray().first().toObject();
    EXPECT_EQ(
        bundleEntry,
        (QJsonObject{{"path", "m/84'/2'/0'"}, {"showOnTrezor", true}, {"chunkify", false}, {"coin", "LTC"}}));
    EXPECT_EQ(bitbox->coins, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));

    // A Suite answer entry at 84'/2'/3' is account 3; no answer gives no accounts.
    suite->answer = [keys](const QString&, const QJsonObject&) -> std::optional<QJsonValue> {
        return QJsonArray{publicKeyEntry(QJsonArray{2147483732LL, 2147483650LL, 2147483651LL}, "m/84'/2'/3'",
                                         keys.xpub("m/84'/2'/3'", kLitecoinXpubVersion))};
    };
    EXPECT_EQ(runTask(s4.getAvailableAccounts(0)).front().accountIndex, 3);
    suite->answer = [](const QString&, const QJsonObject&) { return std::optional<QJsonValue>{}; };
    EXPECT_TRUE(runTask(s4.getAvailableAccounts(0)).empty());
}

TEST(HardwareServicesTest, FingerprintsOfEachDevice) {
    const SoftwareKeys keys;
    auto trezor = std::make_shared<FakeTrezorBitcoin>();
    BitcoinTrezorService trezorService(trezor);
    EXPECT_EQ(runTask(trezorService.getMasterFingerprint()), keys.fingerprint());
    EXPECT_EQ(trezor->publicKeyRequests.back().first, "m/84'/0'/0'");
    EXPECT_EQ(runTask(BitcoinLedgerService(FakeBitcoinLedger().app).getMasterFingerprint()),
              keys.fingerprint());
    EXPECT_EQ(runTask(BitcoinBitboxService(std::make_shared<FakeBitbox>()).getMasterFingerprint()),
              keys.fingerprint());
    const Bytes zero(4, 0);
    EXPECT_EQ(
        runTask(LitecoinLedgerService(std::make_shared<FakeLitecoinLedgerApp>()).getMasterFingerprint()),
        zero);
    EXPECT_EQ(runTask(LitecoinTrezorService(std::make_shared<FakeTrezorConnect>()).getMasterFingerprint()),
              zero);
    // The BitBox finds its inputs in a PSBT by its own fingerprint, so the Litecoin service gives the
    // device's; a device that answers nothing, or not four bytes, leaves the zero default.
    auto bitbox = std::make_shared<FakeBitbox>();
    LitecoinBitboxService litecoinBitbox(bitbox);
    EXPECT_EQ(runTask(litecoinBitbox.getMasterFingerprint()), keys.fingerprint());
    for (const Bytes& answer : {Bytes{}, Bytes{1, 2, 3}, Bytes{1, 2, 3, 4, 5}}) {
        bitbox->fingerprintAnswer = answer;
        EXPECT_EQ(runTask(litecoinBitbox.getMasterFingerprint()), zero) << answer.size();
    }
}

TEST(HardwareServicesTest, MessagesAreSignedAtTheGivenOrDefaultPath) {
    auto ledger = std::make_shared<FakeBitcoinLedger>();
    BitcoinLedgerService ledgerService(ledger->app);
    ledgerService.setAccountDerivationPath("m/84'/0'/1'/0/0");
    runTask(ledgerService.signMessage(Bytes{1}));
    runTask(ledgerService.signMessage(Bytes{1}, "m/84'/0'/0'/0/7"));
    EXPECT_EQ(ledger->messagePaths(), (std::vector<std::string>{"m/84'/0'/1'/0/0", "m/84'/0'/0'/0/7"}));

    auto trezor = std::make_shared<FakeTrezorBitcoin>();
    runTask(BitcoinTrezorService(trezor).signMessage(Bytes{1}));
    EXPECT_EQ(trezor->messagePaths, (std::vector<std::string>{"m/84'/0'/0'/0/0"}));

    auto bitbox = std::make_shared<FakeBitbox>();
    runTask(LitecoinBitboxService(bitbox).signMessage(Bytes{1}));
    EXPECT_EQ(bitbox->coins, (std::vector<int>{2}));
    EXPECT_EQ(bitbox->messagePaths, (std::vector<std::string>{"m/84'/0'/0'/0/0"}));
}

// --- Trezor translation ---------------------------------------------------------------------------

const SoftwareKeys kKeys;

std::string keyHex(const std::string& path) {
    return toHex(kKeys.root.derivePath(path).publicKey());
}

// A previous transaction paying 70000 to output 1.
std::string previousTx() {
    Transaction tx;
    tx.inputs.push_back({Bytes(32, 7), 3, {}, 0xFFFFFFFE, {}});
    tx.outputs.push_back({1000, fromHex("0014" + std::string(40, 'a'))});
    tx.outputs.push_back({70000, p2wpkhScriptOfKey(fromHex(keyHex("m/84'/0'/0'/0/1")))});
    return toHex(tx.serialize());
}

PSBTReadyUtxoWithAddress trezorInput() {
    PSBTReadyUtxoWithAddress in;
    in.rawTx = previousTx();
    in.utxo.txHash = Transaction::parse(fromHex(in.rawTx)).txidHex();
    in.utxo.vout = 1;
    in.utxo.value = 70000;
    in.utxo.scriptType = UtxoScriptType::p2wpkh;
    in.utxo.ownerPublicKey = keyHex("m/84'/0'/0'/0/1");
    in.utxo.ownerScript = p2wpkhScriptOfKey(fromHex(in.utxo.ownerPublicKey));
    in.derivationPath = "m/84'/0'/0'/0/1";
    in.masterFingerprint = kKeys.fingerprint();
    in.publicKey = in.utxo.ownerPublicKey;
    return in;
}

PSBTReadyBitcoinOutput changeOutput(const Bytes& fingerprint, const std::string& path) {
    PSBTReadyBitcoinOutput out = PSBTReadyBitcoinOutput::fromOutput(
        {"", p2wpkhScriptOfKey(fromHex(keyHex(path))), 20000, false, true});
    out.derivationPath = path;
    out.publicKey = keyHex(path);
    out.masterFingerprint = fingerprint;
    return out;
}

QString v2Base64(const qvcommon::PsbtV2& psbt) {
    return toBase64(psbt.serialize());
}

TEST(HardwareServicesTest, TrezorTranslationOfAPsbt) {
    const PSBTReadyBitcoinOutput pay = PSBTReadyBitcoinOutput::fromOutput(
        {"", fromHex("76a914" + std::string(40, 'b') + "88ac"), 30000, false, false});
    PSBTTransactionBuild build({trezorInput()},
                               {pay, changeOutput(kKeys.fingerprint(), "m/84'/0'/0'/1/0"),
                                changeOutput(fromHex("01020304"), "m/84'/0'/0'/1/1")},
                               650000);
    qvcommon::PsbtV2& psbt = build.psbt;
    psbt.deleteInputEntries(0, {qvcommon::PSBTIn::sequence});

    auto trezor = std::make_shared<FakeTrezorBitcoin>();
    BitcoinTrezorService service(trezor);
    EXPECT_EQ(runTask(service.signTransaction(v2Base64(psbt))), (Bytes{0x02, 0x00}));
    const FakeTrezorBitcoin::Call& call = trezor->calls.at(0);
    EXPECT_EQ(call.version, 2u);
    EXPECT_EQ(call.lockTime, 650000u);
    const std::string prevId = Transaction::parse(fromHex(previousTx())).txidHex();
    EXPECT_EQ(call.inputs, (std::vector<TrezorTxInput>{{{0x80000054, 0x80000000, 0x80000000, 0, 1},
                                                        fromHex(prevId),
                                                        1,
                                                        70000,
                                                        4294967295u,
                                                        TrezorInputScriptType::SPENDWITNESS}}));
    ASSERT_EQ(call.outputs.size(), 3u);
    EXPECT_EQ(call.outputs[0],
              (TrezorTxOutput{encodeAddress(destinationOfScript(pay.output.script), bitcoinMainnet()),
                              {},
                              30000,
                              TrezorOutputScriptType::PAYTOADDRESS}));
    EXPECT_EQ(call.outputs[1], (TrezorTxOutput{std::nullopt,
                                               {0x80000054, 0x80000000, 0x80000000, 1, 0},
                                               20000,
                                               TrezorOutputScriptType::PAYTOWITNESS}));
    // Change under another fingerprint is not the device's: an ordinary address output.
    EXPECT_EQ(call.outputs[2].scriptType, TrezorOutputScriptType::PAYTOADDRESS);
    EXPECT_EQ(*call.outputs[2].address,
              qvcommon::segwitAddressEncode("bc", 0, qvcommon::hash160(fromHex(keyHex("m/84'/0'/0'/1/1")))));
    const TrezorPrevTx& prev = call.prevTxs.at(prevId);
    EXPECT_EQ(prev.inputsCount, 1u);
    EXPECT_EQ(prev.outputs.at(1).amount, 70000u);
    EXPECT_EQ(prev.inputs.at(0).prevHash, Bytes(32, 7));
    EXPECT_EQ(prev.inputs.at(0).sequence, 0xFFFFFFFEu);

    // The errors, each at the first input that meets it.
    auto failing = [&](const std::function<void(qvcommon::PsbtV2&)>& spoil) {
        PSBTTransactionBuild b({trezorInput()}, {pay});
        spoil(b.psbt);
        return errorOf([&] { runTask(service.signTransaction(v2Base64(b.psbt))); });
    };
    EXPECT_EQ(failing([](auto& p) { p.deleteInputEntries(0, {qvcommon::PSBTIn::nonWitnessUTXO}); }),
              "PSBT input 0 is missing its previous transaction");
    EXPECT_EQ(failing([](auto& p) { p.deleteInputEntries(0, {qvcommon::PSBTIn::bip32Derivation}); }),
              "PSBT input 0 is missing its BIP32 derivation");
    EXPECT_EQ(failing([](auto& p) {
                  p.setInputBip32Derivation(0, fromHex(keyHex("m/84'/0'/0'/0/1")), fromHex("01020304"), {1});
              }),
              "Fingerprint missmatch with the PSBT");
}

TEST(HardwareServicesTest, LitecoinTrezorOutputTypesThroughSuite) {
    auto suite = std::make_shared<FakeTrezorConnect>();
    suite->answer = [](const QString&, const QJsonObject&) -> std::optional<QJsonValue> {
        return QJsonObject{{"serializedTx", "0200abcd"}, {"signatures", QJsonArray{}}};
    };
    LitecoinTrezorService service(suite);
    const std::string ownPath = "m/84'/2'/0'/1/4";
    const Bytes ownScript = p2wpkhScriptOfKey(fromHex(keyHex(ownPath)));
    const std::map<std::string, PublicKeyWithDerivationPath> own = {
        {publicKeyHashOf(ownScript), {ownPath, keyHex(ownPath)}}};
    auto out = [](const std::string& script, const std::string& address) {
        return PSBTReadyBitcoinOutput::fromOutput({address, fromHex(script), 1000, false, false});
    };
    const std::vector<PSBTReadyBitcoinOutput> outputs = {
        out("76a914" + std::string(40, '1') + "88ac", "L1"),
        out("a914" + std::string(40, '2') + "87", "M2"),
        out("5120" + std::string(64, '3'), "ltc1p3"),
        out("0020" + std::string(64, '4'), "ltc1q4"),
        out("0014" + std::string(40, '5'), "ltc1q5"),
        PSBTReadyBitcoinOutput::fromOutput({"own", ownScript, 2000, false, true}),
    };
    PSBTReadyUtxoWithAddress in = trezorInput();
    in.derivationPath = "m/84'/2'/0'/0/1";
    EXPECT_EQ(runTask(service.signLitecoinTransaction({in}, outputs, own)), "0200abcd");
    const auto& [method, params] = suite->requests.at(0);
    EXPECT_EQ(method, "signTransaction");
    EXPECT_EQ(params["coin"].toString(), "LTC");
    const QJsonArray outs = params["outputs"].toArray();
    const char* types[] = {"PAYTOADDRESS",     "PAYTOSCRIPTHASH", "PAYTOTAPROOT",
                           "PAYTOP2SHWITNESS", "PAYTOWITNESS",    "PAYTOWITNESS"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(outs[i]["script_type"].toString().toStdString(), types[i]) << i;
    EXPECT_EQ(outs[0]["address"].toString(), "L1");
    EXPECT_EQ(outs[5]["address_n"].toArray(), (QJsonArray{2147483732LL, 2147483650LL, 2147483648LL, 1, 4}));
    EXPECT_FALSE(outs[5].toObject().contains("address"));
    const QJsonObject input = params["inputs"].toArray().first().toObject();
    EXPECT_EQ(input["prev_hash"].toString().toStdString(), in.utxo.txHash);
    EXPECT_EQ(input["script_type"].toString(), "SPENDWITNESS");

    EXPECT_EQ(errorOf([&] { runTask(service.signLitecoinTransaction({in}, {out("6a0100", "")}, own)); }),
              "Unknown Address Type");
}

TEST(HardwareServicesTest, LitecoinLedgerTransactionRequest) {
    auto app = std::make_shared<FakeLitecoinLedgerApp>();
    LitecoinLedgerService service(app);
    PSBTReadyUtxoWithAddress in = trezorInput();
    const std::map<std::string, PublicKeyWithDerivationPath> own = {
        {publicKeyHashOf(in.utxo.ownerScript), {"m/84'/2'/0'/0/1", in.utxo.ownerPublicKey}}};
    const PSBTReadyBitcoinOutput pay =
        PSBTReadyBitcoinOutput::fromOutput({"", fromHex("0014" + std::string(40, 'c')), 30000, false, false});
    EXPECT_EQ(runTask(service.signLitecoinTransaction(
                  {in}, {pay, changeOutput(Bytes(4, 0), "m/84'/2'/0'/1/0")}, own)),
              "0200signed");
    const auto& call = app->calls.at(0);
    EXPECT_EQ(call.additionals, (std::vector<std::string>{"bech32"}));
    EXPECT_EQ(call.changePath, "m/84'/2'/0'/1/0");
    EXPECT_EQ(call.inputs.at(0).prevTxHex, in.rawTx);
    EXPECT_EQ(call.inputs.at(0).outputIndex, 1u);
    EXPECT_EQ(call.inputs.at(0).ownerDerivationPath, "m/84'/2'/0'/0/1");
    EXPECT_EQ(toHex(call.outputs.at(0).amount), "3075000000000000");
    EXPECT_EQ(call.outputs.at(0).script, pay.output.script);
    EXPECT_NE(errorOf([&] { runTask(service.signLitecoinTransaction({in}, {pay}, {})); }), "");
}

// --- Ledger and BitBox signatures, judged by the node --------------------------------------------

class HardwareSigningTest : public RegtestSuite {
protected:
    // A P2WPKH output of the device's key at path, funded on the node, built into a version-2 PSBT.
    static qvcommon::PsbtV2 fundedPsbt(const std::string& path) {
        PSBTReadyUtxoWithAddress in;
        in.utxo.scriptType = UtxoScriptType::p2wpkh;
        in.utxo.ownerPublicKey = keyHex(path);
        in.utxo.ownerScript = p2wpkhScriptOfKey(fromHex(in.utxo.ownerPublicKey));
        const QString script = QString::fromStdString(toHex(in.utxo.ownerScript));
        const QString txid = node->fundScript(script, 1.0);
        in.utxo.txHash = txid.toStdString();
        in.utxo.vout = static_cast<std::uint32_t>(node->outputIndex(txid, script));
        in.utxo.value = 100000000;
        in.rawTx = node->rpc("getrawtransaction", QJsonArray{txid}).toString().toStdString();
        in.derivationPath = path;
        in.masterFingerprint = kKeys.fingerprint();
        in.publicKey = in.utxo.ownerPublicKey;
        return PSBTTransactionBuild(
                   {in}, {nodeOutput(99970000), changeOutput(kKeys.fingerprint(), "m/84'/0'/0'/1/0")})
            .psbt;
    }
};

TEST_F(HardwareSigningTest, LedgerSignsUnderTheNativeSegwitPolicy) {
    FakeBitcoinLedger ledger;
    BitcoinLedgerService service(ledger.app);
    service.setAccountDerivationPath("m/84'/0'/0'/0/0");
    const qvcommon::PsbtV2 psbt = fundedPsbt("m/84'/0'/0'/0/2");
    const Bytes tx = runTask(service.signTransaction(v2Base64(psbt)));
    // The device signed under wpkh(@0) over its own account key.
    EXPECT_TRUE(ledger.bitcoin->rejections.empty());
    EXPECT_EQ(ledger.bitcoin->policyKeys,
              (std::vector<std::string>{"[" + toHex(kKeys.fingerprint()) + "/84'/0'/0']" +
                                        kKeys.xpub("m/84'/0'/0'") + "/**"}));
    EXPECT_EQ(ledger.bitcoin->signaturesYielded, 1u);
    std::string reason;
    EXPECT_TRUE(accepted(tx, &reason)) << reason;

    // An account path without a hardened level has no policy.
    service.setAccountDerivationPath("m/0/1");
    EXPECT_EQ(errorOf([&] { runTask(service.signTransaction(v2Base64(psbt))); }),
              "Path must contain at least one level");
}

TEST_F(HardwareSigningTest, BitboxRoundTripsVersionZero) {
    auto bitbox = std::make_shared<FakeBitbox>();
    BitcoinBitboxService service(bitbox);
    const Bytes tx = runTask(service.signTransaction(v2Base64(fundedPsbt("m/84'/0'/0'/0/3"))));
    ASSERT_EQ(bitbox->receivedPsbts.size(), 1u);
    EXPECT_EQ(bitbox->coins, (std::vector<int>{0}));
    // What the device got is version 0: it starts with the unsigned transaction.
    EXPECT_TRUE(QByteArray::fromBase64(QByteArray::fromStdString(bitbox->receivedPsbts[0]))
                    .startsWith("psbt\xff\x01\x00"));
    std::string reason;
    EXPECT_TRUE(accepted(tx, &reason)) << reason;
}

} // namespace
