// Litecoin wallets pay through a litecoind node that keeps Litecoin's own relay policy (dust of 30
// litoshi per byte, 1 litoshi per vbyte relayed): every payment at Slow passes testmempoolaccept, is
// broadcast, mined and seen confirmed by the wallet's own sync.

#include "core/transaction_exceptions.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "wallets/bitcoin/hardware/bitbox_services.h"
#include "wallets/bitcoin/hardware/hardware_support.h"
#include "wallets/bitcoin/hardware/trezor_services.h"
#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "address_book_test_support.h"
#include "electrum/litecoind_chain_source.h"
#include "engine_boxes.h"
#include "hardware_fakes.h"
#include "litecoind_suite.h"
#include "loopback_node.h"
#include "run_task.h"
#include "test_electrum_wallet.h"
#include "queued_work.h"
#include "wait_until.h"

#include <psbt/bip_path.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/random.h>
#include <qvcommon/secp256k1.h>

#include <QJsonArray>
#include <QJsonObject>

namespace qv::test {
namespace {

class LitecoinSpendLitecoind : public AddressBookTest {
protected:
    static void SetUpTestSuite() {
        LitecoindOptions options;
        options.litecoinPolicy = true;
        startSuiteNode(node, options);
    }
    static void TearDownTestSuite() { stopSuiteNode(node); }

    void SetUp() override {
        AddressBookTest::SetUp();
        boxes = openEngineBoxes(m_dir.filePath("boxes"));
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        server = std::make_unique<FakeElectrumServer>();
        chain = std::make_unique<LitecoindChainSource>(*node, *server);
        chain->sync();
        LitecoinWalletParams p = paramsFor(QStringLiteral("m/84'/1'/0'"));
        p.engine.seedBytes = qvcommon::secureRandom(64);
        wallet = openWallet(std::move(p));
    }
    LitecoinWalletParams paramsFor(const QString& derivationPath,
                                   std::optional<HardwareWalletType> device = std::nullopt) {
        const QString name = QStringLiteral("ltc%1").arg(++s_wallets);
        auto info =
            WalletInfo::external(WalletBase::idFor(name, WalletType::litecoin), name, WalletType::litecoin,
                                 false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        if (device)
            info->hardwareWalletType = *device;
        LitecoinWalletParams p;
        p.engine.walletInfo = info;
        p.engine.derivationInfo = info->getDerivationInfo();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = derivationPath;
        p.engine.network = &btc::litecoinRegtest();
        p.engine.password = QStringLiteral("pw");
        p.engine.encryptionFileUtils = std::make_shared<MemoryFiles>();
        p.engine.unspentCoinsInfo = coins;
        return p;
    }
    // Opened, connected to the chain's server and at its tip.
    std::shared_ptr<LitecoinWallet> openWallet(LitecoinWalletParams p) {
        auto opened = std::make_shared<LitecoinWallet>(std::move(p));
        runTask(opened->init());
        runTask(opened->connectToNode(
            std::make_shared<Node>(loopbackNode(server->port(), WalletType::litecoin))));
        EXPECT_TRUE(opened->electrumClient().isConnected());
        runTask(opened->getUpdatedChainTip());
        return opened;
    }
    void TearDown() override {
        if (wallet) {
            runTask(wallet->close(false));
            // The close ends every request still waiting; what awaited them resumes and ends.
            EXPECT_TRUE(runQueuedWork());
        }
        wallet.reset();
        chain.reset();
        server.reset();
        coins.reset();
        boxes.reset();
        AddressBookTest::TearDown();
    }

    QString receive(int index) const {
        for (const auto& r : wallet->walletAddresses().allAddresses())
            if (r->type == BitcoinAddressType::p2wpkh && !r->isHidden && r->index == index)
                return r->address;
        return {};
    }
    void fund(const QString& address, double amount) {
        node->fundScript(QString::fromStdString(qvcommon::toHex(
                             btc::outputScriptOfAddress(address.toStdString(), btc::litecoinRegtest()))),
                         amount);
        mine(1);
    }
    void mine(int blocks) {
        node->mine(blocks);
        chain->sync();
        runTask(wallet->getUpdatedChainTip());
    }
    static QString nodeAddress(const QString& kind) {
        return node->rpc("getnewaddress", QJsonArray{QString(), kind}, "fixture").toString();
    }
    static QString addressOf(const btc::ScriptDestination& destination) {
        return QString::fromStdString(btc::encodeAddress(destination, btc::litecoinRegtest()));
    }
    static qvcommon::Bytes randomKey() {
        qvcommon::SecureBytes secret = qvcommon::secureRandom(32);
        return qvcommon::secp256k1::publicKeyFromPrivate(secret);
    }
    static std::string accepted(const QString& hex) {
        const QJsonObject result =
            node->rpc("testmempoolaccept", QJsonArray{QJsonArray{hex}}).toArray().first().toObject();
        return result.value("allowed").toBool() ? std::string("ok")
                                                : result.value("reject-reason").toString().toStdString();
    }
    static OutputInfo output(const QString& address, qint64 amount, bool sendAll = false) {
        return OutputInfo{Money(amount, walletTypeToCryptoCurrency(WalletType::litecoin)),
                          address,
                          {},
                          sendAll,
                          false,
                          {},
                          {}};
    }
    std::shared_ptr<PendingBitcoinTransaction> pay(std::vector<OutputInfo> outputs) {
        auto c = std::make_shared<BitcoinTransactionCredentials>();
        c->outputs = std::move(outputs);
        c->priority = &LitecoinTransactionPriority::slow();
        auto pending =
            std::dynamic_pointer_cast<PendingBitcoinTransaction>(runTask(wallet->createTransaction(c)));
        EXPECT_TRUE(pending);
        return pending;
    }
    // Accepted, broadcast by commit, mined, and listed confirmed by the wallet's sync.
    void sendAndConfirm(PendingBitcoinTransaction& pending) {
        ASSERT_EQ(accepted(pending.hex()), "ok");
        EXPECT_FALSE(pending.isMweb());
        runTask(pending.commit());
        mine(1);
        const int confirmations = node->rpc("getrawtransaction", QJsonArray{pending.id(), true})
                                      .toObject()
                                      .value("confirmations")
                                      .toInt();
        EXPECT_GE(confirmations, 1);
        bool seen = false;
        for (const auto& r : runTask(wallet->fetchTransactions()))
            if (r->id() == pending.id()) {
                seen = true;
                EXPECT_GE(r->confirmations(), 1);
            }
        EXPECT_TRUE(seen) << pending.id().toStdString();
        runTask(wallet->updateAllUnspents());
    }
    // The fee paid per vbyte, as the node weighs the transaction.
    static double feePerVbyte(const PendingBitcoinTransaction& pending) {
        const QJsonObject decoded = node->rpc("decoderawtransaction", QJsonArray{pending.hex()}).toObject();
        return double(pending.fee().amount().convert_to<qint64>()) / decoded.value("vsize").toDouble();
    }

    static LitecoindRegtest* node;
    static int s_wallets;
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::unique_ptr<FakeElectrumServer> server;
    std::unique_ptr<LitecoindChainSource> chain;
    std::shared_ptr<LitecoinWallet> wallet;
};

// What the device makes of a sign request: the transaction of its inputs and outputs, each input signed
// with the key at its path (native segwit only, as the wallet asks).
std::string signAsTrezor(const SoftwareKeys& keys, const QJsonObject& params) {
    const auto pathOf = [](const QJsonArray& levels) {
        std::vector<std::uint32_t> path;
        for (const QJsonValue& l : levels)
            path.push_back(std::uint32_t(l.toInteger()));
        return qvcommon::BIPPath(path).toString();
    };
    btc::Transaction tx;
    std::vector<std::pair<std::string, std::uint64_t>> signing;
    for (const QJsonValue& in : params["inputs"].toArray()) {
        btc::TxInput input;
        input.prevTxid = btc::txidFromHex(in["prev_hash"].toString().toStdString());
        input.prevIndex = std::uint32_t(in["prev_index"].toInteger());
        tx.inputs.push_back(input);
        signing.emplace_back(pathOf(in["address_n"].toArray()), std::uint64_t(in["amount"].toInteger()));
    }
    for (const QJsonValue& out : params["outputs"].toArray()) {
        btc::TxOutput output;
        output.value = std::uint64_t(out["amount"].toInteger());
        output.script =
            out.toObject().contains("address_n")
                ? btc::p2wpkhScriptOfKey(keys.root.derivePath(pathOf(out["address_n"].toArray())).publicKey())
                : btc::outputScriptOfAddress(out["address"].toString().toStdString(), btc::litecoinRegtest());
        tx.outputs.push_back(output);
    }
    btc::SignatureHasher hasher(tx);
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
        const auto key = keys.root.derivePath(signing[i].first);
        const auto hash = hasher.witnessV0(i, btc::p2pkhScriptOfKey(key.publicKey()), signing[i].second, 1);
        qvcommon::Bytes sig = qvcommon::secp256k1::signDer(key.privateKey(), hash);
        sig.push_back(0x01);
        tx.inputs[i].witness = {sig, key.publicKey()};
    }
    return qvcommon::toHex(tx.serialize());
}

LitecoindRegtest* LitecoinSpendLitecoind::node = nullptr;
int LitecoinSpendLitecoind::s_wallets = 0;

TEST_F(LitecoinSpendLitecoind, EveryKindOfRecipientAtSlow) {
    fund(receive(0), 0.01);
    runTask(wallet->updateAllUnspents());
    const qvcommon::SecureBytes scriptHash = qvcommon::secureRandom(20);
    const struct {
        const char* kind;
        QString address;
    } cases[] = {
        {"P2PKH", nodeAddress(QStringLiteral("legacy"))},
        {"P2SH-P2WPKH", nodeAddress(QStringLiteral("p2sh-segwit"))},
        {"P2SH", addressOf(btc::destinationOfScript(btc::p2shScript(scriptHash)))},
        {"P2WPKH", nodeAddress(QStringLiteral("bech32"))},
        {"P2WSH", addressOf(btc::p2wshOfKey(randomKey()))},
        {"P2TR", addressOf(btc::p2trOfKey(randomKey()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto pending = pay({output(c.address, 10000)});
        ASSERT_TRUE(pending);
        const double rate = feePerVbyte(*pending);
        EXPECT_GE(rate, 1.0);
        EXPECT_LT(rate, 1.5);
        sendAndConfirm(*pending);
    }
}

TEST_F(LitecoinSpendLitecoind, ManyInputsSeveralRecipientsAndSendAll) {
    for (int i = 1; i <= 5; ++i)
        node->fundScript(QString::fromStdString(qvcommon::toHex(
                             btc::outputScriptOfAddress(receive(i).toStdString(), btc::litecoinRegtest()))),
                         0.0002);
    mine(1);
    runTask(wallet->updateAllUnspents());
    auto several = pay({output(nodeAddress(QStringLiteral("bech32")), 20000),
                        output(nodeAddress(QStringLiteral("legacy")), 20000),
                        output(addressOf(btc::p2trOfKey(randomKey())), 20000)});
    ASSERT_TRUE(several);
    EXPECT_GE(several->utxos().size(), 4u);
    sendAndConfirm(*several);

    auto all = pay({output(nodeAddress(QStringLiteral("bech32")), 0, true)});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->tx().outputs.size(), 1u);
    sendAndConfirm(*all);
    EXPECT_TRUE(wallet->unspentCoins().empty());
}

TEST_F(LitecoinSpendLitecoind, ChangeTheNodesWouldNotRelayGoesToTheFee) {
    fund(receive(0), 0.001);
    runTask(wallet->updateAllUnspents());
    // One P2WPKH input with a payment and a P2WPKH change is about 141 vbytes: 141 litoshi at Slow. What
    // is left here (about 2,360) is above the old 546 but under the 2,940 Litecoin's nodes relay.
    auto pending = pay({output(nodeAddress(QStringLiteral("bech32")), 100000 - 2500)});
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->tx().outputs.size(), 1u);
    EXPECT_FALSE(pending->hasChange());
    EXPECT_EQ(pending->fee().amount(), 2500);
    sendAndConfirm(*pending);

    // About 3,060 left: the change stays.
    fund(receive(1), 0.001);
    runTask(wallet->updateAllUnspents());
    auto kept = pay({output(nodeAddress(QStringLiteral("bech32")), 100000 - 3200)});
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->hasChange());
    sendAndConfirm(*kept);
}

TEST_F(LitecoinSpendLitecoind, AReplacementWithAHigherFeeIsAcceptedAndMined) {
    fund(receive(0), 0.001);
    runTask(wallet->updateAllUnspents());
    auto first = pay({output(nodeAddress(QStringLiteral("bech32")), 30000)});
    ASSERT_TRUE(first);
    ASSERT_EQ(accepted(first->hex()), "ok");
    runTask(first->commit());
    chain->sync();
    runTask(wallet->fetchTransactions());
    const qint64 oldFee = first->fee().amount().convert_to<qint64>();
    // What a bump leaves is change that Litecoin's nodes must relay: 2,940 litoshi for P2WPKH.
    runTask(wallet->updateAllUnspents());
    qint64 spendable = 0;
    for (const auto& coin : wallet->unspentCoinsForCurrentAccount())
        if (coin->isSending() && !coin->isFrozen())
            spendable += coin->value();
    const qint64 room = spendable - 30000;
    EXPECT_FALSE(runTask(wallet->isChangeSufficientForFee(first->id(), oldFee + room - 2939)));
    EXPECT_TRUE(runTask(wallet->isChangeSufficientForFee(first->id(), oldFee + room - 2940)));
    auto bump = runTask(wallet->replaceByFee(first->id(), oldFee + 500));
    ASSERT_TRUE(bump);
    EXPECT_EQ(accepted(bump->hex()), "ok");
    runTask(bump->commit());
    mine(1);
    EXPECT_GE(node->rpc("getrawtransaction", QJsonArray{bump->id(), true})
                  .toObject()
                  .value("confirmations")
                  .toInt(),
              1);
}

TEST_F(LitecoinSpendLitecoind, WithMwebOnButNoDaemonServingItTheWalletSyncsAndPaysOverElectrum) {
    MWebFfi::instance().setLibraryDirectory(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/../../../bin"));
    QvMweb::settings().attemptPause = std::chrono::milliseconds(10);
    runTask(wallet->setMwebEnabled(true));
    EXPECT_TRUE(wallet->mwebEnabled());
    EXPECT_EQ(wallet->alwaysScan.get(), std::optional<bool>(true));
    const SyncStatusPtr mweb = wallet->mwebSyncStatus.get();
    ASSERT_TRUE(isSyncStatus<MwebUnavailableSyncStatus>(mweb));
    EXPECT_EQ(mweb->toString(), QStringLiteral("MWEB light-client sync is not available in this build"));
    EXPECT_EQ(QvMweb::starts(), 1);
    // The regular coins synced: the wallet is not left scanning for what MWEB would have found.
    EXPECT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()))
        << wallet->syncStatus.get()->toString().toStdString();

    fund(receive(0), 0.001);
    runTask(wallet->updateAllUnspents());
    auto pending = pay({output(nodeAddress(QStringLiteral("bech32")), 20000)});
    ASSERT_TRUE(pending);
    sendAndConfirm(*pending);
    const QString mwebRecipient = wallet->litecoinAddresses().mwebAddrs().at(3);
    try {
        pay({output(mwebRecipient, 20000)});
        ADD_FAILURE() << "paid into MWEB";
    } catch (const TransactionGenerationException& e) {
        EXPECT_EQ(e.message(), QLatin1String(kMwebUnavailableText));
    }
    // The daemon is never started again.
    runTask(wallet->startSync());
    EXPECT_EQ(QvMweb::starts(), 1);
}

// A payment mined after the wallet's last sync is confirmed by the server's notice alone: its
// confirmations count from the block that took it, not from the tip that sync knew.
TEST_F(LitecoinSpendLitecoind, APaymentMinedAfterTheLastSyncIsConfirmedByTheServersNotice) {
    fund(receive(0), 0.001);
    runTask(wallet->startSync());
    ASSERT_TRUE(isSyncStatus<SyncedSyncStatus>(wallet->syncStatus.get()));
    auto pending = pay({output(nodeAddress(QStringLiteral("bech32")), 30000)});
    ASSERT_TRUE(pending);
    runTask(pending->commit());
    chain->sync();
    node->mine(1);
    chain->sync();
    const auto row = [&] {
        return wallet->transactionHistory().transactions.get(pending->id()).value_or(nullptr);
    };
    EXPECT_TRUE(test::waitUntil([&] { return row() && row()->confirmations() == 1; }))
        << (row() ? row()->confirmations() : -1);
    ASSERT_TRUE(row());
    EXPECT_FALSE(row()->isPending());
    EXPECT_EQ(row()->height(), std::optional<int>(int(chain->height())));
}

// A wallet kept on a device pays through the device: the Trezor stand-in signs what the wallet asks
// for with the device's keys, and the node accepts the result.
TEST_F(LitecoinSpendLitecoind, ADeviceWalletSignsOnTheDeviceAndTheNodeAcceptsIt) {
    const SoftwareKeys keys;
    // The account of the test networks' coin type, whose paths the wallet names to the device.
    const std::string account = "m/84'/1'/0'";
    LitecoinWalletParams p = paramsFor(QString::fromStdString(account), HardwareWalletType::trezor);
    // The test networks read their extended keys in the "tpub" version.
    p.engine.xpub = QString::fromStdString(keys.xpub(account, 0x043587CFu));
    runTask(wallet->close(false));
    wallet = openWallet(std::move(p));
    auto device = wallet;
    auto suite = std::make_shared<FakeTrezorConnect>();
    suite->answer = [&keys](const QString& method, const QJsonObject& params) -> std::optional<QJsonValue> {
        if (method != QLatin1String("signTransaction") || params["coin"].toString() != QLatin1String("LTC"))
            return std::nullopt;
        return QJsonObject{{"serializedTx", QString::fromStdString(signAsTrezor(keys, params))},
                           {"signatures", QJsonArray{}}};
    };
    device->hardwareWalletService = std::make_shared<btc::LitecoinTrezorService>(suite);
    ASSERT_TRUE(device->isHardwareWallet());

    fund(receive(0), 0.001);
    runTask(device->updateAllUnspents());
    auto pending = pay({output(nodeAddress(QStringLiteral("bech32")), 40000)});
    ASSERT_TRUE(pending);
    ASSERT_EQ(suite->requests.size(), 1u);
    // The device is told the path of the key of each input and of the change.
    const QJsonObject request = suite->requests[0].second;
    EXPECT_EQ(request["inputs"].toArray().at(0)["address_n"].toArray().size(), 5);
    bool changeByPath = false;
    for (const QJsonValue& out : request["outputs"].toArray())
        changeByPath = changeByPath || out.toObject().contains("address_n");
    EXPECT_EQ(changeByPath, pending->hasChange());
    sendAndConfirm(*pending);
}

// A wallet kept on a BitBox is signed from a PSBT: the device signs only the inputs whose derivation
// carries its own master fingerprint, so the wallet must put the device's there.
TEST_F(LitecoinSpendLitecoind, ABitboxWalletSignsItsPsbtOnTheDeviceAndTheNodeAcceptsIt) {
    const std::string account = "m/84'/1'/0'";
    auto bitbox = std::make_shared<FakeBitbox>();
    LitecoinWalletParams p = paramsFor(QString::fromStdString(account), HardwareWalletType::bitbox);
    p.engine.xpub = QString::fromStdString(bitbox->keys.xpub(account, 0x043587CFu));
    runTask(wallet->close(false));
    wallet = openWallet(std::move(p));
    wallet->hardwareWalletService = std::make_shared<btc::LitecoinBitboxService>(bitbox);
    ASSERT_TRUE(wallet->isHardwareWallet());

    fund(receive(0), 0.001);
    runTask(wallet->updateAllUnspents());
    auto pending = pay({output(nodeAddress(QStringLiteral("bech32")), 40000)});
    ASSERT_TRUE(pending);
    ASSERT_EQ(bitbox->receivedPsbts.size(), 1u);
    EXPECT_EQ(bitbox->coins.back(), 2);
    const qvcommon::PsbtV2 sent =
        btc::psbtV0FromBase64(QString::fromStdString(bitbox->receivedPsbts[0]));
    const auto derived = sent.getInputKeyDatas(0, qvcommon::PSBTIn::bip32Derivation);
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(sent.getInputBip32Derivation(0, derived[0])->fingerprint, bitbox->keys.fingerprint());
    sendAndConfirm(*pending);
}

// The same wallet on a node where MWEB is active: a peg-out from a litecoind wallet holding MWEB coins
// pays our address through the block's integrating transaction, whose outputs the nodes let no one
// spend before six blocks. The wallet keeps that rule with MWEB off.
class LitecoinPegOutLitecoind : public LitecoinSpendLitecoind {
protected:
    static void SetUpTestSuite() {
        LitecoindOptions options;
        options.litecoinPolicy = true;
        options.mwebInactive = false;
        startSuiteNode(node, options);
    }
    static void TearDownTestSuite() { stopSuiteNode(node); }

    static QString inMwebWallet(const QString& method, const QJsonArray& params) {
        return node->rpc(method, params, QStringLiteral("mwebonly")).toString();
    }
};

TEST_F(LitecoinPegOutLitecoind, ACoinFromAPegOutIsSpentOnlyFromItsSixthConfirmation) {
    // MWEB activates past height 431; its first block needs a peg-in, which fills a wallet of MWEB
    // coins only.
    node->mine(431 - node->rpc("getblockcount").toInt());
    node->rpc("createwallet", QJsonArray{QStringLiteral("mwebonly")});
    const QString mwebAddress = inMwebWallet("getnewaddress", QJsonArray{QString(), QStringLiteral("mweb")});
    node->rpc("sendtoaddress", QJsonArray{mwebAddress, 2.0}, "fixture");
    mine(1);
    const QString nodeOwn = inMwebWallet("getnewaddress", QJsonArray{QString(), QStringLiteral("bech32")});
    // Two peg-outs (the node's wallet makes no peg-out of several outputs); one block pays both.
    const QString pegOut = inMwebWallet("sendtoaddress", QJsonArray{receive(0), 0.5});
    ASSERT_FALSE(pegOut.isEmpty());
    ASSERT_FALSE(inMwebWallet("sendtoaddress", QJsonArray{nodeOwn, 0.3}).isEmpty());
    mine(1);

    // The wallet's coin is the integrating transaction's output, marked as such.
    runTask(wallet->fetchTransactions());
    runTask(wallet->updateAllUnspents());
    ASSERT_EQ(wallet->unspentCoins().size(), 1u);
    const auto coin = wallet->unspentCoins().front();
    EXPECT_EQ(coin->isHogEx, std::optional<bool>(true));
    EXPECT_EQ(coin->value(), 50000000);
    const QString hogEx = coin->hash();
    EXPECT_NE(hogEx, pegOut);

    mine(4);
    runTask(wallet->updateAllUnspents());
    EXPECT_EQ(wallet->unspentCoins().front()->confirmations, std::optional<int>(5));
    try {
        pay({output(nodeAddress(QStringLiteral("bech32")), 100000)});
        ADD_FAILURE() << "spent a peg-out at 5 confirmations";
    } catch (const TransactionGenerationException& e) {
        EXPECT_EQ(e.message(), QLatin1String(kPegOutImmatureText));
    }
    // The nodes refuse the same for the node's own output of that transaction.
    const QJsonArray hogExOutputs =
        node->rpc("getrawtransaction", QJsonArray{hogEx, true}).toObject().value("vout").toArray();
    int nodeVout = -1;
    for (const QJsonValue& o : hogExOutputs)
        if (o.toObject().value("scriptPubKey").toObject().value("addresses").toArray().contains(nodeOwn) ||
            o.toObject().value("scriptPubKey").toObject().value("address").toString() == nodeOwn)
            nodeVout = o.toObject().value("n").toInt();
    ASSERT_GE(nodeVout, 0);
    const QString spendNodeOwn =
        node->rpc("createrawtransaction",
                  QJsonArray{QJsonArray{QJsonObject{{"txid", hogEx}, {"vout", nodeVout}}},
                             QJsonObject{{nodeAddress(QStringLiteral("bech32")), 0.29}}})
            .toString();
    const QString signedNodeOwn =
        node->rpc("signrawtransactionwithwallet", QJsonArray{spendNodeOwn}, QStringLiteral("mwebonly"))
            .toObject()
            .value("hex")
            .toString();
    EXPECT_EQ(accepted(signedNodeOwn), "bad-txns-premature-spend-of-pegout");

    mine(1);
    runTask(wallet->updateAllUnspents());
    auto pending = pay({output(nodeAddress(QStringLiteral("bech32")), 100000)});
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->tx().inputs.size(), 1u);
    EXPECT_EQ(QString::fromStdString(btc::txidToHex(pending->tx().inputs[0].prevTxid)), hogEx);
    sendAndConfirm(*pending);
}

} // namespace
} // namespace qv::test
