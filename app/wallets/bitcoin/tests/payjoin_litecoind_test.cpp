// A payjoin between two wallets with real keys and signatures, through the fake directory and
// relays, refereed by litecoind in regtest: the node must accept and mine what the sessions produce.

#include "fake_payjoin_servers.h"
#include "regtest_suite.h"
#include "run_task.h"
#include "wait_until.h"

#include "core/payjoin_session.h"
#include "wallets/bitcoin/payjoin/payjoin_manager.h"
#include "wallets/bitcoin/psbt/psbt_sign_with_utxo.h"
#include "wallets/bitcoin/psbt/psbt_transaction_build.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/secp256k1.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace qvcommon;
using namespace qv;
using namespace qv::btc;

const auto kRoot = bip32::ExtendedKey::fromSeed(fromHex("0f0e0d0c0b0a09080706050403020100"));

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A wallet of one P2WPKH key whose coins are funded by the node; it signs with the wallet's PSBT
// code and broadcasts to the node.
class RegtestWallet : public payjoin::PayjoinWallet {
public:
    RegtestWallet(QString id, std::uint32_t index, QString dir, test::LitecoindRegtest& node)
        : m_id(std::move(id)), m_dir(std::move(dir)), m_node(node),
          m_key(kRoot.derivePath("m/84'/1'/0'/0/" + std::to_string(index))) {
        UtxoWithOwner probe;
        probe.scriptType = UtxoScriptType::p2wpkh;
        probe.ownerPublicKey = toHex(m_key.publicKey());
        m_script = PsbtSigner::findLockingScript(probe, true);
    }

    QString walletId() const override { return m_id; }
    QString walletDirectory() const override { return m_dir; }
    QString payjoinNetwork() const override { return QStringLiteral("litecoin-regtest"); }
    QCoro::Task<std::vector<UtxoWithPrivateKey>> getUtxoWithPrivateKeys(bool) override {
        co_return std::as_const(m_coins);
    }
    QCoro::Task<void> updateAllUnspents() override { co_return; }
    bool isMine(const QByteArray& script) const override {
        return Bytes(script.begin(), script.end()) == m_script;
    }
    QCoro::Task<QString> signPsbt(QString base64, std::vector<UtxoWithPrivateKey> utxos) override {
        PsbtV2 psbt;
        const QByteArray raw = QByteArray::fromBase64(base64.toLatin1());
        PsbtSigner::deserializeV0(psbt, Bytes(raw.begin(), raw.end()));
        co_await PsbtSigner::signWithUTXO(psbt, std::move(utxos), signer, fetcher());
        InputFinalizer::finalizeV0(psbt);
        const Bytes v0 = asPsbtV0(psbt);
        co_return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(v0.data()), qsizetype(v0.size())).toBase64());
    }
    QCoro::Task<QString> commitPsbt(QString base64) override {
        PsbtV2 psbt;
        const QByteArray raw = QByteArray::fromBase64(base64.toLatin1());
        PsbtSigner::deserializeV0(psbt, Bytes(raw.begin(), raw.end()));
        const QString txid =
            m_node.rpc("sendrawtransaction", QJsonArray{qs(toHex(extract(psbt)))}).toString();
        co_return txid;
    }
    QCoro::Task<void> newPayjoinReceiver() override { co_return; }

    std::string address() const { return segwitAddressEncode("rltc", 0, ByteView(m_script).subspan(2)); }

    // A coin of `ltc` from the node, confirmed.
    UtxoWithPrivateKey fund(double ltc) {
        UtxoWithPrivateKey u;
        u.utxo.scriptType = UtxoScriptType::p2wpkh;
        u.utxo.ownerPublicKey = toHex(m_key.publicKey());
        u.utxo.ownerScript = m_script;
        u.utxo.ownerAddress = address();
        const QString script = qs(toHex(m_script));
        const QString txid = m_node.fundScript(script, ltc);
        m_node.mine(1);
        u.utxo.txHash = txid.toStdString();
        u.utxo.vout = std::uint32_t(m_node.outputIndex(txid, script));
        u.utxo.value = std::int64_t(ltc * 1e8 + 0.5);
        u.privateKey = m_key.privateKey();
        m_coins.push_back(u);
        return u;
    }

    // The signed original paying `amount` to `payee` from `coin`, the rest minus `fee` back here.
    QString original(const UtxoWithPrivateKey& coin, const std::string& payee, const Bytes& payeeScript,
                     std::int64_t amount, std::int64_t fee) {
        PSBTReadyUtxoWithAddress in;
        in.utxo = coin.utxo;
        in.rawTx = m_node.rpc("getrawtransaction", QJsonArray{qs(coin.utxo.txHash)}).toString().toStdString();
        in.derivationPath = "m/84'/1'/0'/0/0";
        in.masterFingerprint = Bytes(4, 0);
        in.publicKey = coin.utxo.ownerPublicKey;
        BitcoinOutput pay{payee, payeeScript, amount, false, false};
        BitcoinOutput change{address(), m_script, coin.utxo.value - amount - fee, false, true};
        PSBTTransactionBuild build(
            {in}, {PSBTReadyBitcoinOutput::fromOutput(pay), PSBTReadyBitcoinOutput::fromOutput(change)});
        const Bytes v0 = asPsbtV0(build.psbt);
        const QString unsignedB64 = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(v0.data()), qsizetype(v0.size())).toBase64());
        return test::runTask(signPsbt(unsignedB64, {coin}));
    }

    const Bytes& script() const { return m_script; }

private:
    static QCoro::Task<std::string> signer(Bytes hash, const UtxoWithPrivateKey&, const SecureBytes& key,
                                           std::uint8_t type) {
        Bytes der = secp256k1::signDer(key, hash);
        der.push_back(type);
        co_return toHex(der);
    }
    PsbtSigner::PreviousOutputFetcher fetcher() {
        return [this](std::string txid, std::uint32_t index) -> QCoro::Task<TxOutput> {
            const Transaction tx = Transaction::parse(
                fromHex(m_node.rpc("getrawtransaction", QJsonArray{qs(txid)}).toString().toStdString()));
            co_return tx.outputs.at(index);
        };
    }

    QString m_id;
    QString m_dir;
    test::LitecoindRegtest& m_node;
    bip32::ExtendedKey m_key;
    Bytes m_script;
    std::vector<UtxoWithPrivateKey> m_coins;
};

class PayjoinLitecoindTest : public test::RegtestSuite {
protected:
    void SetUp() override {
        store.registerAdapter(std::make_shared<PayjoinSessionAdapter>());
        box = store.openBox("PayjoinSessions");
    }
    std::unique_ptr<payjoin::PayjoinManager> manager(RegtestWallet& wallet) {
        auto m = std::make_unique<payjoin::PayjoinManager>(
            payjoin::PayjoinStorage(box), wallet,
            payjoin::PayjoinEndpoints{{relay1.url(), relay2.url(), relay3.url()}, directory.url()});
        m->setPrinter([](const QString&) {});
        return m;
    }
    PayjoinSession record(const QString& key) const { return *payjoin::PayjoinStorage(box).get(key); }

    QTemporaryDir dir;
    qvbox::BoxStore store{dir.filePath(QStringLiteral("boxes")).toStdString()};
    std::shared_ptr<qvbox::Box> box;
    test::FakePayjoinDirectory directory;
    test::FakeOhttpRelay relay1{directory}, relay2{directory}, relay3{directory};
};

TEST_F(PayjoinLitecoindTest, ThePayjoinIsAcceptedAndMinedAndBothRecordsHoldItsId) {
    RegtestWallet receiverWallet(QStringLiteral("receiver"), 1, dir.filePath(QStringLiteral("r")), *node);
    RegtestWallet senderWallet(QStringLiteral("sender"), 2, dir.filePath(QStringLiteral("s")), *node);
    const auto receiverCoin = receiverWallet.fund(0.3);
    const auto senderCoin = senderWallet.fund(1.0);
    auto receiver = manager(receiverWallet);
    auto sender = manager(senderWallet);
    test::runTask(receiver->initPayjoin());
    test::runTask(sender->initPayjoin());

    const auto pjReceiver = test::runTask(receiver->getUnusedReceiver(qs(receiverWallet.address())));
    QVariantList answers;
    receiver->setAnswerObserver([&](const QVariantMap& a) { answers << a; });
    auto receiving = receiver->spawnReceiver(pjReceiver);

    const QString uri = qs(pjReceiver.pjUri());
    const std::int64_t fee = 2820; // 20 sat/vB for one input and two outputs
    const QString originalPsbt =
        senderWallet.original(senderCoin, receiverWallet.address(), receiverWallet.script(), 50000000, fee);
    const auto pjSender = sender->initSender(uri, originalPsbt, 20.0);
    const QString pj = qs(pjSender.endpoint());
    auto sending = sender->spawnNewSender(QStringLiteral("50000000"), uri, pjSender);
    const QString recvKey = PayjoinSession::receiverKey(qs(pjReceiver.id()));
    ASSERT_TRUE(test::waitUntil(
        [&] { return !record(PayjoinSession::senderKey(pj)).isOpen() && !record(recvKey).isOpen(); }, 30000));
    const PayjoinSession sent = record(PayjoinSession::senderKey(pj));
    const PayjoinSession received = record(recvKey);
    ASSERT_EQ(sent.status, "success") << sent.error.value_or(QString()).toStdString();
    ASSERT_EQ(received.status, "success") << received.error.value_or(QString()).toStdString();
    EXPECT_EQ(received.txId, sent.txId);
    EXPECT_EQ(received.rawAmount, "50000000");

    // The node took it; it spends both coins and is mined.
    const QJsonObject tx = node->rpc("getrawtransaction", QJsonArray{*sent.txId, true}).toObject();
    const QJsonArray vin = tx.value("vin").toArray();
    ASSERT_EQ(vin.size(), 2);
    QStringList spent;
    for (const auto& v : vin)
        spent << v.toObject().value("txid").toString();
    EXPECT_TRUE(spent.contains(qs(receiverCoin.utxo.txHash)));
    EXPECT_TRUE(spent.contains(qs(senderCoin.utxo.txHash)));
    const QString block = node->mine(1).first();
    EXPECT_TRUE(
        node->rpc("getblock", QJsonArray{block}).toObject().value("tx").toArray().contains(*sent.txId));

    // No key crossed to a worker.
    const QByteArray key = QByteArray(reinterpret_cast<const char*>(receiverCoin.privateKey.data()),
                                      qsizetype(receiverCoin.privateKey.size()));
    for (const auto& a : answers) {
        const QVariant result = a.toMap().value(QStringLiteral("result"));
        EXPECT_FALSE(result.toByteArray().contains(key));
        if (result.typeId() == QMetaType::QVariantList) {
            for (const auto& c : result.toList())
                for (const auto& v : c.toMap())
                    EXPECT_FALSE(v.toByteArray().contains(key));
        }
    }
}

TEST_F(PayjoinLitecoindTest, ASilentReceiversSessionExpiresAndTheNodeAcceptsTheOriginal) {
    RegtestWallet receiverWallet(QStringLiteral("receiver"), 3, dir.filePath(QStringLiteral("r")), *node);
    RegtestWallet senderWallet(QStringLiteral("sender"), 4, dir.filePath(QStringLiteral("s")), *node);
    const auto senderCoin = senderWallet.fund(1.0);
    auto sender = manager(senderWallet);
    test::runTask(sender->initPayjoin());
    const auto silent = qvpayjoin::Receiver::create(
        receiverWallet.address(), directory.url().toStdString(), directory.keys(),
        *qvpayjoin::networkByName("litecoin-regtest"), std::uint64_t(QDateTime::currentSecsSinceEpoch()),
        std::uint32_t(QDateTime::currentSecsSinceEpoch() + 2));
    const QString uri = qs(silent.pjUri());
    const QString originalPsbt =
        senderWallet.original(senderCoin, receiverWallet.address(), receiverWallet.script(), 50000000, 2820);
    const auto pjSender = sender->initSender(uri, originalPsbt, 20.0);
    const QString pj = qs(pjSender.endpoint());
    auto sending = sender->spawnNewSender(QStringLiteral("50000000"), uri, pjSender);
    ASSERT_TRUE(test::waitUntil([&] { return !record(PayjoinSession::senderKey(pj)).isOpen(); }, 15000));
    const PayjoinSession s = record(PayjoinSession::senderKey(pj));
    EXPECT_EQ(s.status, "unrecoverable");
    ASSERT_TRUE(s.txId.has_value()) << s.error.value_or(QString()).toStdString();
    const QJsonObject entry = node->rpc("getmempoolentry", QJsonArray{*s.txId}).toObject();
    EXPECT_FALSE(entry.isEmpty());
    const QJsonObject tx = node->rpc("getrawtransaction", QJsonArray{*s.txId, true}).toObject();
    EXPECT_EQ(tx.value("vin").toArray().size(), 1);
}

} // namespace
