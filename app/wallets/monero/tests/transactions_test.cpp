// Payments refused before the library builds them, the texts of the library's errors, the fee table,
// and the coin records of a wallet without a chain.

#include "monero_engine_fixture.h"

#include "core/app_directory.h"
#include "core/sync_status.h"
#include "core/transaction_priority.h"
#include "core/unspent_coins_store.h"
#include "run_task.h"
#include "wallets/monero/monero_coins.h"
#include "wallets/monero/monero_exceptions.h"
#include "wallets/monero/monero_transaction_history.h"
#include "wallets/monero/monero_wallet.h"

#include "scripted_trezor_monero.h"
#include "wallets/monero/monero_trezor.h"

#include <boxstore/box.h>
#include <qvreactive/scheduler.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::monero;

namespace {

TEST(MoneroTransactionErrors, SourceLocationsAreRemovedAndANodeFailureGetsTheHint) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"/build/src/wallet/wallet2.cpp:1234: not enough money", "not enough money"},
        {"/build/src/wallet/wallet2.cpp:1234:create_transactions_2: not enough money", "not enough money"},
        {"C:\\src\\wallet\\api\\wallet.h:77:   failed here", "failed here"},
        {"error at /a/b.hxx:9:and /c/d.cc:10:f_1:end", "error at and end"},
        // Not a source file ending, or no line number: kept as it is.
        {"see /tmp/notes.txt:12: text", "see /tmp/notes.txt:12: text"},
        {"/src/x.cpp: no number", "/src/x.cpp: no number"},
        {"plain failure", "plain failure"},
        {"", ""},
        {"/src/wallet/node_rpc.cpp:55: RPC error: busy",
         "Invalid node response, please try again or switch node\n\ntrace: RPC error: busy"},
        {"RPC error", "Invalid node response, please try again or switch node\n\ntrace: RPC error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatTransactionError(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(MoneroFees, EachPriorityHasItsFixedEstimateAndOtherFamiliesNone) {
    struct Case {
        const TransactionPriority& priority;
        qint64 fee;
    };
    const Case cases[] = {
        {MoneroTransactionPriority::slow(), 24590000},
        {MoneroTransactionPriority::automatic(), 123050000},
        {MoneroTransactionPriority::medium(), 245029999},
        {MoneroTransactionPriority::fast(), 614530000},
        {MoneroTransactionPriority::fastest(), 26021600000},
        {BitcoinTransactionPriority::fast(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(estimatedFeeFor(c.priority), c.fee) << c.priority.title().toStdString();
}

TEST(MoneroCoinPairing, EqualRecordsPairOnceEachTheOneWithTheKeyImageFirst) {
    auto output = [](const char* hash, qint64 value, const char* keyImage) {
        return std::make_shared<MoneroUnspent>(QStringLiteral("addr"), QString::fromLatin1(hash),
                                               QString::fromLatin1(keyImage), value, false, false, true);
    };
    auto record = [](std::int64_t key, const char* hash, qint64 value, std::optional<QString> keyImage) {
        return std::make_pair(key, std::make_shared<const UnspentCoinsInfo>(
                                       QStringLiteral("w"), QString::fromLatin1(hash), false, true, QString(),
                                       QStringLiteral("addr"), value, 0, false, 0, false, keyImage));
    };
    // Two records of one coin (same transaction, address and value), the second with the key image of
    // the second output; a record of another value; a coin without any record.
    const std::vector<std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>> records = {
        record(1, "aa", 10, std::nullopt), record(2, "aa", 10, QStringLiteral("k2")),
        record(3, "aa", 11, QString()), record(4, "bb", 10, QStringLiteral("k4"))};
    const std::vector<std::shared_ptr<MoneroUnspent>> outputs = {
        output("aa", 10, "k1"), output("aa", 10, "k2"), output("aa", 10, "k3"), output("cc", 10, "k5"),
        output("bb", 10, "other")};
    const auto pairs = pairCoinRecords(outputs, records);
    const std::vector<std::optional<std::int64_t>> expected = {1, 2, std::nullopt, std::nullopt, 4};
    EXPECT_EQ(pairs, expected);
    // The key image decides even when the matching record comes later than a free one.
    const auto reversed = pairCoinRecords({output("aa", 10, "k2"), output("aa", 10, "k1")}, records);
    EXPECT_EQ(reversed, (std::vector<std::optional<std::int64_t>>{2, 1}));
}

TEST(MoneroCoinPairing, ManyCoinsOfRealHashesEachFindTheirOwnRecord) {
    // Thousands of records spread over a table of chains: each output must still find exactly its own coin,
    // also when coins share a transaction or a value, and a record of the same coin at another address or
    // of another value is never taken.
    const auto hashOf = [](int n) { return QString::asprintf("%016x", n * 7919).repeated(4); };
    std::vector<std::pair<std::int64_t, std::shared_ptr<const UnspentCoinsInfo>>> records;
    std::vector<std::shared_ptr<MoneroUnspent>> outputs;
    std::vector<std::optional<std::int64_t>> expected;
    for (int n = 0; n < 3000; ++n) {
        const QString hash = hashOf(n / 3);
        const QString address = QStringLiteral("addr%1").arg(n % 5);
        const qint64 value = 1000 + n % 7;
        if (n % 4 != 0) {
            records.emplace_back(10 * n, std::make_shared<const UnspentCoinsInfo>(
                                             QStringLiteral("w"), hash, false, true, QString(), address,
                                             value, 0, false, 0, false, QStringLiteral("k%1").arg(n)));
            expected.push_back(10 * n);
        } else {
            // Near misses: the same transaction and value at another address, the same coin of another value.
            records.emplace_back(10 * n, std::make_shared<const UnspentCoinsInfo>(
                                             QStringLiteral("w"), hash, false, true, QString(),
                                             address + QStringLiteral("x"), value, 0, false, 0, false,
                                             QStringLiteral("k%1").arg(n)));
            records.emplace_back(10 * n + 1,
                                 std::make_shared<const UnspentCoinsInfo>(
                                     QStringLiteral("w"), hash, false, true, QString(), address, value + 100,
                                     0, false, 0, false, QStringLiteral("k%1").arg(n)));
            expected.push_back(std::nullopt);
        }
        outputs.push_back(std::make_shared<MoneroUnspent>(address, hash, QStringLiteral("k%1").arg(n), value,
                                                          false, false, true));
    }
    EXPECT_EQ(pairCoinRecords(outputs, records), expected);
    const auto positions = pairCoinRecordPositions(outputs, records);
    ASSERT_EQ(positions.size(), outputs.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(positions[i] ? std::optional<std::int64_t>(records[*positions[i]].first) : std::nullopt,
                  expected[i])
            << i;
    EXPECT_EQ(pairCoinRecords(outputs, {}), std::vector<std::optional<std::int64_t>>(outputs.size()));
}

TEST(MoneroTransactionHashes, OnlyTheLibrarysSpellingReadsAsBytes) {
    const QString hash = QStringLiteral("00ff10a9") + QString(56, QLatin1Char('7'));
    const std::optional<TxidBytes> bytes = txidBytes(hash);
    ASSERT_TRUE(bytes);
    EXPECT_EQ((*bytes)[0], 0x00);
    EXPECT_EQ((*bytes)[1], 0xff);
    EXPECT_EQ((*bytes)[2], 0x10);
    EXPECT_EQ((*bytes)[3], 0xa9);
    EXPECT_EQ((*bytes)[31], 0x77);
    struct Case {
        const char* what;
        QString text;
    };
    const Case refused[] = {
        {"upper case", hash.toUpper()},
        {"one digit short", hash.left(63)},
        {"one digit more", hash + QLatin1Char('0')},
        {"not a digit", QStringLiteral("g") + hash.mid(1)},
        {"a digit past the ASCII ones", QString(QChar(0x0660)) + hash.mid(1)},
        {"empty", QString()},
        {"the synthetic row", QStringLiteral("pending")},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(txidBytes(c.text)) << c.what;
}

TEST(MoneroTransactionHashes, ChangeFlagsAreFoundByTheTextTheRecordWasCachedUnder) {
    std::unordered_map<QString, Transaction, TransactionTextHash> records;
    const auto add = [&records](const QString& hash, bool isSpend) {
        Transaction t;
        t.hash = hash;
        t.isSpend = isSpend;
        records.emplace(hash, t);
    };
    std::vector<QString> hashes;
    for (int n = 0; n < 500; ++n) {
        hashes.push_back(QString::asprintf("%064x", n * 104729 + 1));
        add(hashes.back(), n % 3 == 0);
    }
    // Cached under other texts: found by those texts only.
    const QString upper = QString(64, QLatin1Char('A'));
    add(upper, true);
    add(QStringLiteral("aa"), true);
    add(QStringLiteral("bb"), false);

    SpendFlags flags;
    EXPECT_FALSE(flags.of(hashes[0])) << "nothing before the first rebuild";
    flags.rebuild(records);
    for (int n = 0; n < 500; ++n)
        EXPECT_EQ(flags.of(hashes[static_cast<std::size_t>(n)]), std::optional<bool>(n % 3 == 0)) << n;
    EXPECT_EQ(flags.of(upper), std::optional<bool>(true));
    EXPECT_FALSE(flags.of(upper.toLower()));
    EXPECT_EQ(flags.of(QStringLiteral("aa")), std::optional<bool>(true));
    EXPECT_EQ(flags.of(QStringLiteral("bb")), std::optional<bool>(false));
    EXPECT_FALSE(flags.of(QStringLiteral("cc")));
    EXPECT_FALSE(flags.of(QString::asprintf("%064x", 3)));

    // One record put in or changed in place, until the table is full.
    EXPECT_EQ(flags.of(hashes[1]), std::optional<bool>(false));
    EXPECT_TRUE(flags.set(hashes[1], true));
    EXPECT_EQ(flags.of(hashes[1]), std::optional<bool>(true));
    const QString added = QString(64, QLatin1Char('e'));
    EXPECT_TRUE(flags.set(added, false));
    EXPECT_EQ(flags.of(added), std::optional<bool>(false));
    EXPECT_TRUE(flags.set(QStringLiteral("dd"), true));
    EXPECT_EQ(flags.of(QStringLiteral("dd")), std::optional<bool>(true));
    int room = 0;
    for (; room < 5000 && flags.set(QString::asprintf("%064x", 1000000 + room), room % 2 == 0); ++room)
        EXPECT_EQ(flags.of(QString::asprintf("%064x", 1000000 + room)), std::optional<bool>(room % 2 == 0));
    EXPECT_LT(room, 5000) << "a full table still took records";
    EXPECT_FALSE(flags.of(QString::asprintf("%064x", 1000000 + room))) << "a refused record was put in";
    for (int n = 0; n < 500; ++n)
        EXPECT_EQ(flags.of(hashes[static_cast<std::size_t>(n)]), std::optional<bool>(n == 1 || n % 3 == 0))
            << n;
    EXPECT_FALSE(SpendFlags().set(added, true)) << "a table never made has no room";

    // Made again from fewer records, it forgets the rest.
    records.erase(hashes[1]);
    records.erase(QStringLiteral("aa"));
    flags.rebuild(records);
    EXPECT_FALSE(flags.of(hashes[1]));
    EXPECT_FALSE(flags.of(QStringLiteral("aa")));
    EXPECT_EQ(flags.of(hashes[3]), std::optional<bool>(true));
    flags.rebuild({});
    EXPECT_FALSE(flags.of(hashes[3]));
}

class MoneroPaymentChecks : public monero_engine_test::MoneroEngineTest {
protected:
    void SetUp() override {
        MoneroEngineTest::SetUp();
        createWallet(QStringLiteral("checks"));
        m_boxes = std::make_unique<qvbox::BoxStore>((m_dir.path() + QStringLiteral("/boxes")).toStdString());
        m_boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        m_box = m_boxes->openBox(UnspentCoinsInfo::boxName);
        m_wallet = std::make_unique<MoneroWallet>(info(QStringLiteral("checks")), m_box, QStringLiteral("pw"),
                                                  std::make_shared<DerivationInfo>());
        qv::test::runTask(m_wallet->init());
    }
    void TearDown() override {
        m_wallet.reset();
        m_box.reset();
        m_boxes.reset();
        MoneroEngineTest::TearDown();
    }

    static OutputInfo output(qint64 piconero, bool sendAll = false) {
        return OutputInfo{Money::fromInt(BigInt(piconero), CryptoCurrency::deserialize(currency_raw::xmr)),
                          QString::fromLatin1(monero_engine_test::kAddress),
                          std::nullopt,
                          sendAll,
                          false,
                          std::nullopt,
                          {}};
    }
    // The message of the creation failure, or "" when the build got past the checks.
    QString refusal(std::vector<OutputInfo> outputs) {
        auto credentials = std::make_shared<MoneroTransactionCreationCredentials>();
        credentials->outputs = std::move(outputs);
        credentials->priority = &MoneroTransactionPriority::medium();
        try {
            qv::test::runTask(m_wallet->createTransaction(credentials));
        } catch (const MoneroTransactionCreationException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QStringLiteral("other: ") + QString::fromUtf8(e.what());
        }
        return {};
    }

    std::unique_ptr<qvbox::BoxStore> m_boxes;
    std::shared_ptr<qvbox::Box> m_box;
    std::unique_ptr<MoneroWallet> m_wallet;
};

TEST_F(MoneroPaymentChecks, RequestsTheEngineMustRefuseFailWithTheirOwnText) {
    EXPECT_EQ(refusal({output(1000)}), QStringLiteral("The wallet is not synced."));
    m_wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>());
    const QString notEnough = QStringLiteral("You do not have enough XMR to send this amount.");
    struct Case {
        const char* what;
        std::vector<OutputInfo> outputs;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"one output of 0", {output(0)}, QStringLiteral("Amount must be greater than 0.")},
        {"one negative output", {output(-5)}, QStringLiteral("Amount must be greater than 0.")},
        // Every coin deselected (here: none at all) leaves nothing to spend from.
        {"no coin chosen",
         {output(1000)},
         QStringLiteral("No inputs provided, transaction cannot be constructed")},
        {"send-all without coins",
         {output(0, true)},
         QStringLiteral("No inputs provided, transaction cannot be constructed")},
        {"several, one send-all", {output(1000), output(0, true)}, notEnough},
        {"several, one of 0", {output(1000), output(0)}, notEnough},
        {"several above the unlocked balance", {output(1000), output(1)}, notEnough},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.outputs), c.expected) << c.what;
}

TEST_F(MoneroPaymentChecks, AnAmountTextOfZeroIsRefusedAsTheSweepAllAmount) {
    auto refused = [](const char* amount) -> QString {
        try {
            qv::test::runTask(createTransactionSync(0, QString::fromLatin1(monero_engine_test::kAddress),
                                                    QString::fromLatin1(amount), {QStringLiteral("ab")}, 2));
        } catch (const MoneroTransactionCreationException& e) {
            return e.message();
        }
        return {};
    };
    const QString zero =
        QStringLiteral("Refusing to create a transaction with a zero amount: 0 is the sweep-all ");
    EXPECT_EQ(refused("0.000000000000"), zero);
    EXPECT_EQ(refused("0"), zero);
    // A separator in an input would split it inside the library: refused before it.
    EXPECT_THROW(qv::test::runTask(createTransactionSync(0, QStringLiteral("a|b"), QStringLiteral("1"),
                                                         {QStringLiteral("ab")}, 2)),
                 MoneroTransactionCreationException);
}

TEST_F(MoneroPaymentChecks, RecordsWhoseOutputsTheLibraryDoesNotListKeepTheirFrozenFlags) {
    // As after a rescan: the library lists none of the wallet's outputs yet.
    UnspentCoinsStore store(m_box);
    const QString id = m_wallet->walletInfo()->id;
    store.add(UnspentCoinsInfo(id, QStringLiteral("aa"), true, false, QStringLiteral("kept"),
                               QStringLiteral("addr"), 5000, 0, false, 0, false, QStringLiteral("ki")));
    store.add(UnspentCoinsInfo(QStringLiteral("monero_other"), QStringLiteral("bb"), false, true, QString(),
                               QStringLiteral("addr"), 7000, 0, false, 0));
    qv::test::runTask(m_wallet->updateUnspent());
    const auto records = store.entriesOf(id);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].second->isFrozen);
    EXPECT_EQ(records[0].second->note, QStringLiteral("kept"));
    EXPECT_EQ(store.entries().size(), 2u);
    EXPECT_TRUE(m_wallet->unspentCoins().empty());
    // Frozen and not chosen for sending: counted in the frozen total.
    EXPECT_EQ(m_wallet->frozenBalance(), 5000u);
    store.put(records[0].first, UnspentCoinsInfo(id, QStringLiteral("aa"), true, true, QString(),
                                                 QStringLiteral("addr"), 5000, 0, false, 0));
    EXPECT_EQ(m_wallet->frozenBalance(), 0u);
}

// Freezing and thawing a coin write a log line, never the coin's key image: it ties the coin to the
// transaction that later spends it.
TEST_F(MoneroPaymentChecks, FreezingACoinLogsNoKeyImage) {
    const QString keyImage =
        QStringLiteral("5f1c0a9e7d3b2a4c6e8f0b1d3f5a7c9e2b4d6f8a0c1e3f5b7d9a2c4e6f8b0d1e");
    MoneroUnspent coin(QStringLiteral("addr"), QStringLiteral("aa"), keyImage, 5000, false, false, true);
    testing::internal::CaptureStdout();
    coin.setIsFrozen(true);
    coin.setIsFrozen(false);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("set isFrozen"), std::string::npos) << log;
    EXPECT_EQ(log.find(keyImage.toStdString()), std::string::npos) << log;
    EXPECT_EQ(log.find(keyImage.left(16).toStdString()), std::string::npos) << log;
    EXPECT_FALSE(coin.isFrozen());
}

// The library's log goes into the application's log folder, never into the folder the program was
// started from.
TEST_F(MoneroPaymentChecks, TheLibraryLogGoesIntoTheApplicationsLogFolder) {
    const QString started = m_dir.path() + QStringLiteral("/started-here");
    ASSERT_TRUE(QDir().mkpath(started));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(started));
    try {
        qv::test::runTask(
            setupNodeSync(QStringLiteral("127.0.0.1:1"), QString(), QString(), QString(), false));
    } catch (const SetupWalletException&) {
    }
    QDir::setCurrent(previous);
    EXPECT_TRUE(QFile::exists(getAppDir().filePath(QStringLiteral("logs/moneroc.log"))));
    EXPECT_EQ(QDir(started).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A clock that notes each wait and lets it pass at the next turn of the event loop.
class NotingScheduler : public reactive::Scheduler {
public:
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        if (onWait)
            onWait(delays.size());
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(task));
    }
    std::vector<std::chrono::milliseconds> delays;
    std::function<void(std::size_t)> onWait;
};

TEST_F(MoneroPaymentChecks, ATrezorWalletTriesAFailedBuildThreeTimesSavingAndWaitingBetween) {
    using std::chrono::milliseconds;
    std::atomic<int> stores{0};
    setWalletCalls(WalletCalls{[](std::uintptr_t) { return true; },
                               {},
                               [&](std::uintptr_t) {
                                   ++stores;
                                   return true;
                               },
                               {}});
    const QString notSynced = QStringLiteral("The wallet is not synced.");
    const QString noInputs = QStringLiteral("No inputs provided, transaction cannot be constructed");
    struct Case {
        const char* what;
        std::optional<HardwareWalletType> device;
        bool syncedAtFirstWait;
        std::vector<milliseconds> waits;
        QString failure;
    };
    const std::vector<Case> cases = {
        {"a wallet of its own keys builds once", std::nullopt, false, {}, notSynced},
        {"a Trezor wallet tries three times",
         HardwareWalletType::trezor,
         false,
         {milliseconds(0), milliseconds(1000)},
         notSynced},
        // Synced after its first failure, it fails on for want of coins: the last failure is the one
        // reported.
        {"the third failure is passed on",
         HardwareWalletType::trezor,
         true,
         {milliseconds(0), milliseconds(1000)},
         noInputs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotingScheduler clock;
        auto record = info(QStringLiteral("checks"));
        record->hardwareWalletType = c.device;
        MoneroWallet::Options options;
        options.scheduler = &clock;
        MoneroWallet wallet(record, m_box, QStringLiteral("pw"), std::make_shared<DerivationInfo>(), options);
        wallet.setHardwareWalletService(std::make_shared<MoneroTrezorService>(
            std::make_shared<qv::test::ScriptedTrezorMonero>(MoneroWatchCredentials{})));
        clock.onWait = [&](std::size_t count) {
            if (c.syncedAtFirstWait && count == 1)
                wallet.syncStatus.set(std::make_shared<SyncedSyncStatus>());
        };
        stores = 0;
        auto credentials = std::make_shared<MoneroTransactionCreationCredentials>();
        credentials->outputs = {output(1000)};
        credentials->priority = &MoneroTransactionPriority::medium();
        testing::internal::CaptureStdout();
        QString failure;
        try {
            qv::test::runTask(wallet.createTransaction(credentials));
        } catch (const MoneroTransactionCreationException& e) {
            failure = e.message();
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(clock.delays, c.waits);
        // Each failed attempt but the last is logged and followed by a save.
        const std::size_t retries = c.waits.size();
        EXPECT_EQ(stores, static_cast<int>(retries));
        for (std::size_t attempt = 1; attempt <= 3; ++attempt) {
            const std::string line = "createTransaction attempt " + std::to_string(attempt) + " failed: ";
            EXPECT_EQ(log.find(line) != std::string::npos, attempt <= retries) << line << "\n" << log;
        }
        if (retries > 0) {
            EXPECT_NE(log.find("createTransaction attempt 1 failed: The wallet is not synced."),
                      std::string::npos)
                << log;
        }
    }
    setWalletCalls({});
}

} // namespace
