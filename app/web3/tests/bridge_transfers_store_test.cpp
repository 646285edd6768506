#include "web3/bridge_transfers_store.h"

#include "app_core/exception_handler.h"
#include "core/app_database.h"
#include "core/app_directory.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "wait_until.h"

#include <prefs/preferences.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

BridgeTransfer transfer(const QString& id, qint64 createdAt,
                        const QString& status = QStringLiteral("submitted")) {
    BridgeTransfer t;
    t.id = id;
    t.walletId = QStringLiteral("Main");
    t.sourceChainId = 137;
    t.destinationChainId = 1;
    t.tokenSymbol = QStringLiteral("USDT0");
    t.tokenContract = QStringLiteral("0xc2132d05d31c914a87c6611c10748aeb04b58e8f");
    t.amount = QStringLiteral("1,5");
    t.recipientAddress = QStringLiteral("0x00000000000000000000000000000000000000aa");
    t.sourceTxHash = QStringLiteral("0x") + QString(64, QLatin1Char('a'));
    t.status = status;
    t.createdAt = QDateTime::fromMSecsSinceEpoch(createdAt);
    return t;
}

QStringList ids(const std::vector<BridgeTransfer>& list) {
    QStringList out;
    for (const BridgeTransfer& t : list)
        out << t.id;
    return out;
}

class BridgeTransfersStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::nameAppDirectory(dir.path()));
        initDb();
    }
    void TearDown() override {
        if (isAppDatabaseOpen())
            closeAppDatabase();
        test::leaveAppDirectory();
    }
    // A row written as SQL, for the values no BridgeTransfer would write.
    void insertRaw(const QString& values) {
        appDatabase().execute(QStringLiteral("INSERT INTO BridgeTransfer VALUES (") + values +
                              QLatin1Char(')'));
    }

    QTemporaryDir dir;
};

TEST_F(BridgeTransfersStoreTest, AnEmptyTableGivesEmptyLists) {
    BridgeTransfersStore store;
    EXPECT_TRUE(store.bridgeTransfers.empty());
    EXPECT_TRUE(store.activeTransfers.get().empty());
    EXPECT_TRUE(store.pastTransfers.get().empty());
}

TEST_F(BridgeTransfersStoreTest, TransfersAreNewestFirstAndSplitByStatus) {
    BridgeTransfersStore store;
    const struct {
        const char* id;
        qint64 createdAt;
        const char* status;
    } rows[] = {
        {"a", 1000, "completed"}, {"b", 2000, "submitted"}, {"c", 3000, "confirming"},
        {"d", 4000, "initiated"}, {"e", 5000, "failed"},    {"f", 6000, "somethingNew"},
    };
    for (const auto& r : rows)
        store.addTransfer(transfer(QString::fromLatin1(r.id), r.createdAt, QString::fromLatin1(r.status)));

    EXPECT_EQ(ids(store.bridgeTransfers.values()), (QStringList{"f", "e", "d", "c", "b", "a"}));
    EXPECT_EQ(ids(store.activeTransfers.get()), (QStringList{"d", "c", "b"}));
    EXPECT_EQ(ids(store.pastTransfers.get()), (QStringList{"f", "e", "a"}));

    // A status change moves the transfer from one list to the other, and the row keeps everything else.
    BridgeTransfer moved = store.bridgeTransfers.at(2);
    moved.status = QStringLiteral("completed");
    moved.updatedAt = QDateTime::fromMSecsSinceEpoch(4500);
    moved.statusMessage = QStringLiteral("Delivered");
    store.updateTransfer(moved);
    EXPECT_EQ(ids(store.activeTransfers.get()), (QStringList{"c", "b"}));
    EXPECT_EQ(ids(store.pastTransfers.get()), (QStringList{"f", "e", "d", "a"}));
    EXPECT_EQ(store.bridgeTransfers.at(2), moved);
    EXPECT_EQ(store.bridgeTransfers.at(2).amount, QStringLiteral("1,5"));
}

// Rows written by older builds or by hand: lenient numbers, NULL times and texts kept.
TEST_F(BridgeTransfersStoreTest, RowsAreReadLenientlyAndWrittenBackUnchanged) {
    insertRaw(QStringLiteral("'x', 'Main', '137', '', 'USDT0', '0xc', '2', '0xr', '0xh', 'initiated', 1500.9,"
                             " NULL, NULL, '2000000', NULL, NULL"));
    insertRaw(
        QStringLiteral("'y', 'Main', 42161.7, 'junk', 'USDT0', '0xc', '3', '0xr', '0xh', 'completed', '900',"
                       " 950, 960, NULL, 'none', 'Delivered'"));
    BridgeTransfersStore store;
    ASSERT_EQ(store.bridgeTransfers.size(), 2u);
    const BridgeTransfer& x = store.bridgeTransfers.at(0);
    EXPECT_EQ(x.id, QStringLiteral("x"));
    EXPECT_EQ(x.sourceChainId, 137);
    EXPECT_EQ(x.destinationChainId, 0);
    EXPECT_EQ(x.createdAt.toMSecsSinceEpoch(), 1500);
    EXPECT_FALSE(x.updatedAt.has_value());
    EXPECT_FALSE(x.confirmedAt.has_value());
    EXPECT_EQ(x.amountRaw, QStringLiteral("2000000"));
    const BridgeTransfer& y = store.bridgeTransfers.at(1);
    EXPECT_EQ(y.sourceChainId, 42161);
    EXPECT_EQ(y.destinationChainId, 0);
    EXPECT_EQ(y.createdAt.toMSecsSinceEpoch(), 900);
    EXPECT_EQ(y.confirmedAt->toMSecsSinceEpoch(), 960);
    EXPECT_EQ(y.statusMessage, QStringLiteral("Delivered"));

    store.updateTransfer(x);
    const auto stored = appDatabase().rawQuery(QStringLiteral(
        "SELECT updated_at, confirmed_at, amount_raw, source_chain_id FROM BridgeTransfer WHERE id = 'x'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].value(QStringLiteral("updated_at")).isNull());
    EXPECT_TRUE(stored[0].value(QStringLiteral("confirmed_at")).isNull());
    EXPECT_EQ(stored[0].value(QStringLiteral("amount_raw")).toString(), QStringLiteral("2000000"));
    EXPECT_EQ(stored[0].value(QStringLiteral("source_chain_id")).toLongLong(), 137);
}

TEST_F(BridgeTransfersStoreTest, AFailedWriteChangesNothingAndIsLogged) {
    BridgeTransfersStore store;
    store.addTransfer(transfer(QStringLiteral("same"), 1000));
    BridgeTransfer duplicate = transfer(QStringLiteral("same"), 2000, QStringLiteral("failed"));
    duplicate.amount = QStringLiteral("99");

    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(store.addTransfer(duplicate));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("The bridge transfer same could not be stored"), std::string::npos) << log;
    ASSERT_EQ(store.bridgeTransfers.size(), 1u);
    EXPECT_EQ(store.bridgeTransfers.at(0), transfer(QStringLiteral("same"), 1000));

    // Without a database nothing is written and nothing thrown.
    closeAppDatabase();
    EXPECT_NO_THROW(store.addTransfer(transfer(QStringLiteral("later"), 3000)));
    EXPECT_NO_THROW(store.updateTransfer(duplicate));
    EXPECT_TRUE(BridgeTransfer::selectAll().isEmpty());
    initDb();
    EXPECT_EQ(BridgeTransfer::selectAll(), (QList<BridgeTransfer>{transfer(QStringLiteral("same"), 1000)}));
}

// A row that is not what the table promises fails the whole first load: the error log gets it and the
// list stays empty.
TEST_F(BridgeTransfersStoreTest, ADamagedRowFailsTheFirstLoadIntoTheErrorLog) {
    insertRaw(
        QStringLiteral("'ok', 'Main', 1, 137, 'USDT0', '0xc', '1', '0xr', '0xh', 'submitted', 1, NULL, NULL,"
                       " NULL, NULL, NULL"));
    insertRaw(QStringLiteral(
        "'bad', 'Main', 1, 137, 'USDT0', '0xc', X'37', '0xr', '0xh', 'submitted', 2, NULL, NULL,"
        " NULL, NULL, NULL"));
    QTemporaryDir errors;
    ASSERT_TRUE(errors.isValid());
    const QString errorFile = errors.filePath(QStringLiteral("error.txt"));
    std::shared_ptr<qvprefs::Preferences> prefs(qvprefs::Preferences::inMemory());
    ExceptionHandlerEnvironment handler;
    handler.preferences = prefs.get();
    handler.errorFilePath = errorFile;
    ExceptionHandler::install(std::move(handler));

    BridgeTransfersStore store;
    EXPECT_TRUE(store.bridgeTransfers.empty());
    QFile f(errorFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("column amount is not text"))) << logged.toStdString();
    // The report's pop-up step waits one pass of the event loop: let it end with the test.
    EXPECT_TRUE(test::passTimersOf(0));
    ExceptionHandler::install(ExceptionHandlerEnvironment{});
}

} // namespace
} // namespace qv
