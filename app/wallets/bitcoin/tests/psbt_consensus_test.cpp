// A real litecoind is the referee: what the builder, signer, finalisers and extractor make for every
// input kind the wallet spends must be accepted into the mempool and mined.

#include "regtest_suite.h"
#include "run_task.h"

#include "wallets/bitcoin/psbt/psbt_sign_with_utxo.h"
#include "wallets/bitcoin/psbt/psbt_transaction_build.h"
#include "wallets/bitcoin/psbt/psbt_utils.h"
#include "wallets/bitcoin/tx/script_templates.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace qvcommon;
using namespace qv::btc;

const auto kRoot = bip32::ExtendedKey::fromSeed(fromHex("000102030405060708090a0b0c0d0e0f"));

Bytes fingerprintBytes() {
    const std::uint32_t f = kRoot.fingerprint();
    return {static_cast<std::uint8_t>(f >> 24), static_cast<std::uint8_t>(f >> 16),
            static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f)};
}

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
std::string base64(ByteView b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()))
        .toBase64()
        .toStdString();
}
Bytes fromBase64(const QString& s) {
    const QByteArray raw = QByteArray::fromBase64(s.toLatin1());
    return Bytes(raw.begin(), raw.end());
}

// The engine's signer: ECDSA with the type byte, or Schnorr with the BIP-86 tweak.
QCoro::Task<std::string> softwareSigner(Bytes hash, const UtxoWithPrivateKey& u, const SecureBytes& key,
                                        std::uint8_t type) {
    if (u.utxo.scriptType == UtxoScriptType::p2tr) {
        const SecureBytes tweaked =
            u.utxo.isSilentPayment ? key : taprootTweakPrivateKey(key, fromHex(u.utxo.ownerPublicKey), {});
        co_return toHex(secp256k1::schnorrSign(tweaked, hash));
    }
    Bytes der = secp256k1::signDer(key, hash);
    der.push_back(type);
    co_return toHex(der);
}

class PsbtConsensusTest : public qv::test::RegtestSuite {
protected:
    struct Funded {
        PSBTReadyUtxoWithAddress ready;
        UtxoWithPrivateKey signing;
    };

    // Pays 1 LTC to key `index` in the given form and returns the wallet's records of that output.
    static Funded fund(UtxoScriptType type, std::uint32_t index) {
        const std::string path = "m/84'/1'/0'/0/" + std::to_string(index);
        const bip32::ExtendedKey key = kRoot.derivePath(path);
        UtxoWithOwner utxo;
        utxo.scriptType = type;
        utxo.ownerPublicKey = toHex(key.publicKey());
        utxo.ownerScript = PsbtSigner::findLockingScript(utxo, true);
        const QString script = qs(toHex(utxo.ownerScript));
        const QString txid = node->fundScript(script, 1.0);
        utxo.txHash = txid.toStdString();
        utxo.vout = static_cast<std::uint32_t>(node->outputIndex(txid, script));
        utxo.value = 100000000;

        Funded f;
        f.ready.utxo = utxo;
        f.ready.rawTx = node->rpc("getrawtransaction", QJsonArray{txid}).toString().toStdString();
        f.ready.derivationPath = path;
        f.ready.masterFingerprint = fingerprintBytes();
        f.ready.publicKey = utxo.ownerPublicKey;
        f.signing.utxo = utxo;
        f.signing.privateKey = key.privateKey();
        return f;
    }

    static PsbtSigner::PreviousOutputFetcher fetcher() {
        return [](std::string txid, std::uint32_t index) -> QCoro::Task<TxOutput> {
            const Transaction tx = Transaction::parse(
                fromHex(node->rpc("getrawtransaction", QJsonArray{qs(txid)}).toString().toStdString()));
            co_return tx.outputs.at(index);
        };
    }

    // Builds, writes version 0 (which the node must read), reads it back, signs and finalises with
    // both finalisers; both extracts must be the same transaction.
    static Bytes buildSignFinalize(const std::vector<Funded>& funded, std::string* v0Base64 = nullptr) {
        std::vector<PSBTReadyUtxoWithAddress> inputs;
        std::vector<UtxoWithPrivateKey> keys;
        for (const Funded& f : funded) {
            inputs.push_back(f.ready);
            keys.push_back(f.signing);
        }
        const std::int64_t total = 100000000 * static_cast<std::int64_t>(funded.size());
        PSBTTransactionBuild build(inputs,
                                   {nodeOutput(total - 20000 * static_cast<std::int64_t>(funded.size()))}, 0);
        const Bytes v0 = asPsbtV0(build.psbt);
        const QJsonObject decoded = node->rpc("decodepsbt", QJsonArray{qs(base64(v0))}).toObject();
        EXPECT_EQ(decoded.value("inputs").toArray().size(), static_cast<qsizetype>(funded.size()));
        if (v0Base64)
            *v0Base64 = base64(v0);

        PsbtV2 psbt;
        PsbtSigner::deserializeV0(psbt, v0);
        qv::test::runTask(PsbtSigner::signWithUTXO(psbt, keys, softwareSigner, fetcher()));
        PsbtV2 forDevice;
        psbt.copy(forDevice);
        InputFinalizer::finalizeV0(psbt);
        finalize(forDevice);
        const Bytes tx = extract(psbt);
        EXPECT_EQ(toHex(extract(forDevice)), toHex(tx));
        return tx;
    }
};

TEST_F(PsbtConsensusTest, EveryInputKindIsAcceptedAlone) {
    const std::pair<UtxoScriptType, const char*> kinds[] = {
        {UtxoScriptType::p2pkh, "P2PKH"},        {UtxoScriptType::p2shP2wpkh, "P2SH-P2WPKH"},
        {UtxoScriptType::p2wpkh, "P2WPKH"},      {UtxoScriptType::p2wsh, "P2WSH 1-of-1"},
        {UtxoScriptType::p2tr, "P2TR key path"}, {UtxoScriptType::p2shP2wsh, "P2SH-P2WSH 1-of-1"},
    };
    std::uint32_t index = 0;
    for (const auto& [type, name] : kinds) {
        SCOPED_TRACE(name);
        std::string v0;
        const Bytes tx = buildSignFinalize({fund(type, index++)}, &v0);
        std::string detail;
        ASSERT_TRUE(accepted(tx, &detail)) << detail;
        // Without script sigs the id is fixed before signing, as payjoin relies on.
        if (isNativeSegwit(type)) {
            EXPECT_EQ(getTxIdFromPsbtV0(qs(v0)).toStdString(), detail);
        }
    }
}

TEST_F(PsbtConsensusTest, MixedLegacyAndSegwitTransactionIsMined) {
    std::vector<Funded> funded;
    std::uint32_t index = 20;
    for (UtxoScriptType type : {UtxoScriptType::p2pkh, UtxoScriptType::p2shP2wpkh, UtxoScriptType::p2wpkh,
                                UtxoScriptType::p2wsh, UtxoScriptType::p2tr, UtxoScriptType::p2shP2wsh})
        funded.push_back(fund(type, index++));
    const Bytes tx = buildSignFinalize(funded);
    std::string detail;
    ASSERT_TRUE(accepted(tx, &detail)) << detail;
    const QString txid = node->rpc("sendrawtransaction", QJsonArray{qs(toHex(tx))}).toString();
    const QString block = node->mine(1).first();
    const QJsonArray mined = node->rpc("getblock", QJsonArray{block}).toObject().value("tx").toArray();
    EXPECT_TRUE(mined.contains(txid));
}

// The node creates the PSBT with one of its own inputs beside ours: we read it, sign ours (taproot,
// so the node's input is fetched for the signature hash), the node signs its own, and our finaliser
// leaves the node's final input as it is.
TEST_F(PsbtConsensusTest, NodeCreatedPsbtIsCompletedTogether) {
    const Funded ours = fund(UtxoScriptType::p2tr, 40);
    node->mine(1);
    const QJsonObject nodeCoin =
        node->rpc("listunspent", QJsonArray{1}, "fixture").toArray().first().toObject();
    const std::int64_t nodeValue = static_cast<std::int64_t>(nodeCoin.value("amount").toDouble() * 1e8 + 0.5);
    const PSBTReadyBitcoinOutput out = nodeOutput(100000000 + nodeValue - 50000);
    const QJsonArray inputs{
        QJsonObject{{"txid", qs(ours.ready.utxo.txHash)}, {"vout", static_cast<int>(ours.ready.utxo.vout)}},
        QJsonObject{{"txid", nodeCoin.value("txid")}, {"vout", nodeCoin.value("vout")}}};
    const QJsonArray outputs{
        QJsonObject{{qs(out.output.address), static_cast<double>(out.output.value) / 1e8}}};
    QString created = node->rpc("createpsbt", QJsonArray{inputs, outputs}).toString();
    created = node->rpc("utxoupdatepsbt", QJsonArray{created}).toString();

    PsbtV2 psbt;
    PsbtSigner::deserializeV0(psbt, fromBase64(created));
    qv::test::runTask(PsbtSigner::signWithUTXO(psbt, {ours.signing}, softwareSigner, fetcher()));
    const QJsonObject processed =
        node->rpc("walletprocesspsbt", QJsonArray{qs(base64(asPsbtV0(psbt)))}, "fixture").toObject();

    PsbtV2 back;
    PsbtSigner::deserializeV0(back, fromBase64(processed.value("psbt").toString()));
    ASSERT_TRUE(InputFinalizer::isFinalized(back, 1));
    ASSERT_FALSE(InputFinalizer::isFinalized(back, 0));
    const Bytes nodeWitness = back.getInputFinalScriptwitness(1);
    InputFinalizer::finalizeV0(back);
    EXPECT_EQ(back.getInputFinalScriptwitness(1), nodeWitness);
    std::string detail;
    EXPECT_TRUE(accepted(extract(back), &detail)) << detail;
}

} // namespace
