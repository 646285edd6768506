// A Litecoin wallet with MWEB on following the scripted daemon library through the process's MWEB
// client, its Electrum side on the scripted Electrum server and its timers on a hand-driven clock: the
// output stream into the box and the history, spends the daemon reports, a daemon that goes away, and
// the broadcast of an own send. The client's state is the process's, so each test runs in a process
// of its own.

#include "core/mweb_utxo.h"
#include "core/unspent_coins_info.h"
#include "wallets/bitcoin/litecoin/litecoin_wallet.h"
#include "wallets/bitcoin/mweb/mweb_binding.h"
#include "wallets/bitcoin/mweb/qv_mweb.h"
#include "wallets/bitcoin/spend/bitcoin_spend_exceptions.h"
#include "wallets/bitcoin/spend/pending_bitcoin_transaction.h"
#include "wallets/bitcoin/tx/address_script.h"

#include "address_book_test_support.h"
#include "electrum/fake_electrum_server.h"
#include "loopback_node.h"
#include "queued_work.h"
#include "run_task.h"
#include "scripted_mweb.h"
#include "test_electrum_wallet.h"
#include "wait_until.h"

#include <boxstore/box.h>
#include <qvcommon/bip39.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvreactive/scheduler.h>

#include <set>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::MwebAnswer;
using test::MwebMethod;
using test::runTask;
using test::ScriptedMweb;
using test::waitUntil;

constexpr int kTip = 2'500'000;

std::string outputId(char digit) {
    return std::string(64, digit);
}

class LitecoinMwebScripted : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        daemon.reset();
        MWebFfi::instance().setLibraryDirectory(QString::fromStdString(ScriptedMweb::libraryDirectory()));
        auto& s = QvMweb::settings();
        s.dataDir = m_dir.filePath(QStringLiteral("support"));
        s.scheduler = &clientClock;
        StatusResponse status;
        status.set_block_header_height(kTip);
        status.set_mweb_header_height(kTip);
        status.set_mweb_utxos_height(kTip);
        status.set_block_time(1700000000);
        daemon.setStanding(MwebMethod::Status, MwebAnswer::of(status));
        // Spent answers the asked ids that the test calls spent.
        daemon.setHandler(MwebMethod::Spent, [this](const test::MwebRequest& r) -> std::optional<MwebAnswer> {
            SpentRequest asked;
            asked.ParseFromString(r.request);
            SpentResponse answer;
            for (const auto& id : asked.output_id())
                if (spent.contains(id))
                    answer.add_output_id(id);
            return MwebAnswer::of(answer);
        });

        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_shared<qvbox::BoxStore>(m_dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        boxes->registerAdapter(std::make_shared<MwebUtxoAdapter>());
        coins = std::make_shared<UnspentCoinsStore>(boxes->openBox("Unspent"));
        server.setTip(kTip, QStringLiteral("00"));

        LitecoinWalletParams p;
        p.engine.seedBytes = qvcommon::bip39::toSeed(test::kTestMnemonic);
        p.engine.mnemonic = QString::fromLatin1(test::kTestMnemonic);
        p.engine.alwaysScan = true;
        p.engine.walletInfo = WalletInfo::external(
            WalletBase::idFor(QStringLiteral("scripted"), WalletType::litecoin), QStringLiteral("scripted"),
            WalletType::litecoin, false, 0, QDateTime::currentDateTime(), QString(), QString(), false);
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
        coins.reset();
        boxes.reset();
        AddressBookTest::TearDown();
    }

    std::optional<MwebUtxo> stored(const std::string& id) const {
        const auto value = wallet->mwebUtxosBox()->get(id);
        if (!value)
            return std::nullopt;
        return *value->as<MwebUtxo>();
    }
    Utxo output(int height, std::uint64_t value, int addressIndex, const std::string& id) const {
        Utxo u;
        u.set_height(height);
        u.set_value(value);
        u.set_address(wallet->litecoinAddresses().mwebAddrs().at(std::size_t(addressIndex)).toStdString());
        u.set_output_id(id);
        u.set_block_time(1700000000 + std::uint32_t(height % 1000));
        return u;
    }

    ScriptedMweb& daemon = ScriptedMweb::instance();
    reactive::ManualScheduler clientClock;
    reactive::ManualScheduler walletClock;
    std::set<std::string> spent;
    test::FakeElectrumServer server;
    std::shared_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<UnspentCoinsStore> coins;
    std::shared_ptr<LitecoinWallet> wallet;
};

TEST_F(LitecoinMwebScripted,
       TheDaemonsOutputsAndSpendsReachTheBoxHistoryAndBalanceAndALostStreamStartsAgain) {
    wallet->walletInfo()->restoreHeight = kTip - 100;
    runTask(wallet->startSync());
    ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));
    const auto asked = daemon.requestsOf<UtxosRequest>(MwebMethod::Utxos);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].from_height(), kTip - 100);
    const auto secret = wallet->scanSecret();
    EXPECT_EQ(asked[0].scan_secret(), std::string(secret.begin(), secret.end()));

    daemon.feedUtxo(output(kTip - 2, 250'000, 1, outputId('a')));
    daemon.feedUtxo(output(kTip - 1, 50'000, 2, outputId('b')));
    ASSERT_TRUE(waitUntil([&] {
        return wallet->history().find(QString::fromStdString(outputId('a'))) &&
               wallet->history().find(QString::fromStdString(outputId('b')));
    }));
    EXPECT_EQ(stored(outputId('a'))->value, 250'000);
    EXPECT_EQ(stored(outputId('b'))->height, kTip - 1);
    const auto balance = runTask(wallet->fetchBalances());
    EXPECT_EQ(balance.secondConfirmed()->amount().convert_to<qint64>(), 300'000);

    // The daemon sees a spent from outside.
    spent.insert(outputId('a'));
    runTask(wallet->checkMwebUtxosSpent());
    EXPECT_FALSE(stored(outputId('a')));
    const auto id = qvcommon::toHex(qvcommon::sha256(qvcommon::fromHex(outputId('a'))));
    const auto entry = wallet->history().find(QString::fromStdString(id));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->amount().amount().convert_to<qint64>(), 250'000);

    // The daemon cuts the stream: the MWEB side fails with its words, stops the daemon and starts again.
    const int stops = daemon.stops();
    daemon.endStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the daemon went away"));
    ASSERT_TRUE(waitUntil([&] { return isSyncStatus<FailedSyncStatus>(wallet->mwebSyncStatus.get()); }));
    EXPECT_TRUE(wallet->mwebSyncStatus.get()->toString().contains(QLatin1String("the daemon went away")));
    ASSERT_TRUE(waitUntil([&] { return daemon.stops() > stops; }));
    const auto restarted = [&] { return daemon.requestsOf<UtxosRequest>(MwebMethod::Utxos).size() == 2u; };
    EXPECT_FALSE(restarted());
    ASSERT_TRUE(waitUntil([&] {
        walletClock.advance(100ms);
        return restarted();
    }));
    EXPECT_GE(walletClock.now(), 5s);
    ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));
}

TEST_F(LitecoinMwebScripted, AnOwnSendIsBroadcastByTheDaemonOrFailsWithItsWords) {
    runTask(wallet->startSync());
    ASSERT_TRUE(waitUntil([&] { return daemon.openStreams() == 1; }));
    daemon.feedUtxo(output(kTip - 3, 90'000, 3, outputId('c')));
    ASSERT_TRUE(waitUntil([&] { return stored(outputId('c')).has_value(); }));

    btc::Transaction tx;
    tx.inputs.push_back({btc::txidFromHex(outputId('c')), 3, {}, 0xFFFFFFFFu, {}});
    tx.outputs.push_back(
        {80'000,
         btc::outputScriptOfAddress(wallet->litecoinAddresses().allAddresses().front()->address.toStdString(),
                                    btc::litecoinMainnet())});
    PendingBitcoinTransaction::Details details;
    details.isMweb = true;
    PendingBitcoinTransaction pending(tx, {false}, WalletType::litecoin, 0, Money(80'000, wallet->currency()),
                                      nullptr, Money(10'000, wallet->currency()), QStringLiteral("1"), false,
                                      false, btc::litecoinMainnet(), details);
    wallet->addTransactionListener(pending, {}, false, true);
    wallet->broadcastThroughMweb(pending);

    daemon.push(MwebMethod::Broadcast,
                MwebAnswer::error(grpc::StatusCode::INVALID_ARGUMENT, "bad-txns-inputs-missingorspent"));
    try {
        runTask(pending.commit());
        ADD_FAILURE() << "a refused send was committed";
    } catch (const BitcoinTransactionCommitFailed& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("bad-txns-inputs-missingorspent")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(stored(outputId('c'))->spent);

    BroadcastResponse accepted;
    accepted.set_txid(std::string(64, 'e'));
    daemon.push(MwebMethod::Broadcast, MwebAnswer::of(accepted));
    runTask(pending.commit());
    EXPECT_EQ(pending.id(), QString(64, QLatin1Char('e')));
    const auto sent = daemon.requestsOf<BroadcastRequest>(MwebMethod::Broadcast);
    ASSERT_EQ(sent.size(), 2u);
    const auto raw = tx.serialize();
    EXPECT_EQ(sent[1].raw_tx(), std::string(raw.begin(), raw.end()));
    EXPECT_TRUE(stored(outputId('c'))->spent);
    ASSERT_TRUE(wallet->history().find(pending.id()));
}

} // namespace
} // namespace qv
