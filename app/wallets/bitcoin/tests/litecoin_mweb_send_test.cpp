// Sends of a Litecoin wallet with MWEB on, through the process's MWEB client and the scripted daemon
// library, its regular coins on the scripted Electrum server: the kinds of send, the fee by the daemon's
// dry run, the completion by Create with the regular inputs signed again, the daemon answers that must
// not be trusted, the PSBTs of view-only wallets and the broadcast of a signed PSBT. The scripted
// daemon completes a transaction as a real one would shape it: MWEB inputs leave its regular part, the
// MWEB outputs of a peg-in become one output to the extension block worth their value and the MWEB fee.
// The client's state is the process's, so each test runs in a process of its own.

#include "core/mweb_utxo.h"
#include "core/transaction_exceptions.h"
#include "core/unspent_coins_info.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"
#include "wallets/bitcoin/psbt/psbt_qr.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"
#include "wallets/bitcoin/tx/address_script.h"
#include "wallets/bitcoin/tx/script_templates.h"
#include "wallets/bitcoin/tx/sighash.h"

#include "address_book_test_support.h"
#include "electrum/fake_electrum_server.h"
#include "loopback_node.h"
#include "run_task.h"
#include "scripted_mweb.h"
#include "test_electrum_wallet.h"
#include "wait_until.h"

#include <boxstore/box.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvcommon/mweb_address.h>
#include <qvcommon/secp256k1.h>
#include <qvreactive/scheduler.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <set>

namespace qv {
namespace {

using namespace std::chrono_literals;
using qvcommon::Bytes;
using test::MwebAnswer;
using test::MwebMethod;
using test::runTask;
using test::ScriptedMweb;
using test::waitUntil;

constexpr int kTip = 2'500'000;
// What the scripted daemon charges for the MWEB part of a peg-in.
constexpr qint64 kMwebFee = 100;

std::string outputId(char digit) {
    return std::string(64, digit);
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string secret(const qvcommon::SecureBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

const Bytes& mwebBody() {
    static const Bytes body{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    return body;
}

// The extension block's holder that a peg-in pays (any regular script will do for the wallet).
const Bytes& pegInScript() {
    static const Bytes script = btc::witnessScript(0, Bytes(32, 0x77));
    return script;
}

// An MWEB address of somebody else.
QString strangerMwebAddress() {
    const Bytes scan(32, 0x11);
    const Bytes spend = qvcommon::secp256k1::publicKeyFromPrivate(Bytes(32, 0x22));
    return QString::fromStdString(qvcommon::mweb::encodeStealthAddress(
        qvcommon::mweb::kMainnetHrp, qvcommon::mweb::stealthAddressPayload(scan, spend, 7)));
}

QString strangerRegularAddress() {
    return QString::fromStdString(
        btc::encodeAddress({btc::OutputKind::p2wpkh, Bytes(20, 0x33)}, btc::litecoinMainnet()));
}

// The daemon's completion of a send, as scripted: inputs whose outpoint is one of `mwebIds` are MWEB
// coins and leave the regular part; without them every 66-byte output goes into one peg-in output worth
// their value and kMwebFee; with them the regular part keeps only its regular inputs, pegged in whole
// (worth `regularValue`). A Create that is not a dry run also gets the MWEB body and one output id per
// MWEB output.
CreateResponse completion(const CreateRequest& request, const std::set<std::string>& mwebIds,
                          std::uint64_t regularValue = 0) {
    const btc::Transaction given =
        btc::Transaction::parse(qvcommon::view(request.raw_tx()), btc::TxEncoding::litecoin);
    btc::Transaction done = given;
    done.inputs.clear();
    done.outputs.clear();
    bool spendsMweb = false;
    std::uint64_t regularIn = 0;
    for (const auto& in : given.inputs) {
        if (mwebIds.contains(btc::txidToHex(in.prevTxid))) {
            spendsMweb = true;
            continue;
        }
        done.inputs.push_back(in);
        regularIn += 1;
    }
    int mwebOutputs = 0;
    std::uint64_t pegIn = 0;
    for (const auto& out : given.outputs) {
        if (btc::isMwebScript(out.script)) {
            ++mwebOutputs;
            pegIn += out.value + kMwebFee;
        } else if (!spendsMweb) {
            done.outputs.push_back(out);
        }
    }
    if (!spendsMweb && pegIn > 0)
        done.outputs.push_back({pegIn, pegInScript()});
    if (spendsMweb && regularIn > 0)
        done.outputs.push_back({regularValue, pegInScript()});
    done.hasMwebFlag = true;
    done.mwebBody = mwebBody();
    CreateResponse answer;
    answer.set_raw_tx(text(done.serialize()));
    if (!request.dry_run())
        for (int i = 0; i < mwebOutputs; ++i)
            answer.add_output_id(outputId(char('d' + i)));
    return answer;
}

// The client's clock stands still, except that the pause between two connection attempts passes at once:
// on a busy machine the daemon a test starts can come up just after the first attempt, and a pause on a
// clock that never moves would leave the test waiting for ever.
class ClientClock : public reactive::ManualScheduler {
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        if (delay == QvMweb::settings().attemptPause) {
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
            return;
        }
        ManualScheduler::schedule(delay, std::move(task));
    }
};

class LitecoinMwebSend : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        daemon.reset();
        scriptStatus();
        MWebFfi::instance().setLibraryDirectory(QString::fromStdString(ScriptedMweb::libraryDirectory()));
        auto& s = QvMweb::settings();
        s.dataDir = m_dir.filePath(QStringLiteral("support"));
        s.scheduler = &clientClock;
        completeWith({});

        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_shared<qvbox::BoxStore>(m_dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        boxes->registerAdapter(std::make_shared<MwebUtxoAdapter>());
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        server.setTip(kTip, QStringLiteral("00"));
        wallet = openSender(files);
        ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));
    }
    // The sending wallet over these files, connected and synchronised.
    std::shared_ptr<LitecoinWallet> openSender(std::shared_ptr<test::MemoryFiles> over, bool sync = true) {
        LitecoinWalletParams p;
        p.engine.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
        p.engine.mnemonic = QString::fromLatin1(test::kTestMnemonic);
        p.engine.alwaysScan = true;
        p.engine.walletInfo = WalletInfo::external(
            WalletBase::idFor(QStringLiteral("sender"), WalletType::litecoin), QStringLiteral("sender"),
            WalletType::litecoin, false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
        p.engine.derivationInfo = p.engine.walletInfo->getDerivationInfo();
        p.engine.derivationInfo->derivationType = DerivationType::bip39;
        p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/2'/0'");
        p.engine.password = QStringLiteral("pw");
        p.engine.encryptionFileUtils = std::move(over);
        p.engine.unspentCoinsInfo = coins;
        p.boxStore = boxes;
        auto opened = std::make_shared<LitecoinWallet>(std::move(p));
        opened->useScheduler(walletClock);
        runTask(opened->init());
        runTask(opened->connectToNode(
            std::make_shared<Node>(test::loopbackNode(server.port(), WalletType::litecoin))));
        if (sync)
            runTask(opened->startSync());
        return opened;
    }
    void TearDown() override {
        if (wallet)
            runTask(wallet->close(false));
        walletClock.advance(10s);
        wallet.reset();
        runTask(QvMweb::stop());
        QvMweb::settings().scheduler = nullptr;
        coins.reset();
        boxes.reset();
        AddressBookTest::TearDown();
    }

    void scriptStatus() {
        StatusResponse status;
        status.set_block_header_height(kTip);
        status.set_mweb_header_height(kTip);
        status.set_mweb_utxos_height(kTip);
        status.set_block_time(1700000000);
        daemon.setStanding(MwebMethod::Status, MwebAnswer::of(status));
    }
    // Create answers as the scripted daemon completes, with these outpoints taken for MWEB coins.
    void completeWith(std::set<std::string> mwebIds, std::uint64_t regularValue = 0) {
        daemon.setHandler(MwebMethod::Create,
                          [mwebIds, regularValue](const test::MwebRequest& r) -> std::optional<MwebAnswer> {
                              CreateRequest request;
                              request.ParseFromString(r.request);
                              return MwebAnswer::of(completion(request, mwebIds, regularValue));
                          });
    }

    AddressRecordPtr receive(int index) const {
        for (const auto& r : wallet->litecoinAddresses().allAddresses())
            if (r->type == BitcoinAddressType::p2wpkh && !r->isHidden && r->index == index)
                return r;
        return nullptr;
    }
    // A confirmed payment of `value` to the record, from a stranger's coin; the Electrum server lists it.
    btc::Transaction fund(const AddressRecordPtr& record, qint64 value, std::uint8_t salt) {
        btc::Transaction parent;
        parent.inputs.push_back({Bytes(32, salt), 0, Bytes{0x51}, 0xFFFFFFFFu, {}});
        parent.outputs.push_back({std::uint64_t(value + 1000), btc::witnessScript(0, Bytes(20, salt))});
        btc::Transaction tx;
        const auto parentId = parent.txid();
        tx.inputs.push_back({Bytes(parentId.begin(), parentId.end()), 0, Bytes{0x51}, 0xFFFFFFFEu, {}});
        tx.outputs.push_back({std::uint64_t(value), btc::outputScriptOfAddress(record->address.toStdString(),
                                                                               btc::litecoinMainnet())});
        const int height = kTip - 20;
        for (const auto* t : {&parent, &tx}) {
            const QString hex = QString::fromStdString(qvcommon::toHex(t->serialize()));
            server.addTransaction(
                QString::fromStdString(t->txidHex()), hex,
                QJsonObject{{"hex", hex}, {"time", 1700000000}, {"confirmations", kTip - height + 1}});
        }
        const QString txid = QString::fromStdString(tx.txidHex());
        const QString sh = record->getScriptHash(btc::litecoinMainnet());
        histories[sh].append(QJsonObject{{"tx_hash", txid}, {"height", height}});
        server.setHistory(sh, histories[sh]);
        unspents[sh].append(
            QJsonObject{{"tx_hash", txid}, {"tx_pos", 0}, {"value", value}, {"height", height}});
        server.setUnspent(sh, unspents[sh]);
        server.setBalance(sh, value, 0);
        return tx;
    }
    // An MWEB output of the wallet that the daemon reports, at its address `index`.
    void receiveMweb(const std::string& id, qint64 value, int index) {
        Utxo u;
        u.set_height(kTip - 30);
        u.set_value(std::uint64_t(value));
        u.set_address(wallet->litecoinAddresses().mwebAddrs().at(std::size_t(index)).toStdString());
        u.set_output_id(id);
        u.set_block_time(1700000000);
        daemon.feedUtxo(u);
        ASSERT_TRUE(waitUntil([&] { return wallet->mwebUtxosBox()->get(id).has_value(); }));
    }
    std::optional<MwebUtxo> stored(const std::string& id) const {
        const auto value = wallet->mwebUtxosBox()->get(id);
        if (!value)
            return std::nullopt;
        return *value->as<MwebUtxo>();
    }

    std::shared_ptr<BitcoinTransactionCredentials> payTo(const QString& address, qint64 amount,
                                                         UnspentCoinType coins = UnspentCoinType::any) const {
        auto c = std::make_shared<BitcoinTransactionCredentials>();
        c->outputs.push_back(
            OutputInfo{Money(amount, wallet->currency()), address, std::nullopt, false, false, {}, {}});
        c->priority = &LitecoinTransactionPriority::medium();
        c->coinTypeToSpendFrom = coins;
        return c;
    }
    std::shared_ptr<PendingBitcoinTransaction>
    create(const std::shared_ptr<BitcoinTransactionCredentials>& c) {
        auto pending =
            std::dynamic_pointer_cast<PendingBitcoinTransaction>(runTask(wallet->createTransaction(c)));
        EXPECT_TRUE(pending);
        return pending;
    }
    void acceptBroadcast(const std::string& id) {
        BroadcastResponse accepted;
        accepted.set_txid(id);
        daemon.push(MwebMethod::Broadcast, MwebAnswer::of(accepted));
    }

    ScriptedMweb& daemon = ScriptedMweb::instance();
    ClientClock clientClock;
    reactive::ManualScheduler walletClock;
    test::FakeElectrumServer server;
    QHash<QString, QJsonArray> histories;
    QHash<QString, QJsonArray> unspents;
    std::shared_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<test::MemoryFiles> files = std::make_shared<test::MemoryFiles>();
    std::shared_ptr<LitecoinWallet> wallet;
};

TEST_F(LitecoinMwebSend, APegInIsPricedByADryRunCompletedByCreateSignedAgainAndBroadcastByTheDaemon) {
    const auto owner = receive(0);
    const btc::Transaction funding = fund(owner, 200'000, 1);
    const QString recipient = strangerMwebAddress();
    const auto pending = create(payTo(recipient, 50'000));
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->isMweb());

    // Every estimate asked the daemon for a dry run; the completion came last, without the dry-run field.
    const auto asked = daemon.requestsOf<CreateRequest>(MwebMethod::Create);
    const auto raw = daemon.requests(MwebMethod::Create);
    ASSERT_GE(asked.size(), 2u);
    for (std::size_t i = 0; i + 1 < asked.size(); ++i)
        EXPECT_TRUE(asked[i].dry_run()) << i;
    const CreateRequest& completing = asked.back();
    EXPECT_FALSE(completing.dry_run());
    EXPECT_EQ(completing.SerializeAsString(), raw.back().request) << "field 5 was written";
    EXPECT_EQ(completing.scan_secret(), secret(wallet->scanSecret()));
    EXPECT_EQ(completing.spend_secret(), secret(wallet->spendSecret()));
    for (const auto& request : asked)
        EXPECT_EQ(request.fee_rate_per_kb(), 2000u);

    // The engine's transaction pays the MWEB address's 66-byte script; its fee is the size-based one plus
    // what the dry run showed the daemon adds.
    const btc::Transaction built =
        btc::Transaction::parse(qvcommon::view(completing.raw_tx()), btc::TxEncoding::litecoin);
    const Bytes mwebScript = *btc::mwebScriptOfAddress(recipient.toStdString(), btc::litecoinMainnet());
    ASSERT_EQ(built.outputs.size(), 2u);
    std::uint64_t change = 0;
    bool paysMweb = false;
    for (const auto& out : built.outputs) {
        if (out.script == mwebScript) {
            paysMweb = true;
            EXPECT_EQ(out.value, 50'000u);
        } else {
            change = out.value;
        }
    }
    EXPECT_TRUE(paysMweb);
    PlanOutput mwebOut{recipient, mwebScript, std::nullopt, 50'000, false};
    PlanOutput changeOut{QString(), btc::witnessScript(0, Bytes(20, 0)), std::nullopt, 0, true};
    const qint64 sizeFee = wallet->calcFee(2, std::nullopt, {mwebOut, changeOut}, {btc::SpendKind::p2wpkh});
    EXPECT_EQ(pending->fee().amount().convert_to<qint64>(), sizeFee + kMwebFee);
    EXPECT_EQ(qint64(change), 200'000 - 50'000 - sizeFee - kMwebFee);
    EXPECT_TRUE(pending->changeAddressOverride.startsWith(QLatin1String("ltc1")));

    // The daemon's transaction, its MWEB body intact, with the regular input signed again over it.
    const btc::Transaction sent =
        btc::Transaction::parse(qvcommon::fromHex(pending->hex().toStdString()), btc::TxEncoding::litecoin);
    ASSERT_TRUE(sent.hasMwebFlag);
    EXPECT_EQ(sent.mwebBody, std::optional<Bytes>(mwebBody()));
    ASSERT_EQ(sent.inputs.size(), 1u);
    const auto fundingId = funding.txid();
    EXPECT_EQ(sent.inputs[0].prevTxid, Bytes(fundingId.begin(), fundingId.end()));
    ASSERT_EQ(sent.inputs[0].witness.size(), 2u);
    const Bytes& publicKey = sent.inputs[0].witness[1];
    const auto keyHash = qvcommon::hash160(publicKey);
    EXPECT_EQ(btc::witnessScript(0, Bytes(keyHash.begin(), keyHash.end())),
              btc::outputScriptOfAddress(owner->address.toStdString(), btc::litecoinMainnet()));
    Bytes signature = sent.inputs[0].witness[0];
    ASSERT_EQ(signature.back(), 0x01);
    signature.pop_back();
    const auto digest = btc::SignatureHasher(sent).witnessV0(0, btc::p2pkhScriptOfKey(publicKey), 200'000, 1);
    EXPECT_TRUE(qvcommon::secp256k1::verifyDer(publicKey, digest, signature));
    ASSERT_EQ(sent.outputs.size(), 2u);
    EXPECT_TRUE(std::any_of(sent.outputs.begin(), sent.outputs.end(), [](const auto& o) {
        return o.script == pegInScript() && o.value == 50'000u + kMwebFee;
    }));

    acceptBroadcast(outputId('e'));
    runTask(pending->commit());
    EXPECT_EQ(pending->id(), QString::fromStdString(outputId('e')));
    const auto broadcast = daemon.requestsOf<BroadcastRequest>(MwebMethod::Broadcast);
    ASSERT_EQ(broadcast.size(), 1u);
    EXPECT_EQ(broadcast[0].raw_tx(), text(qvcommon::fromHex(pending->hex().toStdString())));
    const auto entry = wallet->history().find(pending->id());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegIn")), QVariant(true));
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegOut")), QVariant(false));
    EXPECT_EQ(entry->outputAddresses(),
              std::optional<QStringList>(QStringList{QString::fromStdString(outputId('d'))}));
}

TEST_F(LitecoinMwebSend, ASendOfEverythingIntoMwebTakesTheFeeOfTheDryRunOfAllItsCoins) {
    fund(receive(0), 200'000, 1);
    const QString recipient = strangerMwebAddress();
    auto credentials = payTo(recipient, 0);
    credentials->outputs.front().sendAll = true;
    const auto pending = create(credentials);
    ASSERT_TRUE(pending);

    // The dry run priced one output worth every input; the daemon pegs it in with its fee on top, so
    // the fee is that, the allowance of an output and the regular part's size.
    const auto asked = daemon.requestsOf<CreateRequest>(MwebMethod::Create);
    ASSERT_GE(asked.size(), 2u);
    const auto priced =
        btc::Transaction::parse(qvcommon::view(asked.front().raw_tx()), btc::TxEncoding::litecoin);
    ASSERT_EQ(priced.outputs.size(), 1u);
    EXPECT_EQ(priced.outputs[0].value, 200'000u);
    const qint64 fee =
        kMwebFee + 2 * 41 +
        wallet->calcFee(2, std::nullopt, {PlanOutput{QString(), pegInScript(), std::nullopt, 0, false}},
                        {btc::SpendKind::p2wpkh});
    EXPECT_EQ(pending->fee().amount().convert_to<qint64>(), fee);
    EXPECT_EQ(pending->amount().amount().convert_to<qint64>(), 200'000 - fee);
    const auto completed =
        btc::Transaction::parse(qvcommon::view(asked.back().raw_tx()), btc::TxEncoding::litecoin);
    ASSERT_EQ(completed.outputs.size(), 1u);
    EXPECT_EQ(completed.outputs[0].value, std::uint64_t(200'000 - fee));
    EXPECT_EQ(completed.outputs[0].script,
              *btc::mwebScriptOfAddress(recipient.toStdString(), btc::litecoinMainnet()));
}

TEST_F(LitecoinMwebSend, TheKindOfASendFollowsItsCoinsAndRecipients) {
    fund(receive(0), 200'000, 1);
    struct Case {
        const char* name;
        QString recipient;
        UnspentCoinType coins;
        bool throughDaemon;
        bool isPegIn;
        bool isPegOut;
        bool mwebChange;
    };
    const QString mweb = strangerMwebAddress();
    const Case cases[] = {
        {"regular", strangerRegularAddress(), UnspentCoinType::nonMweb, false, false, false, false},
        {"peg-in, written in capitals", mweb.toUpper(), UnspentCoinType::nonMweb, true, true, false, false},
        {"peg-out", strangerRegularAddress(), UnspentCoinType::mweb, true, false, true, true},
        {"inside MWEB", mweb, UnspentCoinType::mweb, true, false, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each send spending MWEB has a fresh MWEB coin of its own.
        const std::string coin = outputId(char('1' + n));
        const std::string id = outputId(char('5' + n));
        ++n;
        if (c.coins == UnspentCoinType::mweb) {
            receiveMweb(coin, 90'000, 3);
            completeWith({coin});
        }
        const std::size_t before = daemon.requests(MwebMethod::Create).size();
        const auto pending = create(payTo(c.recipient, 30'000, c.coins));
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->isMweb(), c.throughDaemon);
        EXPECT_EQ(daemon.requests(MwebMethod::Create).size() > before, c.throughDaemon);
        if (c.mwebChange)
            EXPECT_EQ(pending->changeAddressOverride, wallet->litecoinAddresses().mwebAddrs().front());
        else
            EXPECT_TRUE(pending->changeAddressOverride.startsWith(QLatin1String("ltc1")));
        if (!c.throughDaemon)
            continue;
        acceptBroadcast(id);
        runTask(pending->commit());
        const auto entry = wallet->history().find(QString::fromStdString(id));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegIn")).toBool(), c.isPegIn);
        EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegOut")).toBool(), c.isPegOut);
        if (c.coins == UnspentCoinType::mweb) {
            EXPECT_TRUE(stored(coin)->spent);
            EXPECT_TRUE(entry->inputAddresses()->contains(QString::fromStdString(coin)));
        }
    }
}

// An MWEB send is stored before the daemon has it, under its own id and with the MWEB coin it spends
// kept from other sends; the daemon's id replaces it once the daemon took it. Refused at once, it goes
// and the coin is back. A process ended at the hand-off finds it on restart; the restarted wallet hands
// it to the daemon again: taken, it is recorded under the daemon's id with its coin spent; refused, it
// goes and the coin is back.
TEST_F(LitecoinMwebSend, AnMwebSendIsStoredBeforeTheDaemonHasItAndDroppedWhenRefused) {
    const std::string coin = outputId('1');
    receiveMweb(coin, 90'000, 3);
    completeWith({coin});
    const auto spendable = [&coin](const LitecoinWallet& w) {
        return std::ranges::any_of(w.unspentCoins(),
                                   [&](const auto& c) { return c->hash() == QString::fromStdString(coin); });
    };
    const auto send = [&] { return create(payTo(strangerMwebAddress(), 30'000, UnspentCoinType::mweb)); };

    auto refused = send();
    daemon.push(MwebMethod::Broadcast,
                MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT, "bad-txns-inputs-missingorspent"));
    EXPECT_ANY_THROW(runTask(refused->commit()));
    EXPECT_FALSE(wallet->history().find(refused->id()));
    runTask(wallet->updateAllUnspents());
    EXPECT_TRUE(spendable(*wallet));

    auto taken = send();
    const QString takenProvisional = taken->id();
    acceptBroadcast(outputId('8'));
    runTask(taken->commit());
    EXPECT_FALSE(wallet->history().find(takenProvisional)) << "the daemon's id names it";
    ASSERT_TRUE(wallet->history().find(QString::fromStdString(outputId('8'))));

    char fresh = '2';
    // The files the open wallet writes: the fixture's, then each restart's copy.
    std::shared_ptr<test::MemoryFiles> written = files;
    for (const bool refusedAfterRestart : {false, true}) {
        SCOPED_TRACE(refusedAfterRestart ? "refused after the restart" : "taken after the restart");
        const std::string own = outputId(fresh++);
        receiveMweb(own, 90'000, 3);
        completeWith({own});
        const auto spendableOwn = [&own](const LitecoinWallet& w) {
            return std::ranges::any_of(
                w.unspentCoins(), [&](const auto& c) { return c->hash() == QString::fromStdString(own); });
        };
        auto pending = send();
        const QString provisional = pending->id();
        // The daemon gets the send and no answer comes back (as when the process ends): what the files
        // hold now is what a restart finds.
        daemon.push(MwebMethod::Broadcast,
                    MwebAnswer::error(grpc::StatusCode::DEADLINE_EXCEEDED, "deadline"));
        EXPECT_ANY_THROW(runTask(pending->commit()));
        runTask(wallet->updateAllUnspents());
        EXPECT_FALSE(spendableOwn(*wallet)) << "the stored send spends the coin";
        const auto atHandOff = std::make_shared<test::MemoryFiles>();
        atHandOff->files = written->files;
        runTask(wallet->close(false));
        wallet.reset();

        wallet = openSender(atHandOff, false);
        written = atHandOff;
        const auto kept = wallet->history().find(provisional);
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->isPending());
        EXPECT_EQ(kept->direction(), TransactionDirection::outgoing);

        const std::string daemonId = outputId(refusedAfterRestart ? 'b' : '9');
        if (refusedAfterRestart)
            daemon.push(MwebMethod::Broadcast, MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT,
                                                                 "bad-txns-inputs-missingorspent"));
        else
            acceptBroadcast(daemonId);
        const std::size_t handed = daemon.requests(MwebMethod::Broadcast).size();
        runTask(wallet->startSync());
        EXPECT_EQ(daemon.requests(MwebMethod::Broadcast).size(), handed + 1) << "handed over again";
        EXPECT_FALSE(wallet->history().find(provisional));
        const auto recorded = wallet->history().find(QString::fromStdString(daemonId));
        EXPECT_EQ(bool(recorded), !refusedAfterRestart);
        if (recorded) {
            EXPECT_FALSE(recorded->additionalInfo().contains(QString::fromLatin1(kHandedOverHexInfo)));
        }
        EXPECT_EQ(stored(own)->spent, !refusedAfterRestart);
        runTask(wallet->updateAllUnspents());
        EXPECT_EQ(spendableOwn(*wallet), refusedAfterRestart);
    }
}

TEST_F(LitecoinMwebSend, TheDryRunFeeTakesWhatTheDaemonAddsAndPricesASendOfEverything) {
    const auto owner = receive(0);
    const qint64 rate = 3;
    SpendInput regular;
    regular.kind = btc::SpendKind::p2wpkh;
    regular.utxo.txHash = std::string(64, '1');
    regular.utxo.vout = 0;
    regular.utxo.value = 20'000;
    regular.utxo.ownerAddress = owner->address.toStdString();
    regular.utxo.ownerScript = btc::outputScriptOfAddress(regular.utxo.ownerAddress, btc::litecoinMainnet());
    regular.utxo.ownerPublicKey = qvcommon::toHex(wallet->accountHD().derive(0).derive(0).publicKey());
    SpendInput big = regular;
    big.utxo.txHash = std::string(64, '2');
    big.utxo.value = 100'000;
    SpendInput mwebCoin;
    mwebCoin.kind = btc::SpendKind::mweb;
    mwebCoin.utxo.txHash = outputId('c');
    mwebCoin.utxo.vout = 3;
    mwebCoin.utxo.value = 80'000;
    completeWith({outputId('c')}, 20'000);
    const Bytes mwebScript =
        *btc::mwebScriptOfAddress(strangerMwebAddress().toStdString(), btc::litecoinMainnet());
    const Bytes regularScript =
        btc::outputScriptOfAddress(strangerRegularAddress().toStdString(), btc::litecoinMainnet());
    const auto out = [](const Bytes& script, qint64 value, bool isChange = false) {
        return PlanOutput{QString(), script, std::nullopt, value, isChange};
    };

    // Nothing of MWEB: the size-based fee, no daemon call.
    const qint64 plain =
        runTask(wallet->calcFee(rate, std::nullopt, {out(regularScript, 10'000)}, {regular}));
    EXPECT_EQ(plain,
              wallet->calcFee(rate, std::nullopt, {out(regularScript, 10'000)}, {btc::SpendKind::p2wpkh}));
    EXPECT_TRUE(daemon.requests(MwebMethod::Create).empty());

    // A peg-in with change: fee0 (1,000) and the MWEB fee the daemon's answer holds.
    EXPECT_EQ(runTask(wallet->calcFee(rate, std::nullopt,
                                      {out(mwebScript, 50'000), out(regularScript, 49'000, true)}, {big})),
              1'000 + kMwebFee);

    // Send all over an MWEB coin and a regular one: the zero output stands for every input's value; the
    // regular part is pegged in whole, so the fee is the MWEB allowance and the regular part's size.
    const qint64 all =
        runTask(wallet->calcFee(rate, std::nullopt, {out(regularScript, 0)}, {regular, mwebCoin}));
    const CreateRequest dryRun = daemon.requestsOf<CreateRequest>(MwebMethod::Create).back();
    EXPECT_TRUE(dryRun.dry_run());
    EXPECT_EQ(dryRun.fee_rate_per_kb(), 3000u);
    const btc::Transaction priced =
        btc::Transaction::parse(qvcommon::view(dryRun.raw_tx()), btc::TxEncoding::litecoin);
    ASSERT_EQ(priced.outputs.size(), 1u);
    EXPECT_EQ(priced.outputs[0].value, 100'000u);
    ASSERT_EQ(priced.inputs.size(), 2u);
    EXPECT_EQ(btc::txidToHex(priced.inputs[1].prevTxid), outputId('c'));
    EXPECT_EQ(priced.inputs[1].prevIndex, 3u);
    EXPECT_EQ(all, rate * 41 + wallet->calcFee(rate, std::nullopt, {out(pegInScript(), 20'000)},
                                               {btc::SpendKind::p2wpkh}));

    // A daemon that gives nothing back cannot price the send.
    daemon.push(MwebMethod::Create, MwebAnswer::of(CreateResponse()));
    EXPECT_THROW(runTask(wallet->calcFee(rate, std::nullopt, {out(mwebScript, 5'000)}, {big})),
                 TransactionGenerationException);

    // With MWEB off an MWEB coin or output cannot be priced.
    runTask(wallet->setMwebEnabled(false));
    for (const auto& [outputs, inputs] :
         {std::pair{std::vector<PlanOutput>{out(mwebScript, 5'000)}, std::vector<SpendInput>{big}},
          std::pair{std::vector<PlanOutput>{out(regularScript, 5'000)}, std::vector<SpendInput>{mwebCoin}}}) {
        try {
            runTask(wallet->calcFee(rate, std::nullopt, outputs, inputs));
            ADD_FAILURE() << "priced";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.message(), QLatin1String(kMwebNotEnabledText));
        }
    }
}

TEST_F(LitecoinMwebSend, ACreateAnswerThatCannotBeTrustedFailsTheSendWithNothingRecorded) {
    const auto first = fund(receive(0), 200'000, 1).txid();
    const auto second = fund(receive(1), 300'000, 2).txid();
    const std::vector<Bytes> funded{Bytes(first.begin(), first.end()), Bytes(second.begin(), second.end())};
    struct Case {
        const char* name;
        std::function<CreateResponse(const CreateRequest&)> answer;
    };
    const Case cases[] = {
        {"no answer (daemon unreachable)", [](const CreateRequest&) { return CreateResponse(); }},
        {"not a transaction",
         [](const CreateRequest&) {
             CreateResponse r;
             r.set_raw_tx("not a transaction");
             return r;
         }},
        {"an output id that is none",
         [](const CreateRequest& q) {
             CreateResponse r = completion(q, {});
             r.set_output_id(0, std::string(64, 'G'));
             return r;
         }},
        {"spends a coin the send did not choose",
         [funded](const CreateRequest& q) {
             CreateResponse r = completion(q, {});
             auto tx = btc::Transaction::parse(qvcommon::view(r.raw_tx()), btc::TxEncoding::litecoin);
             // The wallet's other coin.
             const Bytes& chosen = tx.inputs.at(0).prevTxid;
             tx.inputs.push_back({chosen == funded[0] ? funded[1] : funded[0], 0, {}, 0xFFFFFFFFu, {}});
             r.set_raw_tx(text(tx.serialize()));
             return r;
         }},
    };
    const std::size_t entries = wallet->history().records().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = c.answer;
        daemon.setHandler(
            MwebMethod::Create, [answer](const test::MwebRequest& r) -> std::optional<MwebAnswer> {
                CreateRequest request;
                request.ParseFromString(r.request);
                return MwebAnswer::of(request.dry_run() ? completion(request, {}) : answer(request));
            });
        try {
            runTask(
                wallet->createTransaction(payTo(strangerMwebAddress(), 50'000, UnspentCoinType::nonMweb)));
            ADD_FAILURE() << "a send was made";
        } catch (const TransactionGenerationException& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("MWEB daemon"))) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(daemon.requests(MwebMethod::Broadcast).empty());
    EXPECT_EQ(wallet->history().records().size(), entries);
}

TEST_F(LitecoinMwebSend, TheDaemonBuildsThePsbtOfASendInItsCallOrder) {
    const btc::Transaction funding = fund(receive(0), 200'000, 1);
    receiveMweb(outputId('c'), 90'000, 3);
    runTask(wallet->updateAllUnspents());
    const QString mweb = strangerMwebAddress();
    const QString regularRecipient = strangerRegularAddress();
    btc::Transaction tx;
    const auto fundingId = funding.txid();
    tx.inputs.push_back({Bytes(fundingId.begin(), fundingId.end()), 0, {}, 0xFFFFFFFFu, {}});
    tx.inputs.push_back({btc::txidFromHex(outputId('c')), 3, {}, 0xFFFFFFFFu, {}});
    tx.outputs.push_back({60'000, *btc::mwebScriptOfAddress(mweb.toStdString(), btc::litecoinMainnet())});
    tx.outputs.push_back(
        {220'000, btc::outputScriptOfAddress(regularRecipient.toStdString(), btc::litecoinMainnet())});
    PendingBitcoinTransaction pending(
        tx, {false, false}, WalletType::litecoin, 0, Money(280'000, wallet->currency()), nullptr,
        Money(10'000, wallet->currency()), QStringLiteral("2"), false, true, btc::litecoinMainnet(), {});
    const auto psbtOf = [](const char* label) { return QByteArray(label).toBase64().toStdString(); };
    for (const bool isMweb : {true, false}) {
        SCOPED_TRACE(isMweb ? "MWEB" : "regular");
        daemon.reset();
        scriptStatus();
        for (const char* step : {"created", "with input", "first recipient", "second recipient"}) {
            PsbtResponse r;
            r.set_psbt_b64(psbtOf(step));
            daemon.push(step == std::string("created")      ? MwebMethod::PsbtCreate
                        : step == std::string("with input") ? MwebMethod::PsbtAddInput
                                                            : MwebMethod::PsbtAddRecipient,
                        MwebAnswer::of(r));
        }
        const Bytes psbt = runTask(wallet->buildPsbt(pending, isMweb));
        const auto methods = daemon.requests();
        std::vector<MwebMethod> order;
        for (const auto& r : methods)
            if (r.method != MwebMethod::Status && r.method != MwebMethod::Utxos &&
                r.method != MwebMethod::Spent)
                order.push_back(r.method);
        const std::vector<MwebMethod> expected =
            isMweb ? std::vector{MwebMethod::PsbtCreate, MwebMethod::PsbtAddInput,
                                 MwebMethod::PsbtAddRecipient, MwebMethod::PsbtAddRecipient}
                   : std::vector{MwebMethod::PsbtCreate, MwebMethod::PsbtAddInput};
        EXPECT_EQ(order, expected);
        EXPECT_EQ(text(psbt), isMweb ? "second recipient" : "with input");

        const auto created = daemon.requestsOf<PsbtCreateRequest>(MwebMethod::PsbtCreate);
        ASSERT_EQ(created.size(), 1u);
        const auto regular =
            btc::Transaction::parse(qvcommon::view(created[0].raw_tx()), btc::TxEncoding::litecoin);
        ASSERT_EQ(regular.inputs.size(), 1u);
        EXPECT_EQ(regular.inputs[0].prevTxid, tx.inputs[0].prevTxid);
        EXPECT_EQ(regular.outputs.size(), isMweb ? 0u : 2u);
        ASSERT_EQ(created[0].witness_utxo_size(), 1);
        EXPECT_EQ(created[0].witness_utxo(0).value(), 200'000);
        EXPECT_EQ(
            created[0].witness_utxo(0).pk_script(),
            text(btc::outputScriptOfAddress(receive(0)->address.toStdString(), btc::litecoinMainnet())));

        const auto added = daemon.requestsOf<PsbtAddInputRequest>(MwebMethod::PsbtAddInput);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].psbt_b64(), psbtOf("created"));
        EXPECT_EQ(added[0].output_id(), outputId('c'));
        EXPECT_EQ(added[0].address_index(), 3u);
        EXPECT_EQ(added[0].scan_secret(), secret(wallet->scanSecret()));
        EXPECT_EQ(added[0].fee_rate_per_kb(), 0u);

        const auto recipients = daemon.requestsOf<PsbtAddRecipientRequest>(MwebMethod::PsbtAddRecipient);
        if (!isMweb) {
            EXPECT_TRUE(recipients.empty());
            continue;
        }
        ASSERT_EQ(recipients.size(), 2u);
        EXPECT_EQ(recipients[0].psbt_b64(), psbtOf("with input"));
        EXPECT_EQ(recipients[0].recipient().address(), mweb.toStdString());
        EXPECT_EQ(recipients[0].recipient().value(), 60'000);
        EXPECT_EQ(recipients[1].psbt_b64(), psbtOf("first recipient"));
        EXPECT_EQ(recipients[1].recipient().address(), regularRecipient.toStdString());
        for (const auto& r : recipients)
            EXPECT_EQ(r.fee_rate_per_kb(), 2000u);
    }
}

TEST_F(LitecoinMwebSend, AViewOnlyWalletGetsTheDaemonsPsbtOfItsPegInAndNothingIsCompleted) {
    // The same account and MWEB keys without any private key: the same coins, nothing to sign with.
    LitecoinWalletParams p;
    p.engine.xpub = QString::fromStdString(HdNode::fromSeed(qvcommon::bip39::toSeed(test::kTestMnemonic))
                                               .derivePath("m/84'/2'/0'")
                                               .neutered()
                                               .toXpub());
    const auto scan = wallet->scanSecret();
    p.scanSecretOverride = QString::fromStdString(qvcommon::toHex(Bytes(scan.begin(), scan.end())));
    p.spendPubkeyOverride = QString::fromStdString(
        qvcommon::toHex(qvcommon::secp256k1::publicKeyFromPrivate(wallet->spendSecret())));
    p.engine.alwaysScan = true;
    p.engine.walletInfo = WalletInfo::external(
        WalletBase::idFor(QStringLiteral("viewer"), WalletType::litecoin), QStringLiteral("viewer"),
        WalletType::litecoin, false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
    p.engine.derivationInfo = p.engine.walletInfo->getDerivationInfo();
    p.engine.derivationInfo->derivationType = DerivationType::bip39;
    p.engine.derivationInfo->derivationPath = QStringLiteral("m/84'/2'/0'");
    p.engine.password = QStringLiteral("pw");
    p.engine.encryptionFileUtils = std::make_shared<test::MemoryFiles>();
    p.engine.unspentCoinsInfo = coins;
    p.boxStore = boxes;
    auto viewer = std::make_shared<LitecoinWallet>(std::move(p));
    viewer->useScheduler(walletClock);
    runTask(viewer->init());
    runTask(viewer->connectToNode(
        std::make_shared<Node>(test::loopbackNode(server.port(), WalletType::litecoin))));
    ASSERT_TRUE(viewer->mwebEnabled());
    const btc::Transaction funding = fund(receive(0), 200'000, 1);

    for (const char* step : {"created", "first recipient", "second recipient"}) {
        PsbtResponse r;
        r.set_psbt_b64(QByteArray(step).toBase64().toStdString());
        daemon.push(step == std::string("created") ? MwebMethod::PsbtCreate : MwebMethod::PsbtAddRecipient,
                    MwebAnswer::of(r));
    }
    auto credentials = payTo(strangerMwebAddress(), 50'000);
    const auto pending =
        std::dynamic_pointer_cast<PendingBitcoinTransaction>(runTask(viewer->createTransaction(credentials)));
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->isViewOnly());
    EXPECT_EQ(text(pending->unsignedPsbt), "second recipient");
    for (const auto& asked : daemon.requestsOf<CreateRequest>(MwebMethod::Create))
        EXPECT_TRUE(asked.dry_run());
    const auto created = daemon.requestsOf<PsbtCreateRequest>(MwebMethod::PsbtCreate);
    ASSERT_EQ(created.size(), 1u);
    const auto regular =
        btc::Transaction::parse(qvcommon::view(created[0].raw_tx()), btc::TxEncoding::litecoin);
    ASSERT_EQ(regular.inputs.size(), 1u);
    const auto fundingId = funding.txid();
    EXPECT_EQ(regular.inputs[0].prevTxid, Bytes(fundingId.begin(), fundingId.end()));
    EXPECT_TRUE(regular.outputs.empty());
    const auto recipients = daemon.requestsOf<PsbtAddRecipientRequest>(MwebMethod::PsbtAddRecipient);
    ASSERT_EQ(recipients.size(), 2u);
    const bool mwebFirst = QString::fromStdString(recipients[0].recipient().address()).startsWith("ltcmweb1");
    const auto& toMweb = recipients[mwebFirst ? 0 : 1].recipient();
    EXPECT_EQ(toMweb.address(), strangerMwebAddress().toStdString());
    EXPECT_EQ(toMweb.value(), 50'000);
    EXPECT_TRUE(
        QString::fromStdString(recipients[mwebFirst ? 1 : 0].recipient().address()).startsWith("ltc1"));
    EXPECT_TRUE(daemon.requests(MwebMethod::Broadcast).empty());
    runTask(viewer->close(false));
}

TEST_F(LitecoinMwebSend, ASignedPsbtIsBroadcastThroughTheDaemonAndRecordedByItsKind) {
    receiveMweb(outputId('c'), 90'000, 3);
    const QString spentFrom = wallet->litecoinAddresses().mwebAddrs().at(3);
    const Bytes psbt{0x70, 0x73, 0x62, 0x74, 0xff, 0x01, 0x02, 0x03};
    std::vector<QString> parts;
    for (const auto& part : btc::psbtUrParts(psbt))
        parts.push_back(QString::fromStdString(part));

    // Nothing scanned, and scans that hold no PSBT.
    try {
        runTask(wallet->commitPsbtUR({}));
        ADD_FAILURE() << "committed nothing";
    } catch (const btc::ScanValueException& e) {
        EXPECT_STREQ(e.what(), "No QR code got scanned");
    }
    runTask(wallet->commitPsbtUR({QStringLiteral("0200000001"), QStringLiteral("ur:bytes/abc")}));
    EXPECT_TRUE(daemon.requests(MwebMethod::PsbtGetRecipients).empty());

    const auto script = [&](const char* step) {
        PsbtGetRecipientsResponse recipients;
        auto* r = recipients.add_recipient();
        r->set_address(strangerRegularAddress().toStdString());
        r->set_value(50'000);
        auto* change = recipients.add_recipient();
        change->set_address(wallet->litecoinAddresses().mwebAddrs().front().toStdString());
        change->set_value(39'000);
        recipients.add_input_address(spentFrom.toStdString());
        recipients.set_fee(1'000);
        daemon.push(MwebMethod::PsbtGetRecipients, MwebAnswer::of(recipients));
        btc::Transaction extracted;
        extracted.hasMwebFlag = true;
        extracted.mwebBody = mwebBody();
        CreateResponse answer;
        answer.set_raw_tx(text(extracted.serialize()));
        answer.add_output_id(outputId('d'));
        daemon.push(MwebMethod::PsbtExtract, MwebAnswer::of(answer));
        (void)step;
    };

    // The node refuses it for want of peers: the user is told to try again.
    script("refused");
    daemon.push(MwebMethod::Broadcast,
                MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT, "mweb: commit failed, no peers"));
    try {
        runTask(wallet->commitPsbtUR(QStringList(parts.begin(), parts.end())));
        ADD_FAILURE() << "a refused PSBT was committed";
    } catch (const TransactionSendingException& e) {
        EXPECT_EQ(e.message(), QLatin1String(kCommitFailedText));
    }
    EXPECT_FALSE(stored(outputId('c'))->spent);

    script("accepted");
    acceptBroadcast(outputId('e'));
    runTask(wallet->commitPsbtUR(QStringList(parts.begin(), parts.end())));
    const std::string base64 = QByteArray(reinterpret_cast<const char*>(psbt.data()), qsizetype(psbt.size()))
                                   .toBase64()
                                   .toStdString();
    for (const auto& asked : daemon.requestsOf<PsbtGetRecipientsRequest>(MwebMethod::PsbtGetRecipients))
        EXPECT_EQ(asked.psbt_b64(), base64);
    for (const auto& asked : daemon.requestsOf<PsbtExtractRequest>(MwebMethod::PsbtExtract)) {
        EXPECT_EQ(asked.psbt_b64(), base64);
        EXPECT_FALSE(asked.unsigned_());
    }
    const auto sent = daemon.requestsOf<BroadcastRequest>(MwebMethod::Broadcast);
    ASSERT_EQ(sent.size(), 2u);
    const auto tx = btc::Transaction::parse(qvcommon::view(sent[1].raw_tx()), btc::TxEncoding::litecoin);
    EXPECT_EQ(tx.mwebBody, std::optional<Bytes>(mwebBody()));
    const auto entry = wallet->history().find(QString::fromStdString(outputId('e')));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegOut")), QVariant(true));
    EXPECT_EQ(entry->additionalInfo().value(QStringLiteral("isPegIn")), QVariant(false));
    EXPECT_EQ(entry->fee()->amount().convert_to<qint64>(), 1'000);
    EXPECT_EQ(entry->outputAddresses(),
              std::optional<QStringList>(QStringList{QString::fromStdString(outputId('d'))}));
    EXPECT_TRUE(entry->inputAddresses()->contains(spentFrom));
}

} // namespace
} // namespace qv
