// A Litecoin wallet with MWEB on, its MWEB side on the scripted daemon library following a real
// MWEB-active litecoind: the node pays the wallet's MWEB address and its own ids and amounts are what
// the box, the history and the balance must show. The Electrum side is the scripted server. The
// client's state is the process's, so each test runs in a process of its own.

#include "core/mweb_utxo.h"
#include "core/unspent_coins_info.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "address_book_test_support.h"
#include "electrum/fake_electrum_server.h"
#include "electrum/litecoind_chain_source.h"
#include "litecoind_regtest.h"
#include "loopback_node.h"
#include "mweb_chain.h"
#include "queued_work.h"
#include "run_task.h"
#include "scripted_mweb.h"
#include "test_electrum_wallet.h"
#include "wait_until.h"

#include <boxstore/box.h>
#include <qvcommon/bip39.h>
#include <qvcommon/mweb_address.h>
#include <qvreactive/scheduler.h>

#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/secp256k1.h>

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::ScriptedMweb;
using test::waitUntil;

// Blocks mined before the first peg-in: the node activates MWEB with the block that carries it.
constexpr int kBeforeMweb = 431;

class LitecoinMwebChain : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        test::LitecoindOptions options;
        options.mwebInactive = false;
        node = std::make_unique<test::LitecoindRegtest>(options);
        ASSERT_TRUE(node->started()) << node->error().toStdString();
        node->mine(kBeforeMweb);

        daemon.reset();
        const QByteArray credentials = node->rpcCredentials();
        const qsizetype colon = credentials.indexOf(':');
        daemon.followChain({node->rpcPort(), credentials.left(colon).toStdString(),
                            credentials.mid(colon + 1).toStdString(), std::string(), std::nullopt});
        MWebFfi::instance().setLibraryDirectory(QString::fromStdString(ScriptedMweb::libraryDirectory()));
        auto& s = QvMweb::settings();
        s.dataDir = m_dir.filePath(QStringLiteral("support"));
        s.scheduler = &clientClock;

        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_shared<qvbox::BoxStore>(m_dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        boxes->registerAdapter(std::make_shared<MwebUtxoAdapter>());
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        server.setTip(kBeforeMweb, QStringLiteral("00"));
    }
    void TearDown() override {
        if (wallet) {
            runTask(wallet->close(false));
            // The close ends every request still waiting; what awaited them resumes and ends.
            EXPECT_TRUE(test::runQueuedWork());
        }
        walletClock.advance(10s);
        wallet.reset();
        runTask(QvMweb::stop());
        // Calls that waited to try again end with the stop.
        EXPECT_TRUE(test::runQueuedWork());
        QvMweb::settings().scheduler = nullptr;
        daemon.reset();
        coins.reset();
        boxes.reset();
        node.reset();
        AddressBookTest::TearDown();
    }

    // The wallet on these keys (our test words when none given), MWEB on, restored at kBeforeMweb.
    void open(LitecoinWalletParams p = seeded()) {
        p.engine.alwaysScan = true;
        p.engine.walletInfo = WalletInfo::external(
            WalletBase::idFor(QStringLiteral("chain"), WalletType::litecoin), QStringLiteral("chain"),
            WalletType::litecoin, false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        p.engine.walletInfo->restoreHeight = kBeforeMweb;
        p.engine.derivationInfo = p.engine.walletInfo->getDerivationInfo();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/2'/0'");
        p.engine.password = QStringLiteral("pw");
        p.engine.encryptionFileUtils = std::make_shared<test::MemoryFiles>();
        p.engine.unspentCoinsInfo = coins;
        p.boxStore = boxes;
        wallet = std::make_shared<LitecoinWallet>(std::move(p));
        wallet->useScheduler(walletClock);
        runTask(wallet->init());
        runTask(wallet->connectToNode(
            std::make_shared<Node>(test::loopbackNode(server.port(), WalletType::litecoin))));
        runTask(wallet->startSync());
    }
    static LitecoinWalletParams seeded() {
        LitecoinWalletParams p;
        p.engine.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
        p.engine.mnemonic = QString::fromLatin1(test::kTestMnemonic);
        return p;
    }

    std::optional<MwebUtxo> stored(const QString& id) const {
        const auto value = wallet->mwebUtxosBox()->get(id.toStdString());
        if (!value)
            return std::nullopt;
        return *value->as<MwebUtxo>();
    }
    // Receive address i of the wallet and the same keys as the node's regtest wallet writes them.
    QString receiveAddress(std::size_t i) const { return wallet->litecoinAddresses().mwebAddrs().at(i + 1); }
    static QString forTheNode(const QString& address) {
        const auto payload =
            qvcommon::mweb::decodeStealthAddress(qvcommon::mweb::kMainnetHrp, address.toStdString());
        return QString::fromStdString(
            qvcommon::mweb::encodeStealthAddress(qvcommon::mweb::kTestnetHrp, payload));
    }
    // Pays an MWEB address from the node's wallet: the id of the MWEB output the node made.
    QString pegIn(const QString& address, double ltc) const {
        const QString txid =
            node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{address, ltc}, QStringLiteral("fixture"))
                .toString();
        const QJsonObject tx =
            node->rpc(QStringLiteral("gettransaction"), QJsonArray{txid}, QStringLiteral("fixture"))
                .toObject();
        for (const QJsonValue& detail : tx.value(QStringLiteral("details")).toArray())
            if (detail[QStringLiteral("address")].toString() == address)
                return detail[QStringLiteral("mweb_out")].toString();
        return {};
    }
    static QString forTheWallet(const QString& address) {
        const auto payload =
            qvcommon::mweb::decodeStealthAddress(qvcommon::mweb::kTestnetHrp, address.toStdString());
        return QString::fromStdString(
            qvcommon::mweb::encodeStealthAddress(qvcommon::mweb::kMainnetHrp, payload));
    }
    int nodeHeight() const { return node->rpc(QStringLiteral("getblockcount")).toInt(); }
    // Runs the wallet's ticks until the condition holds.
    bool tickUntil(const std::function<bool()>& condition) {
        return waitUntil([&] {
            walletClock.advance(3s);
            return condition();
        });
    }

    ScriptedMweb& daemon = ScriptedMweb::instance();
    std::unique_ptr<test::LitecoindRegtest> node;
    reactive::ManualScheduler clientClock;
    reactive::ManualScheduler walletClock;
    test::FakeElectrumServer server;
    std::shared_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<LitecoinWallet> wallet;
};

TEST_F(LitecoinMwebChain, ThePegInOfTheNodeIsTheBoxRecordAndTheIncomingEntryConfirmedAsBlocksFollow) {
    open();
    ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));

    const QString id = pegIn(forTheNode(receiveAddress(0)), 1.25);
    ASSERT_EQ(id.size(), 64) << "the node names no MWEB output of its peg-in";
    // A second output the wallet does not own: the node's own MWEB address.
    const QString theirs = node->rpc(QStringLiteral("getnewaddress"),
                                     QJsonArray{QString(), QStringLiteral("mweb")}, QStringLiteral("fixture"))
                               .toString();
    const QString notOurs = pegIn(theirs, 0.5);
    ASSERT_EQ(notOurs.size(), 64);
    node->mine(1);
    const int mined = nodeHeight();
    server.setTip(mined, QStringLiteral("00"));

    ASSERT_TRUE(waitUntil([&] { return stored(id) && wallet->history().find(id); }));
    const MwebUtxo utxo = *stored(id);
    EXPECT_EQ(utxo.value, 125'000'000);
    EXPECT_EQ(utxo.height, mined);
    EXPECT_EQ(utxo.address, receiveAddress(0));
    EXPECT_FALSE(stored(notOurs));
    const auto entry = wallet->history().find(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->direction(), TransactionDirection::incoming);
    EXPECT_EQ(entry->amount().amount().convert_to<qint64>(), 125'000'000);
    EXPECT_EQ(runTask(wallet->fetchBalances()).secondConfirmed()->amount().convert_to<qint64>(), 125'000'000);

    // Blocks that follow: the entry counts them.
    node->mine(5);
    server.setTip(mined + 5, QStringLiteral("00"));
    ASSERT_TRUE(tickUntil([&] {
        runTask(wallet->handleIncoming(*stored(id)));
        return wallet->history().find(id)->confirmations() == 6;
    }));
    EXPECT_EQ(wallet->history().find(id)->height(), mined);
    EXPECT_EQ(wallet->mwebUtxosBox()->size(), 1u);
}

TEST_F(LitecoinMwebChain, ARescanFromZeroAndFromAHeightFindsWhatTheChainHoldsAboveIt) {
    open();
    ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));
    const QString first = pegIn(forTheNode(receiveAddress(0)), 2.0);
    node->mine(1);
    const int firstHeight = nodeHeight();
    const QString second = pegIn(forTheNode(receiveAddress(1)), 0.75);
    node->mine(1);
    server.setTip(firstHeight + 1, QStringLiteral("00"));
    ASSERT_TRUE(waitUntil([&] { return stored(first) && stored(second); }));

    // From the first peg-in's block: the first stays, the second is forgotten and found again.
    ASSERT_TRUE(tickUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()); }));
    runTask(wallet->rescan(firstHeight));
    EXPECT_EQ(daemon.requestsOf<UtxosRequest>(test::MwebMethod::Utxos).back().from_height(), firstHeight);
    ASSERT_TRUE(waitUntil([&] { return stored(second).has_value(); }));
    EXPECT_EQ(stored(second)->value, 75'000'000);
    EXPECT_EQ(stored(second)->height, firstHeight + 1);
    EXPECT_TRUE(stored(first));

    // From 0: everything forgotten, and the whole chain gives back both outputs with their blocks.
    ASSERT_TRUE(tickUntil([&] { return isSyncStatus<SyncedSyncStatus>(wallet->mwebSyncStatus.get()); }));
    runTask(wallet->rescan(0));
    EXPECT_EQ(daemon.requestsOf<UtxosRequest>(test::MwebMethod::Utxos).back().from_height(), 0);
    ASSERT_TRUE(waitUntil([&] { return stored(first) && stored(second); }, 60000));
    EXPECT_EQ(stored(first)->height, firstHeight);
    EXPECT_EQ(stored(first)->value, 200'000'000);
    EXPECT_EQ(wallet->mwebUtxosBox()->size(), 2u);
    EXPECT_EQ(runTask(wallet->fetchBalances()).secondConfirmed()->amount().convert_to<qint64>(), 275'000'000);
}

TEST_F(LitecoinMwebChain, APegOutOfTheNodesOwnMwebCoinsIsOneOutgoingEntryAndTheBalanceFollowsTheNode) {
    // A wallet of the node whose only coins will be MWEB ones, and ours restored from its MWEB keys.
    const QString theirs = QStringLiteral("mweb");
    node->rpc(QStringLiteral("createwallet"), QJsonArray{theirs});
    const QString address =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("mweb")}, theirs)
            .toString();
    const QString dumpPath = node->dataDir() + QStringLiteral("/mweb-dump.txt");
    node->rpc(QStringLiteral("dumpwallet"), QJsonArray{dumpPath}, theirs);
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const auto master = QRegularExpression(QStringLiteral("extended private masterkey: (tprv\\w+)"))
                            .match(QString::fromUtf8(dump.readAll()));
    ASSERT_TRUE(master.hasMatch());
    const auto root =
        qvcommon::bip32::ExtendedKey::parse(master.captured(1).toStdString(), 0x04358394u, 0x043587CFu);
    LitecoinWalletParams p;
    p.engine.xpub = QString::fromStdString(root.derivePath("m/84'/2'/0'").neutered().toXpub());
    p.scanSecretOverride =
        QString::fromStdString(qvcommon::toHex(root.derivePath("m/0'/100'/0'").privateKey()));
    p.spendPubkeyOverride = QString::fromStdString(qvcommon::toHex(
        qvcommon::secp256k1::publicKeyFromPrivate(root.derivePath("m/0'/100'/1'").privateKey())));
    open(std::move(p));
    ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));

    const QString id = pegIn(address, 5.0);
    node->mine(1);
    server.setTip(nodeHeight(), QStringLiteral("00"));
    ASSERT_TRUE(waitUntil([&] { return stored(id) && wallet->history().find(id); }));
    EXPECT_EQ(stored(id)->address, forTheWallet(address));
    EXPECT_EQ(stored(id)->value, 500'000'000);

    // The node pegs out from its MWEB coins; its change comes back to an MWEB address of the same keys.
    const QString payee =
        node->rpc(QStringLiteral("getnewaddress"), {}, QStringLiteral("fixture")).toString();
    node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{payee, 2.0}, theirs);
    node->mine(3);
    server.setTip(nodeHeight(), QStringLiteral("00"));
    const QString digest =
        QString::fromStdString(qvcommon::toHex(qvcommon::sha256(qvcommon::fromHex(id.toStdString()))));
    ASSERT_TRUE(tickUntil([&] { return !stored(id) && wallet->history().find(digest); }));
    const auto entry = wallet->history().find(digest);
    EXPECT_EQ(entry->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(entry->amount().amount().convert_to<qint64>(), 500'000'000);
    EXPECT_EQ(entry->inputAddresses(), QStringList{forTheWallet(address)});
    int outgoing = 0;
    for (const auto& record : wallet->history().records())
        outgoing += record->direction() == TransactionDirection::outgoing;
    EXPECT_EQ(outgoing, 1);

    // What is left is the node's MWEB change, to the litoshi.
    const double left = node->rpc(QStringLiteral("getbalance"), {}, theirs).toDouble();
    const auto expected = qint64(std::llround(left * 1e8));
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, 300'000'000);
    ASSERT_TRUE(tickUntil([&] {
        return runTask(wallet->fetchBalances()).secondConfirmed()->amount().convert_to<qint64>() == expected;
    }));
    EXPECT_EQ(wallet->mwebUtxosBox()->size(), 1u);
}

// Nothing here can build MWEB parts, so in chain mode a send's Create is emulated: its MWEB outputs are
// paid to a plain script instead, and litecoind judges the inputs signed after it and the broadcast.
TEST_F(LitecoinMwebChain, AnEmulatedPegInPaysItsMwebOutputsToThePayeeAndTheNodeMinesItOnceSigned) {
    // The first MWEB block needs a real peg-in.
    const QString nodeMweb =
        node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("mweb")},
                  QStringLiteral("fixture"))
            .toString();
    pegIn(nodeMweb, 0.1);
    node->mine(1);

    const qvcommon::Bytes ours(32, 0x11);
    const qvcommon::Bytes payeeKey(32, 0x22);
    const auto ourPub = qvcommon::secp256k1::publicKeyFromPrivate(ours);
    const auto ourScript = btc::p2wpkhScriptOfKey(ourPub);
    const auto payeeScript = btc::p2wpkhScriptOfKey(qvcommon::secp256k1::publicKeyFromPrivate(payeeKey));
    const QString ourAddress = QString::fromStdString(
        btc::encodeAddress(btc::destinationOfScript(ourScript), btc::litecoinRegtest()));
    const QString funding =
        node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{ourAddress, 2.0}, QStringLiteral("fixture"))
            .toString();
    node->mine(1);
    const QJsonObject fundingTx =
        node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{funding, true}).toObject();
    std::uint32_t vout = 0;
    for (const QJsonValue& out : fundingTx.value(QStringLiteral("vout")).toArray())
        if (out[QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString().toStdString() ==
            qvcommon::toHex(ourScript))
            vout = std::uint32_t(out[QStringLiteral("n")].toInt());

    const QByteArray credentials = node->rpcCredentials();
    const qsizetype colon = credentials.indexOf(':');
    daemon.followChain({node->rpcPort(), credentials.left(colon).toStdString(),
                        credentials.mid(colon + 1).toStdString(),
                        std::string(payeeScript.begin(), payeeScript.end()), std::nullopt});

    // To an MWEB address (its 66-byte script: scan key, spend key) and back to our change.
    const auto mwebScript =
        qvcommon::mweb::decodeStealthAddress(qvcommon::mweb::kTestnetHrp, nodeMweb.toStdString());
    ASSERT_EQ(mwebScript.size(), 66u);
    btc::Transaction asked;
    asked.inputs.push_back({btc::txidFromHex(funding.toStdString()), vout, {}, 0xFFFFFFFDu, {}});
    asked.outputs.push_back({120'000'000, mwebScript});
    asked.outputs.push_back({79'990'000, ourScript});
    const auto askedBytes = asked.serialize();

    CreateRequest dry;
    dry.set_raw_tx(std::string(askedBytes.begin(), askedBytes.end()));
    dry.set_dry_run(true);
    CreateResponse scripted;
    scripted.set_raw_tx("scripted");
    daemon.setStanding(test::MwebMethod::Create, test::MwebAnswer::of(scripted));
    EXPECT_EQ(runTask(QvMweb::create(dry)).raw_tx(), "scripted") << "a dry run answers as scripted";

    CreateRequest request = dry;
    request.set_dry_run(false);
    const CreateResponse answer = runTask(QvMweb::create(request));
    const auto answered = qvcommon::Bytes(answer.raw_tx().begin(), answer.raw_tx().end());
    btc::Transaction tx = btc::Transaction::parse(answered, btc::TxEncoding::litecoin);
    EXPECT_FALSE(tx.hasMwebFlag);
    ASSERT_EQ(tx.outputs.size(), 2u);
    EXPECT_EQ(tx.outputs[0].script, payeeScript);
    EXPECT_EQ(tx.outputs[0].value, 120'000'000u);
    EXPECT_EQ(tx.outputs[1].script, ourScript);
    ASSERT_EQ(tx.inputs.size(), 1u);
    EXPECT_EQ(tx.inputs[0].prevTxid, asked.inputs[0].prevTxid);
    ASSERT_EQ(answer.output_id_size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(QString::fromStdString(answer.output_id(0)))
                    .hasMatch());

    // Signed after the answer, as the wallet re-signs it; broadcast through the daemon to the node.
    const auto digest =
        btc::SignatureHasher(tx).witnessV0(0, btc::p2pkhScriptOfKey(ourPub), 200'000'000, btc::kSighashAll);
    auto signature = qvcommon::secp256k1::signDer(ours, digest);
    signature.push_back(btc::kSighashAll);
    tx.inputs[0].witness = {signature, ourPub};
    const auto signedBytes = tx.serialize();
    BroadcastRequest broadcast;
    broadcast.set_raw_tx(std::string(signedBytes.begin(), signedBytes.end()));
    EXPECT_EQ(runTask(QvMweb::broadcast(broadcast)).txid(), tx.txidHex());
    node->mine(1);
    const QJsonObject paid =
        node->rpc(QStringLiteral("gettxout"), QJsonArray{QString::fromStdString(tx.txidHex()), 0}).toObject();
    EXPECT_EQ(paid.value(QStringLiteral("confirmations")).toInt(), 1);
    EXPECT_EQ(qRound64(paid.value(QStringLiteral("value")).toDouble() * 1e8), 120'000'000);
    EXPECT_EQ(paid[QStringLiteral("scriptPubKey")][QStringLiteral("hex")].toString().toStdString(),
              qvcommon::toHex(payeeScript));
}

// The wallet's own peg-in on the same emulation: its createTransaction for an MWEB address from its
// regular coins, the dry run's fee, the re-signing over the daemon's answer, the broadcast through the
// daemon; litecoind is the judge of the signatures and the oracle of what was spent and paid.
TEST_F(LitecoinMwebChain, TheWalletsOwnEmulatedPegInIsMinedRecordedAsAPegInAndSpendsItsCoins) {
    const qvcommon::Bytes payeeKey(32, 0x22);
    const auto payee = btc::p2wpkhScriptOfKey(qvcommon::secp256k1::publicKeyFromPrivate(payeeKey));
    // The dry runs priced as a daemon prices a peg-in, with an MWEB fee; the real Create emulated.
    constexpr qint64 kMwebFee = 100;
    const QByteArray credentials = node->rpcCredentials();
    const qsizetype colon = credentials.indexOf(':');
    daemon.followChain({node->rpcPort(), credentials.left(colon).toStdString(),
                        credentials.mid(colon + 1).toStdString(), std::string(payee.begin(), payee.end()),
                        std::uint64_t(kMwebFee)});

    test::LitecoindChainSource chain(*node, server);
    server.setFeeEstimate(2, 0.00002);
    server.setFeeEstimate(5, 0.00002);
    server.setFeeEstimate(10, 0.00001);
    chain.sync();
    open();
    ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));

    // An MWEB coin of ours from the node (its peg-in also opens the MWEB chain), and a regular coin.
    const QString mwebCoin = pegIn(forTheNode(receiveAddress(0)), 0.5);
    ASSERT_EQ(mwebCoin.size(), 64);
    AddressRecordPtr owner;
    for (const auto& r : wallet->litecoinAddresses().allAddresses())
        if (r->type == BitcoinAddressType::p2wpkh && !r->isHidden && r->index == 0)
            owner = r;
    ASSERT_TRUE(owner);
    const auto ownerScript = btc::outputScriptOfAddress(owner->address.toStdString(), btc::litecoinMainnet());
    const QString funding = node->fundScript(QString::fromStdString(qvcommon::toHex(ownerScript)), 2.0);
    node->mine(1);
    chain.sync();
    ASSERT_TRUE(waitUntil([&] { return stored(mwebCoin).has_value(); }));
    const auto holdsFunding = [&] {
        return std::any_of(wallet->unspentCoins().begin(), wallet->unspentCoins().end(),
                           [&](const auto& c) { return c->hash() == funding; });
    };
    ASSERT_TRUE(waitUntil([&] {
        runTask(wallet->updateAllUnspents());
        return holdsFunding();
    }));

    // 1.2 LTC into a stranger's MWEB address, from the regular coins only.
    const QString recipient = QString::fromStdString(qvcommon::mweb::encodeStealthAddress(
        qvcommon::mweb::kMainnetHrp,
        qvcommon::mweb::stealthAddressPayload(
            qvcommon::Bytes(32, 0x31), qvcommon::secp256k1::publicKeyFromPrivate(qvcommon::Bytes(32, 0x32)),
            0)));
    auto c = std::make_shared<BitcoinTransactionCredentials>();
    c->outputs.push_back(
        OutputInfo{Money(120'000'000, wallet->currency()), recipient, std::nullopt, false, false, {}, {}});
    c->priority = &LitecoinTransactionPriority::medium();
    c->coinTypeToSpendFrom = UnspentCoinType::nonMweb;
    const auto pending =
        std::dynamic_pointer_cast<PendingBitcoinTransaction>(runTask(wallet->createTransaction(c)));
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->isMweb());
    const auto creates = daemon.requestsOf<CreateRequest>(test::MwebMethod::Create);
    ASSERT_FALSE(creates.empty());
    EXPECT_FALSE(creates.back().dry_run());

    // What the wallet signed over the emulated answer: the funding coin, the payee, our change.
    const btc::Transaction sent =
        btc::Transaction::parse(qvcommon::fromHex(pending->hex().toStdString()), btc::TxEncoding::litecoin);
    ASSERT_EQ(sent.inputs.size(), 1u);
    EXPECT_EQ(btc::txidToHex(sent.inputs[0].prevTxid), funding.toStdString());
    const qint64 fee = pending->fee().amount().convert_to<qint64>();
    EXPECT_GT(fee, kMwebFee);
    qint64 change = 0;
    std::optional<std::size_t> paid;
    for (std::size_t i = 0; i < sent.outputs.size(); ++i) {
        if (sent.outputs[i].script == payee && sent.outputs[i].value == 120'000'000u)
            paid = i;
        else
            change += qint64(sent.outputs[i].value);
    }
    ASSERT_TRUE(paid) << "the MWEB output was not paid to the payee";
    EXPECT_EQ(change, 200'000'000 - 120'000'000 - fee);

    runTask(pending->commit());
    EXPECT_EQ(pending->id(), QString::fromStdString(sent.txidHex()));
    ASSERT_EQ(daemon.requestsOf<BroadcastRequest>(test::MwebMethod::Broadcast).size(), 1u);
    const auto entry = wallet->history().find(pending->id());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegIn")), QVariant(true));
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegOut")), QVariant(false));
    // The Electrum server learns of the transaction from its node's pool, as this one once it syncs.
    ASSERT_TRUE(node->rpc(QStringLiteral("getrawmempool")).toArray().contains(pending->id()));
    chain.sync();
    runTask(wallet->updateAllUnspents());
    EXPECT_FALSE(holdsFunding()) << "the spent coin is still offered";

    node->mine(1);
    chain.sync();
    const QJsonObject atPayee =
        node->rpc(QStringLiteral("gettxout"), QJsonArray{pending->id(), int(*paid)}).toObject();
    EXPECT_EQ(atPayee.value(QStringLiteral("confirmations")).toInt(), 1);
    EXPECT_TRUE(node->rpc(QStringLiteral("gettxout"),
                          QJsonArray{funding, node->outputIndex(funding, QString::fromStdString(
                                                                             qvcommon::toHex(ownerScript)))})
                    .isNull())
        << "the node still holds the funding coin unspent";

    // Once mined: the entry confirmed and still a peg-in, the coin gone, the balances what the chain holds
    // (the emulation made no MWEB output, so the MWEB side is the node's peg-in alone).
    ASSERT_TRUE(waitUntil([&] {
        runTask(wallet->fetchTransactions());
        const auto e = wallet->history().find(pending->id());
        return e && e->confirmations() >= 1;
    }));
    EXPECT_EQ(wallet->history().find(pending->id())->additionalInfo().value(QStringLiteral("isPegIn")),
              QVariant(true));
    runTask(wallet->updateAllUnspents());
    EXPECT_FALSE(holdsFunding());
    const ElectrumBalance balance = runTask(wallet->fetchBalances());
    EXPECT_EQ(balance.confirmed().amount().convert_to<qint64>(), change);
    EXPECT_EQ(balance.secondConfirmed()->amount().convert_to<qint64>(), 50'000'000);
    EXPECT_EQ(balance.secondUnconfirmed()->amount().convert_to<qint64>(), 0);
}

} // namespace
} // namespace qv
