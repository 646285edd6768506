// The rows of a Zcash wallet's history from engine entries, disposable-address entries and unconfirmed
// transactions built by hand: direction, amounts, recipients, shield splits, priorities, the pruning of
// what the engine's history lists, the list of shielding ids and its file, and refresh coalescing.

#include "qstring_printer.h"
#include "run_task.h"
#include "wallets/zcash/tests/zcash_history_support.h"

#include "core_services/block_heights.h"
#include "wallets/zcash/zcash_autoshield_list.h"
#include "wallets/zcash/zcash_wallet_history.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <coroutine>

// Entries name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace qv;
using namespace qv::zcashwallet;
using namespace qv::zcashwallet::test;
using qv::test::runTask;

namespace {

constexpr std::uint32_t kAccount = 3;
const std::string kExternalT1 = "tmExternalOne";
const std::string kExternalT2 = "tmExternalTwo";
const std::string kExternalZ = "zregtestsaplingExternal";
const std::string kExternalU = "uregtestExternal";
const std::string kOwnT = "tmOwn";

class HistoryRows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ZcashAutoshieldList::setDirectory(dir.path());
        ZcashAutoshieldList::clearInMemory();
    }
    void TearDown() override {
        ZcashAutoshieldList::clearInMemory();
        ZcashAutoshieldList::setDirectory({});
    }

    ZcashWalletHistory::Wallet wallet() {
        ZcashWalletHistory::Wallet w;
        w.accountId = kAccount;
        w.currency = zec();
        w.runWithCoin = [this](auto) -> QCoro::Task<ZcashEngineHistory> {
            ++engineReads;
            co_return ZcashEngineHistory(engine); // a copy: the fixture keeps its entries
        };
        w.rotationTxsForMainAccount = [this](std::uint32_t id) {
            EXPECT_EQ(id, kAccount);
            return rotation;
        };
        return w;
    }

    ZcashHistoryRows rows() { return view.buildRows(engine, rotation); }
    std::shared_ptr<ZcashTransactionInfo> only(const ZcashHistoryRows& r) {
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? nullptr : r.begin()->second;
    }
    void addMempool(qv::zenvik::MempoolTx tx) {
        runTask(mempool.ensureRunning(coinAt("http://127.0.0.1:9067")));
        log->streams.back()->push(txMessage(std::move(tx)));
    }

    QTemporaryDir dir;
    ZcashEngineHistory engine{{QString::fromStdString(kOwnT)}, {}, 100};
    std::vector<ZenvikApiTx> rotation;
    int engineReads = 0;
    reactive::ManualScheduler scheduler;
    std::shared_ptr<ScriptedWatchers::Log> log = std::make_shared<ScriptedWatchers::Log>();
    ZcashMempoolService mempool{std::make_unique<ScriptedWatchers>(log), scheduler};
    CountingHistory history;
    ZcashWalletHistory view{wallet(), history, mempool};
};

TEST_F(HistoryRows, ASentRowNamesItsExternalRecipient) {
    engine.entries = {Entry{.n = 1,
                            .tpe = 2,
                            .value = -15000,
                            .fee = 1000,
                            .height = 90,
                            .outputs = {output(2, 14000, kExternalU)}}
                          .build()};
    const auto r = rows();
    ASSERT_TRUE(r.contains("tx_" + hashOf(1)));
    const auto row = only(r);
    EXPECT_EQ(row->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(row->amount().amount(), 15000);
    EXPECT_EQ(row->fee()->amount(), 1000);
    EXPECT_EQ(row->to(), std::optional<QString>(QString::fromStdString(kExternalU)));
    EXPECT_EQ(row->outputAddresses(),
              std::optional<QStringList>(QStringList{QString::fromStdString(kExternalU)}));
    EXPECT_EQ(row->additionalInfo().value("txType").toString(), "sent");
    EXPECT_EQ(row->confirmations(), 11);
    EXPECT_FALSE(row->isPending());
    EXPECT_FALSE(row->isAutoShield());
}

TEST_F(HistoryRows, DirectionAndValueOfEntriesWithoutAKnownType) {
    struct Case {
        std::optional<std::uint8_t> tpe;
        std::int64_t value;
        TransactionDirection direction;
        QString type;
    };
    const Case cases[] = {
        {std::nullopt, 0, TransactionDirection::outgoing, "unknown"},
        {std::nullopt, 1, TransactionDirection::incoming, "unknown"},
        {7, -3, TransactionDirection::outgoing, "unknown"},
        {1, 500, TransactionDirection::incoming, "receive"},
        {4, 500, TransactionDirection::incoming, "unshield"},
        {12, 500, TransactionDirection::incoming, "transparentSelfTransfer"},
    };
    for (const Case& c : cases) {
        const ZenvikApiTx entry = Entry{.tpe = c.tpe, .value = c.value}.build();
        EXPECT_EQ(entry.direction(), c.direction) << c.value;
        engine.entries = {entry};
        EXPECT_EQ(only(rows())->additionalInfo().value("txType").toString(), c.type);
    }
    // Without the engine's value, the account's net movement.
    const ZenvikApiTx computed = Entry{.notes = {note(2, 50000)},
                                       .spends = {spend(0, 10000)},
                                       .outputs = {output(1, 20000, kExternalZ)}}
                                     .build();
    EXPECT_EQ(computed.signedValue(), 20000);
    EXPECT_EQ(computed.direction(), TransactionDirection::incoming);
}

TEST_F(HistoryRows, DateConfirmationsAndPendingFollowHeightAndTip) {
    engine.entries = {Entry{.n = 1}.build()};
    const QDateTime before = QDateTime::currentDateTime();
    auto row = only(rows());
    EXPECT_TRUE(row->isPending());
    EXPECT_EQ(row->confirmations(), 0);
    EXPECT_GE(row->date(), before.addSecs(-1));

    engine.tip = 2'000'009;
    engine.entries = {Entry{.n = 1, .height = 2'000'000}.build()};
    row = only(rows());
    EXPECT_FALSE(row->isPending());
    EXPECT_EQ(row->confirmations(), 10);
    EXPECT_EQ(row->date().toSecsSinceEpoch(),
              ZcashHeight::getTimeByBlockHeight(2'000'000).toSecsSinceEpoch());

    // A tip behind the entry (the height query failed and gave 1) shows no confirmation.
    engine.tip = 1;
    EXPECT_EQ(only(rows())->confirmations(), 0);
    engine.entries = {Entry{.n = 1, .height = 1}.build()};
    EXPECT_EQ(only(rows())->confirmations(), 1);

    engine.entries = {Entry{.n = 1, .height = 5, .time = 1'700'000'000}.build()};
    EXPECT_EQ(only(rows())->date().toSecsSinceEpoch(), 1'700'000'000);
}

TEST_F(HistoryRows, RecipientsPreferSeveralTransparentOnesAndAreListedOnceTrimmed) {
    struct Case {
        std::vector<qv::zenvik::TxOutput> outputs;
        QStringList expected;
    };
    const Case cases[] = {
        {{output(0, 1, kExternalT1), output(0, 1, kExternalT2), output(2, 1, kExternalU)},
         {QString::fromStdString(kExternalT1), QString::fromStdString(kExternalT2)}},
        {{output(0, 1, kExternalT1), output(1, 1, kExternalZ), output(2, 1, kExternalU)},
         {QString::fromStdString(kExternalT1), QString::fromStdString(kExternalZ),
          QString::fromStdString(kExternalU)}},
        {{output(2, 1, kExternalU), output(2, 1, "  " + kExternalU + " "), output(0, 1, kOwnT)},
         {QString::fromStdString(kExternalU)}},
        {{output(0, 1, kOwnT), output(2, 1, "")}, {}},
    };
    for (const Case& c : cases) {
        engine.entries = {Entry{.tpe = 2, .value = -3, .outputs = c.outputs}.build()};
        const auto row = only(rows());
        EXPECT_EQ(ZcashWalletHistory::outgoingRecipientAddresses(engine.entries.front(), engine.owned),
                  c.expected);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(row->to(), std::optional<QString>(QString()));
            EXPECT_FALSE(row->outputAddresses().has_value());
        } else {
            EXPECT_EQ(row->to(), std::optional<QString>(c.expected.front()));
            EXPECT_EQ(row->outputAddresses(), std::optional<QStringList>(c.expected));
        }
    }
}

TEST_F(HistoryRows, ADisposableAddressReceiptCarriesItsMemoAndOutranksThePlainRow) {
    rotation = {Entry{.n = 4, .tpe = 1, .value = 40000, .height = 50, .memo = "thanks"}.build()};
    engine.entries = {Entry{.n = 4, .tpe = 1, .value = 40000, .height = 50}.build()};
    const auto row = only(rows());
    EXPECT_TRUE(row->isRotationReceive());
    EXPECT_EQ(row->memo(), std::optional<QString>("thanks\nReceived to disposable address"));
    EXPECT_EQ(ZcashWalletHistory::txDisplayPriority(*row), 2);

    rotation = {Entry{.n = 4, .tpe = 1, .value = 40000, .height = 50}.build()};
    EXPECT_EQ(only(rows())->memo(), std::optional<QString>("Received to disposable address"));
}

TEST_F(HistoryRows, ASweepListedByBothAccountsKeepsTheSpendingSide) {
    // The rotation account's spend and the main account's receipt of the same transaction.
    rotation = {Entry{.n = 5,
                      .tpe = 2,
                      .value = -30000,
                      .fee = 1000,
                      .height = 60,
                      .spends = {spend(0, 30000)},
                      .outputs = {output(2, 29000, "uregtestMain")}}
                    .build()};
    engine.entries = {
        Entry{.n = 5, .tpe = 1, .value = 29000, .height = 60, .notes = {note(2, 29000)}}.build()};
    auto row = only(rows());
    EXPECT_EQ(row->direction(), TransactionDirection::outgoing);
    EXPECT_TRUE(row->isAutoShield());
    EXPECT_EQ(row->amount().amount(), 30000);
    EXPECT_TRUE(row->memo()->endsWith("This is an auto-shielding transaction. Enjoy default privacy!."));

    // Offered the other way round the outgoing row still wins; two incoming ones keep the first.
    std::map<QString, std::shared_ptr<ZcashTransactionInfo>> offered;
    auto make = [](TransactionDirection d, bool shield, std::int64_t amount) {
        return std::make_shared<ZcashTransactionInfo>(
            Money::fromInt(amount, zec()), 0, QDateTime::currentDateTime(), d, Money::zero(zec()), 0,
            hashOf(5), true, std::nullopt, QString(),
            ZcashTransactionInfo::Flags{std::nullopt, false, shield, false});
    };
    ZcashWalletHistory::offerTx(offered, make(TransactionDirection::incoming, true, 1));
    ZcashWalletHistory::offerTx(offered, make(TransactionDirection::outgoing, true, 2));
    EXPECT_EQ(offered.at(hashOf(5))->amount().amount(), 2);
    ZcashWalletHistory::offerTx(offered, make(TransactionDirection::incoming, true, 3));
    EXPECT_EQ(offered.at(hashOf(5))->amount().amount(), 2);
    // A plain row never replaces a shielding one, a shielding one always replaces a plain one.
    ZcashWalletHistory::offerTx(offered, make(TransactionDirection::outgoing, false, 4));
    EXPECT_EQ(offered.at(hashOf(5))->amount().amount(), 2);
    offered.clear();
    ZcashWalletHistory::offerTx(offered, make(TransactionDirection::outgoing, false, 5));
    ZcashWalletHistory::offerTx(offered, make(TransactionDirection::incoming, true, 6));
    EXPECT_EQ(offered.at(hashOf(5))->amount().amount(), 6);
}

TEST_F(HistoryRows, AKnownShieldingIntoOrchardIsShownAsItsSpendAndItsReceipt) {
    runTask(ZcashAutoshieldList::addShieldedTx(hashOf(6).toUpper()));
    engine.entries = {Entry{.n = 6,
                            .tpe = 2,
                            .value = -1000,
                            .fee = 1000,
                            .height = 70,
                            .notes = {note(2, 29000)},
                            .spends = {spend(0, 30000)}}
                          .build()};
    const auto r = rows();
    EXPECT_EQ(r.size(), 2u);
    EXPECT_FALSE(r.contains("tx_" + hashOf(6)));
    const auto shield = r.at("tx_" + hashOf(6) + "_shield");
    EXPECT_EQ(shield->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(shield->amount().amount(), 30000);
    EXPECT_EQ(shield->memo(),
              std::optional<QString>("This is an auto-shielding transaction. Enjoy default privacy!."));
    const auto receipt = r.at("tx_" + hashOf(6) + "_recv");
    EXPECT_EQ(receipt->direction(), TransactionDirection::incoming);
    EXPECT_EQ(receipt->amount().amount(), 29000);
    EXPECT_EQ(receipt->fee()->amount(), 0);
    // The id is on the list, so the receipt reads as a shielding too.
    EXPECT_TRUE(receipt->isAutoShield());

    // A shielding to oneself splits without the list; one that moved nothing transparent does not.
    ZcashAutoshieldList::clearInMemory();
    engine.entries = {Entry{.n = 7,
                            .tpe = 8,
                            .value = 29000,
                            .height = 70,
                            .notes = {note(2, 29000)},
                            .spends = {spend(1, 30000)}}
                          .build()};
    EXPECT_EQ(rows().size(), 2u);
    engine.entries = {Entry{.n = 7,
                            .tpe = 8,
                            .value = 29000,
                            .height = 70,
                            .notes = {note(2, 29000)},
                            .spends = {spend(2, 30000)}}
                          .build()};
    EXPECT_EQ(rows().size(), 1u);
}

TEST_F(HistoryRows, AnOrchardToIronwoodMoveIsOneOutgoingMigrationRow) {
    engine.entries = {Entry{.n = 8,
                            .tpe = 0,
                            .value = -1000,
                            .fee = 1000,
                            .height = 300,
                            .notes = {note(3, 49000)},
                            .spends = {spend(2, 50000)}}
                          .build()};
    const auto row = only(rows());
    EXPECT_TRUE(row->isIronwoodMigration());
    EXPECT_EQ(row->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(row->amount().amount(), 49000);
    EXPECT_EQ(ZcashWalletHistory::txDisplayPriority(*row), 4);

    struct Case {
        Entry entry;
        bool migration;
    };
    const Case cases[] = {
        // Not a self-transfer.
        {Entry{.tpe = 2, .notes = {note(3, 1)}, .spends = {spend(2, 5)}}, false},
        // Nothing spent from Orchard.
        {Entry{.tpe = 0, .notes = {note(3, 1)}, .spends = {spend(1, 5)}}, false},
        // Orchard back to Orchard with no output leaving the wallet.
        {Entry{.tpe = 0, .notes = {note(2, 4)}, .spends = {spend(2, 5)}, .outputs = {output(2, 4, kOwnT)}},
         true},
        // Orchard to Orchard paying someone: a migration only when more was spent than moved.
        {Entry{.tpe = 0,
               .value = -2,
               .notes = {note(2, 3)},
               .spends = {spend(2, 5)},
               .outputs = {output(2, 2, kExternalU)}},
         true},
        {Entry{.tpe = 0,
               .value = -9,
               .notes = {note(2, 3)},
               .spends = {spend(2, 5)},
               .outputs = {output(2, 9, kExternalU)}},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZcashWalletHistory::isIronwoodMigrationTx(c.entry.build(), engine.owned), c.migration);
}

TEST_F(HistoryRows, UnconfirmedTransactionsShowTheirNetOrTheRememberedAmount) {
    addMempool(mempoolTx("AA01", {{kAccount, -5000}, {9, 5000}}, {}, "for lunch"));
    addMempool(mempoolTx("aa02", {{kAccount, 3000}}));
    addMempool(mempoolTx("aa03", {{kAccount, 0}}));
    addMempool(mempoolTx("aa04", {{9, -100}}));
    view.pendingOutgoingAmounts["0aa05"] = 7000;
    addMempool(mempoolTx("0xAA-05", {{kAccount, 0}}));

    const auto r = rows();
    EXPECT_EQ(r.size(), 3u);
    const auto spent = r.at("tx_aa01");
    EXPECT_EQ(spent->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(spent->amount().amount(), 5000);
    EXPECT_EQ(spent->memo(), std::optional<QString>("for lunch"));
    EXPECT_TRUE(spent->isPending());
    EXPECT_EQ(spent->confirmations(), 0);
    EXPECT_EQ(r.at("tx_aa02")->direction(), TransactionDirection::incoming);
    EXPECT_EQ(r.at("tx_aa02")->amount().amount(), 3000);
    EXPECT_EQ(r.at("tx_0aa05")->direction(), TransactionDirection::outgoing);
    EXPECT_EQ(r.at("tx_0aa05")->amount().amount(), 7000);
    EXPECT_FALSE(r.contains("tx_aa03"));
    EXPECT_FALSE(r.contains("tx_aa04"));
}

TEST_F(HistoryRows, WhatTheEngineListsIsShownOnceAndLeavesTheMempoolAndPendingAmounts) {
    // Unmined in the engine's history and reported by the watcher: one row, from the history.
    addMempool(mempoolTx(hashOf(9).toUpper().toStdString(), {{kAccount, -5000}}));
    addMempool(mempoolTx(hashOf(10).toStdString(), {{kAccount, -6000}}));
    view.pendingOutgoingAmounts[hashOf(9)] = 4000;
    engine.entries = {Entry{.n = 9, .tpe = 2, .value = -4000, .fee = 1000}.build()};
    auto r = rows();
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(r.at("tx_" + hashOf(9))->additionalInfo().value("txType").toString(), "sent");
    EXPECT_FALSE(view.pendingOutgoingAmounts.contains(hashOf(9)));
    ASSERT_EQ(mempool.txs().size(), 1u);
    EXPECT_EQ(mempool.txs().front().first, hashOf(10));

    // Mined: dropped from the collection while the entries are read.
    view.pendingOutgoingAmounts[hashOf(10)] = 6000;
    engine.entries.push_back(Entry{.n = 10, .tpe = 2, .value = -6000, .height = 80}.build());
    r = rows();
    EXPECT_EQ(r.size(), 2u);
    EXPECT_TRUE(mempool.txs().empty());
    EXPECT_TRUE(view.pendingOutgoingAmounts.empty());
}

TEST_F(HistoryRows, TheShieldingListIsNormalisedAndRewrittenWhole) {
    EXPECT_EQ(ZcashAutoshieldList::normalizeTxId("0xAB-cd"), "0abcd");
    EXPECT_EQ(ZcashAutoshieldList::normalizeTxId(" G1z\n"), "1");

    QFile file(ZcashAutoshieldList::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\nABCDEF\n\n  0x12-34 \n");
    file.close();
    runTask(ZcashAutoshieldList::loadShieldTxs());
    EXPECT_EQ(ZcashAutoshieldList::autoshieldTx(), (QStringList{"abcdef", "01234"}));
    EXPECT_TRUE(ZcashAutoshieldList::isAutoshieldTx("AbCdEf"));

    runTask(ZcashAutoshieldList::addShieldedTx("FF-00"));
    runTask(ZcashAutoshieldList::addShieldedTx("ff00"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("abcdef\n01234\nff00"));
    file.close();
    // Only the file remains in the folder: the write went through a temporary file that was renamed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"autoshield_list.v2.txt"});

    // A missing file leaves what is known; a loaded one replaces it.
    ZcashAutoshieldList::setDirectory(dir.filePath("elsewhere"));
    runTask(ZcashAutoshieldList::loadShieldTxs());
    EXPECT_EQ(ZcashAutoshieldList::autoshieldTx().size(), 3);
    // The write fails (no such folder): the caller hears of it, the id stays known.
    EXPECT_ANY_THROW(runTask(ZcashAutoshieldList::addShieldedTx("77")));
    EXPECT_TRUE(ZcashAutoshieldList::isAutoshieldTx("77"));

    ZcashAutoshieldList::setDirectory(dir.path());
    runTask(ZcashAutoshieldList::loadShieldTxs());
    EXPECT_FALSE(ZcashAutoshieldList::isAutoshieldTx("77"));
    EXPECT_TRUE(ZcashAutoshieldList::isAutoshieldTx("ff00"));
}

// Lets a coroutine wait until the test opens it.
struct Gate {
    std::vector<std::coroutine_handle<>> waiting;
    // The task's promise copies what it awaits: the awaiter only points at the gate.
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }
    void open() {
        auto handles = std::exchange(waiting, {});
        for (auto h : handles)
            h.resume();
    }
};

TEST_F(HistoryRows, RefreshesDuringAPassMakeOneMorePassAndApplyTheWholeMap) {
    Gate gate;
    ZcashWalletHistory::Wallet w = wallet();
    w.runWithCoin = [this, &gate](auto) -> QCoro::Task<ZcashEngineHistory> {
        ++engineReads;
        co_await gate.wait();
        co_return ZcashEngineHistory(engine); // a copy: the fixture keeps its entries
    };
    ZcashWalletHistory gated(w, history, mempool);
    history.transactions.set("tx_stale", std::make_shared<ZcashTransactionInfo>(
                                             Money::zero(zec()), 0, QDateTime::currentDateTime(),
                                             TransactionDirection::incoming, Money::zero(zec()), 0, "stale",
                                             true, std::nullopt, QString(), ZcashTransactionInfo::Flags{}));
    engine.entries = {Entry{.n = 1, .tpe = 1, .value = 5}.build()};

    auto first = gated.updateTransactions();
    EXPECT_EQ(engineReads, 1);
    for (int i = 0; i < 3; ++i)
        runTask(gated.updateTransactions());
    EXPECT_EQ(engineReads, 1);
    gate.open();
    EXPECT_EQ(engineReads, 2) << "one more pass for the three calls";
    engine.entries.push_back(Entry{.n = 2, .tpe = 1, .value = 6}.build());
    gate.open();
    runTask(std::move(first));
    EXPECT_EQ(engineReads, 2);
    EXPECT_EQ(history.saves, 2);
    EXPECT_EQ(history.transactions.keys().size(), 2u);
    EXPECT_FALSE(history.transactions.contains("tx_stale"));
    EXPECT_TRUE(history.transactions.contains("tx_" + hashOf(2)));

    // A failing pass leaves the history as it was and the next call runs again.
    w.runWithCoin = [this](auto) -> QCoro::Task<ZcashEngineHistory> {
        ++engineReads;
        throw std::runtime_error("database is locked");
        co_return ZcashEngineHistory(engine); // a copy: the fixture keeps its entries
    };
    ZcashWalletHistory failing(w, history, mempool);
    runTask(failing.updateTransactions());
    runTask(failing.updateTransactions());
    EXPECT_EQ(engineReads, 4);
    EXPECT_EQ(history.transactions.keys().size(), 2u);
}

} // namespace
