#include "core/app_database.h"
#include "core/app_database_schema.h"
#include "db_test_support.h"

#include <QFile>

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

using test::DatabaseTest;

// Each column as PRAGMA table_info shows it: name|type|notnull|default|pk.
const std::map<QString, QStringList>& expectedTables() {
    static const std::map<QString, QStringList> tables = {
        {"WalletInfo",
         {"walletInfoId|INTEGER|1||1",
          "id|TEXT|1||0",
          "name|TEXT|1||0",
          "type|INTEGER|1||0",
          "isRecovery|INTEGER|1|0|0",
          "walletInfoDerivationInfoId|INTEGER|1||0",
          "restoreHeight|INTEGER|1|0|0",
          "timestamp|INTEGER|1|0|0",
          "dirPath|TEXT|1||0",
          "path|TEXT|1||0",
          "address|TEXT|1||0",
          "yatEid|TEXT|0||0",
          "yatLastUsedAddressRaw|TEXT|0||0",
          "showIntroQovaPayCard|INTEGER|0|1|0",
          "addressPageType|TEXT|0||0",
          "network|TEXT|0||0",
          "hardwareWalletType|INTEGER|0||0",
          "parentAddress|TEXT|0||0",
          "hashedWalletIdentifier|TEXT|0||0",
          "isNonSeedWallet|INTEGER|1|0|0",
          "sortOrder|INTEGER|1|0|0",
          "currentAccountIndex|INTEGER|1|0|0",
          "receiveInfoboxDismissed|BOOLEAN|0|FALSE|0",
          "showCombinedBalance|BOOLEAN|0|TRUE|0",
          "favoriteTokenAddress|TEXT|0|NULL|0",
          "accountDiscoveryLimit|INTEGER|0|NULL|0",
          "isMultiAccountsEnabled|INTEGER|0|NULL|0",
          "showSeedBackupReminder|BOOLEAN|0|FALSE|0"}},
        {"WalletInfoDerivationInfo",
         {"walletInfoDerivationInfoId|INTEGER|1||1", "address|TEXT|1||0", "balance|TEXT|1||0",
          "transactionsCount|INTEGER|1|0|0", "derivationType|INTEGER|1||0", "derivationPath|TEXT|0||0",
          "scriptType|TEXT|0||0", "description|TEXT|0||0"}},
        {"WalletInfoAddress",
         {"walletInfoAddressId|INTEGER|0||1", "walletInfoId|INTEGER|0||0", "type|INTEGER|1||0",
          "address|TEXT|1||0"}},
        {"WalletInfoAddressInfo",
         {"walletInfoAddressInfoId|INTEGER|1||1", "walletInfoId|INTEGER|1||0", "mapKey|INTEGER|1||0",
          "mapValueAccountIndex|INTEGER|1||0", "mapValueAddress|TEXT|1||0", "mapValueLabel|TEXT|1||0"}},
        {"WalletInfoAddressMap",
         {"walletInfoAddressMapId|INTEGER|1||1", "walletInfoId|INTEGER|1||0", "addressKey|TEXT|1||0",
          "addressValue|TEXT|1||0"}},
        {"WalletInfoAccount", {"walletInfoId|INTEGER|1||1", "accountIndex|INTEGER|1||2", "label|TEXT|1||0"}},
        {"BalanceCardStyleSettings",
         {"walletInfoId|INTEGER|0||1", "accountIndex|INTEGER|0|-1|2", "gradientIndex|INTEGER|0|-1|0",
          "useSpecialDesign|BOOLEAN|0|FALSE|0", "backgroundImagePath|TEXT|0|\"\"|0",
          "iconStyleIndex|INTEGER|0|0|0", "isGradientOnly|BOOLEAN|0|FALSE|0", "cardOrder|INTEGER|0|0|0",
          "hidden|BOOLEAN|0|FALSE|0"}},
        {"Node",
         {"NodeId|INTEGER|0||1", "uri|TEXT|1||0", "path|TEXT|0||0", "login|TEXT|0||0", "label|TEXT|0||0",
          "password|TEXT|0||0", "isPow|INTEGER|1||0", "useSSL|INTEGER|0||0", "typeRaw|INTEGER|1||0",
          "trusted|INTEGER|1||0", "socksProxyAddress|TEXT|0||0",
          "isEnabledForAutoSwitching|BOOLEAN|0|FALSE|0", "isOfficial|BOOLEAN|0|FALSE|0",
          "isBuiltin|BOOLEAN|0|FALSE|0", "isDefault|BOOLEAN|0|FALSE|0"}},
        {"Erc20Token",
         {"Erc20TokenId|INTEGER|1||1", "walletName|TEXT|1||0", "chainId|INTEGER|1||0", "name|TEXT|1|''|0",
          "symbol|TEXT|1|''|0", "contractAddress|TEXT|1||0", "decimal|INTEGER|1|0|0", "enabled|INTEGER|1|1|0",
          "iconPath|TEXT|0||0", "tag|TEXT|0||0", "isPotentialScam|INTEGER|1|0|0"}},
        {"SPLToken",
         {"SPLTokenId|INTEGER|1||1", "walletName|TEXT|1||0", "name|TEXT|1|''|0", "symbol|TEXT|1|''|0",
          "mintAddress|TEXT|1||0", "decimal|INTEGER|1|0|0", "mint|TEXT|1|''|0", "enabled|INTEGER|1|1|0",
          "iconPath|TEXT|0||0", "tag|TEXT|0||0", "isPotentialScam|INTEGER|1|0|0"}},
        {"TronToken",
         {"TronTokenId|INTEGER|1||1", "walletName|TEXT|1||0", "name|TEXT|1|''|0", "symbol|TEXT|1|''|0",
          "contractAddress|TEXT|1||0", "decimal|INTEGER|1|0|0", "enabled|INTEGER|1|1|0", "iconPath|TEXT|0||0",
          "tag|TEXT|0||0", "isPotentialScam|INTEGER|1|0|0"}},
        {"ImportedNFT",
         {"ImportedNFTId|INTEGER|1||1", "walletName|TEXT|1||0", "chain|TEXT|1||0", "identifier|TEXT|1||0",
          "name|TEXT|0||0", "symbol|TEXT|0||0", "description|TEXT|0||0", "imageUrl|TEXT|0||0",
          "isOwned|INTEGER|0||0"}},
        {"Trade",
         {"tradeId|INTEGER|1||1",
          "id|TEXT|1||0",
          "providerRaw|INTEGER|1|0|0",
          "fromTitle|TEXT|0||0",
          "fromName|TEXT|0||0",
          "fromTag|TEXT|0||0",
          "fromFullName|TEXT|0||0",
          "fromDecimals|INTEGER|0||0",
          "fromRaw|INTEGER|0||0",
          "fromIconPath|TEXT|0||0",
          "fromFlatIconPath|TEXT|0||0",
          "fromChainIconPath|TEXT|0||0",
          "toTitle|TEXT|0||0",
          "toName|TEXT|0||0",
          "toTag|TEXT|0||0",
          "toFullName|TEXT|0||0",
          "toDecimals|INTEGER|0||0",
          "toRaw|INTEGER|0||0",
          "toIconPath|TEXT|0||0",
          "toFlatIconPath|TEXT|0||0",
          "toChainIconPath|TEXT|0||0",
          "stateRaw|TEXT|1|''|0",
          "createdAt|INTEGER|0||0",
          "expiredAt|INTEGER|0||0",
          "amount|TEXT|1|''|0",
          "receiveAmount|TEXT|0||0",
          "inputAddress|TEXT|0||0",
          "extraId|TEXT|0||0",
          "outputTransaction|TEXT|0||0",
          "refundAddress|TEXT|0||0",
          "walletId|TEXT|0||0",
          "payoutAddress|TEXT|0||0",
          "toAddressExtraId|TEXT|0||0",
          "password|TEXT|0||0",
          "providerId|TEXT|0||0",
          "providerName|TEXT|0||0",
          "fromWalletAddress|TEXT|0||0",
          "memo|TEXT|0||0",
          "txId|TEXT|0||0",
          "isRefund|INTEGER|0|0|0",
          "isSendAll|INTEGER|0|0|0",
          "router|TEXT|0||0",
          "needToRegisterInSwapXyz|INTEGER|0|0|0",
          "sourceTokenAddress|TEXT|0||0",
          "sourceTokenDecimals|INTEGER|0||0",
          "routerData|TEXT|0||0",
          "routerValue|TEXT|0||0",
          "routerChainId|INTEGER|0||0",
          "sourceTokenAmountRaw|TEXT|0||0",
          "requiresTokenApproval|INTEGER|0|0|0",
          "chainId|INTEGER|0||0",
          "fee|REAL|0||0"}},
        {"BridgeTransfer",
         {"id|TEXT|1||1", "wallet_id|TEXT|1||0", "source_chain_id|INTEGER|1||0",
          "destination_chain_id|INTEGER|1||0", "token_symbol|TEXT|1||0", "token_contract|TEXT|1||0",
          "amount|TEXT|1||0", "recipient_address|TEXT|1||0", "source_tx_hash|TEXT|1||0", "status|TEXT|1||0",
          "created_at|INTEGER|1||0", "updated_at|INTEGER|0||0", "confirmed_at|INTEGER|0||0",
          "amount_raw|TEXT|0||0", "error_message|TEXT|0||0", "status_message|TEXT|0||0"}},
        {"PriceData",
         {"fromCurrency|TEXT|1||1", "toCurrency|TEXT|1||2", "timestamp|INTEGER|1||3", "price|TEXT|1||0"}},
        {"ChartsAssets", {"asset|TEXT|0||1", "isFavorite|BOOLEAN|0|FALSE|0"}},
    };
    return tables;
}

// Each named index as "table|unique|columns".
const std::map<QString, QString>& expectedIndexes() {
    static const std::map<QString, QString> indexes = {
        {"idx_walletinfo_id_unique", "WalletInfo|1|id"},
        {"idx_walletinfoaccount_walletinfoid", "WalletInfoAccount|0|walletInfoId"},
        {"idx_erc20token_wallet_chain_contract", "Erc20Token|1|walletName,chainId,contractAddress"},
        {"idx_spltoken_wallet_mint", "SPLToken|1|walletName,mintAddress"},
        {"idx_trontoken_wallet_contract", "TronToken|1|walletName,contractAddress"},
        {"idx_importednft_wallet_chain_identifier", "ImportedNFT|1|walletName,chain,identifier"},
        {"idx_trade_id_unique", "Trade|1|id"},
        {"idx_bridgetransfer_wallet_id", "BridgeTransfer|0|wallet_id"},
    };
    return indexes;
}

QStringList tableInfo(AppDatabase& db, const QString& table) {
    QStringList out;
    for (const auto& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        out << QStringList{c.value("name").toString(), c.value("type").toString(),
                           c.value("notnull").toString(), c.value("dflt_value").toString(),
                           c.value("pk").toString()}
                   .join('|');
    }
    return out;
}

QStringList columnNames(AppDatabase& db, const QString& table) {
    QStringList out;
    for (const auto& c : db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        out << c.value("name").toString();
    return out;
}

QStringList userTables(AppDatabase& db) {
    QStringList out;
    for (const auto& r :
         db.rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                     "ORDER BY name"))
        out << r.value("name").toString();
    return out;
}

std::map<QString, QString> namedIndexes(AppDatabase& db) {
    std::map<QString, QString> out;
    for (const QString& table : userTables(db)) {
        for (const auto& idx : db.rawQuery(QStringLiteral("PRAGMA index_list(%1)").arg(table))) {
            const QString name = idx.value("name").toString();
            if (name.startsWith("sqlite_autoindex_"))
                continue;
            QStringList cols;
            for (const auto& c : db.rawQuery(QStringLiteral("PRAGMA index_info(%1)").arg(name)))
                cols << c.value("name").toString();
            out[name] = table + '|' + idx.value("unique").toString() + '|' + cols.join(',');
        }
    }
    return out;
}

// The five wallet tables of a version-1 file, built by the statements of that version.
void createVersionOne(AppDatabase& db) {
    db.execute(R"(CREATE TABLE WalletInfo (
        walletInfoId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, name TEXT NOT NULL,
        "type" INTEGER NOT NULL, isRecovery INTEGER DEFAULT (0) NOT NULL, walletInfoDerivationInfoId INTEGER NOT NULL,
        restoreHeight INTEGER DEFAULT (0) NOT NULL, "timestamp" INTEGER DEFAULT (0) NOT NULL, dirPath TEXT NOT NULL,
        "path" TEXT NOT NULL, address TEXT NOT NULL, yatEid TEXT, yatLastUsedAddressRaw TEXT,
        showIntroQovaPayCard INTEGER DEFAULT (1), addressPageType TEXT, network TEXT, hardwareWalletType INTEGER,
        parentAddress TEXT, hashedWalletIdentifier TEXT, isNonSeedWallet INTEGER DEFAULT (0) NOT NULL,
        sortOrder INTEGER DEFAULT (0) NOT NULL))");
    db.execute(R"(CREATE TABLE WalletInfoDerivationInfo (
        walletInfoDerivationInfoId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, address TEXT NOT NULL,
        balance TEXT NOT NULL, transactionsCount INTEGER DEFAULT (0) NOT NULL, derivationType INTEGER NOT NULL,
        derivationPath TEXT, scriptType TEXT, description TEXT))");
    db.execute(R"(CREATE TABLE WalletInfoAddress (
        walletInfoAddressId INTEGER PRIMARY KEY AUTOINCREMENT, walletInfoId INTEGER, "type" INTEGER NOT NULL,
        address TEXT NOT NULL,
        CONSTRAINT WalletInfoAddress_WalletInfo_FK FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)))");
    db.execute(R"(CREATE TABLE WalletInfoAddressInfo (
        walletInfoAddressInfoId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, walletInfoId INTEGER NOT NULL,
        mapKey INTEGER NOT NULL, mapValueAccountIndex INTEGER NOT NULL, mapValueAddress TEXT NOT NULL,
        mapValueLabel TEXT NOT NULL,
        CONSTRAINT WalletInfoAddressInfo_WalletInfo_FK FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)))");
    db.execute(R"(CREATE TABLE "WalletInfoAddressMap" (
        walletInfoAddressMapId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, walletInfoId INTEGER NOT NULL,
        addressKey TEXT NOT NULL, addressValue TEXT NOT NULL,
        CONSTRAINT WalletInfoAddress_WalletInfo_FK FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)))");
    db.setUserVersion(1);
}

// A file at `version`, made by the version-1 statements and the upgrade steps before it.
void createFixture(const QString& path, int version) {
    AppDatabase db(path);
    createVersionOne(db);
    for (int step = 1; step < version; ++step) {
        db_schema::runUpgradeStep(db, step);
        db.setUserVersion(step + 1);
    }
}

qint64 insertWallet(AppDatabase& db, const QString& id, int type) {
    return db.insert("WalletInfo", {{"id", id},
                                    {"name", id},
                                    {"type", type},
                                    {"walletInfoDerivationInfoId", -1},
                                    {"dirPath", "/d"},
                                    {"path", "/d/w"},
                                    {"address", "addr-" + id}});
}

class AppDatabaseFile : public DatabaseTest {};

TEST_F(AppDatabaseFile, NewFileHasExactlyTheSchemaTablesAndIndexes) {
    EXPECT_EQ(db().userVersion(), 15);
    QStringList expectedNames;
    for (const auto& [name, columns] : expectedTables())
        expectedNames << name;
    expectedNames.sort();
    EXPECT_EQ(userTables(db()), expectedNames);
    EXPECT_EQ(userTables(db()).size(), 16);
    for (const auto& [name, columns] : expectedTables())
        EXPECT_EQ(tableInfo(db(), name), columns) << name.toStdString();
    EXPECT_EQ(namedIndexes(db()), expectedIndexes());
}

TEST_F(AppDatabaseFile, BeforeOpeningEveryRecordOperationFails) {
    closeAppDatabase();
    EXPECT_FALSE(isAppDatabaseOpen());
    EXPECT_THROW(appDatabase(), DatabaseException);
    initDb();
    EXPECT_TRUE(isAppDatabaseOpen());
}

TEST_F(AppDatabaseFile, OpeningAgainReplacesTheHandleAndKeepsTheRows) {
    AppDatabase* first = &db();
    insertWallet(db(), "monero_a", 0);
    initDb();
    EXPECT_NE(&db(), first) << "a new handle";
    EXPECT_EQ(db().query("WalletInfo").size(), 1);
    EXPECT_EQ(db().path(), dbPath());
}

// A backup copies the open database as of one moment, over a stale file, and the connection stays usable.
TEST_F(AppDatabaseFile, SnapshotHoldsCommittedRowsOwnerOnlyWhileTheConnectionStaysOpen) {
    insertWallet(db(), "monero_a", 0);
    const QString copy = m_dir.filePath(QStringLiteral("copy.db"));
    QFile stale(copy);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("not a database");
    stale.close();
    db().snapshotTo(copy);
    insertWallet(db(), "monero_b", 0);
    EXPECT_EQ(QFile::permissions(copy) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    {
        AppDatabase copied(copy);
        EXPECT_EQ(copied.query("WalletInfo").size(), 1);
        EXPECT_EQ(copied.userVersion(), 15);
    }
    EXPECT_EQ(db().query("WalletInfo").size(), 2);
    EXPECT_THROW(db().snapshotTo(QStringLiteral("relative.db")), DatabaseException);
}

// The database holds wallet names, addresses and node credentials: owner-only like every other file
// of the application directory, its journal included, and an older world-readable file is tightened.
TEST_F(AppDatabaseFile, FileAndJournalAreOwnerOnly) {
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto modeOf = [](const QString& path) {
        return QFile::permissions(path) &
               ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    EXPECT_EQ(modeOf(dbPath()), ownerOnly);
    const QString journal = dbPath() + QStringLiteral("-journal");
    db().transaction([&] {
        insertWallet(db(), "monero_a", 0);
        ASSERT_TRUE(QFile::exists(journal));
        EXPECT_EQ(modeOf(journal), ownerOnly);
    });

    closeAppDatabase();
    const auto worldReadable = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(dbPath(), worldReadable));
    QFile leftJournal(dbPath() + QStringLiteral("-wal"));
    ASSERT_TRUE(leftJournal.open(QIODevice::WriteOnly));
    leftJournal.close();
    ASSERT_TRUE(QFile::setPermissions(leftJournal.fileName(), worldReadable));
    initDb();
    EXPECT_EQ(modeOf(dbPath()), ownerOnly);
    EXPECT_EQ(modeOf(leftJournal.fileName()), ownerOnly);
    EXPECT_EQ(db().query("WalletInfo").size(), 1);
}

TEST_F(AppDatabaseFile, ForeignKeysAreDeclaredButNotEnforced) {
    // A child row of a wallet that does not exist is accepted, and deleting its wallet cascades nowhere.
    db().insert("WalletInfoAddress", {{"walletInfoId", 999}, {"type", 0}, {"address", "a"}});
    const qint64 id = insertWallet(db(), "bitcoin_a", 2);
    db().insert("WalletInfoAddress", {{"walletInfoId", id}, {"type", 0}, {"address", "b"}});
    EXPECT_EQ(db().deleteRows("WalletInfo", "walletInfoId = ?", {id}), 1);
    EXPECT_EQ(db().query("WalletInfoAddress").size(), 2);
}

TEST_F(AppDatabaseFile, ValuesAreBoundNeverSpliced) {
    const QString hostile = "x'); DROP TABLE WalletInfo; --";
    insertWallet(db(), hostile, 0);
    const auto rows = db().query("WalletInfo", {"id"}, "id = ?", {hostile});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value("id").toString(), hostile);
    EXPECT_THROW(db().query("WalletInfo; DROP TABLE Node"), DatabaseException);
    EXPECT_TRUE(userTables(db()).contains("Node"));
}

TEST_F(AppDatabaseFile, TransactionRollsBackEverythingOnFailureAndNestsAsSavepoint) {
    EXPECT_THROW(db().transaction([&] {
        insertWallet(db(), "monero_a", 0);
        db().transaction([&] { insertWallet(db(), "monero_b", 0); });
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_TRUE(db().query("WalletInfo").isEmpty());
    EXPECT_FALSE(db().inTransaction());

    // A failing inner part undoes only itself.
    db().transaction([&] {
        insertWallet(db(), "monero_c", 0);
        EXPECT_THROW(db().transaction([&] {
            insertWallet(db(), "monero_d", 0);
            insertWallet(db(), "monero_d", 0); // unique id
        }),
                     DatabaseException);
    });
    EXPECT_EQ(column("SELECT id FROM WalletInfo", "id"), QStringList{"monero_c"});
}

class AppDatabaseUpgrade : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        closeAppDatabase();
        QFile::remove(dbPath());
    }
};

TEST_F(AppDatabaseUpgrade, EveryOlderVersionEndsAtFifteenWithItsDataKept) {
    for (int version = 1; version <= 14; ++version) {
        SCOPED_TRACE(version);
        QFile::remove(dbPath());
        {
            AppDatabase fixture(dbPath());
            createVersionOne(fixture);
            for (int step = 1; step < version; ++step) {
                db_schema::runUpgradeStep(fixture, step);
                fixture.setUserVersion(step + 1);
            }
            insertWallet(fixture, "monero_kept", 0);
            fixture.insert("WalletInfoAddress", {{"walletInfoId", 1}, {"type", 2}, {"address", "manual-1"}});
            if (version >= 8) // the Node table exists from version 8 on
                fixture.insert("Node", {{"uri", "node:18081"}, {"isPow", 0}, {"typeRaw", 0}, {"trusted", 1}});
        }
        initDb();
        EXPECT_EQ(db().userVersion(), 15);
        // Same tables, indexes and columns as a new file; only the order of added columns differs.
        for (const auto& [name, columns] : expectedTables()) {
            QStringList got = tableInfo(db(), name);
            QStringList want = columns;
            got.sort();
            want.sort();
            EXPECT_EQ(got, want) << name.toStdString();
        }
        EXPECT_EQ(namedIndexes(db()), expectedIndexes());
        EXPECT_EQ(column("SELECT address FROM WalletInfo WHERE id = 'monero_kept'", "address"),
                  QStringList{"addr-monero_kept"});
        EXPECT_EQ(column("SELECT address FROM WalletInfoAddress", "address"), QStringList{"manual-1"});
        if (version >= 8) {
            EXPECT_EQ(column("SELECT uri FROM Node", "uri"), QStringList{"node:18081"});
        }
        closeAppDatabase();
    }
}

TEST_F(AppDatabaseUpgrade, VersionOneGetsTheLaterColumnsAppendedInStepOrder) {
    createFixture(dbPath(), 1);
    initDb();
    const QStringList walletInfo = columnNames(db(), "WalletInfo");
    EXPECT_EQ(walletInfo.mid(walletInfo.indexOf("sortOrder")),
              (QStringList{"sortOrder", "receiveInfoboxDismissed", "showCombinedBalance",
                           "favoriteTokenAddress", "showSeedBackupReminder", "accountDiscoveryLimit",
                           "isMultiAccountsEnabled", "currentAccountIndex"}));
    EXPECT_EQ(
        columnNames(db(), "BalanceCardStyleSettings"),
        (QStringList{"walletInfoId", "accountIndex", "gradientIndex", "useSpecialDesign",
                     "backgroundImagePath", "cardOrder", "iconStyleIndex", "isGradientOnly", "hidden"}));
}

TEST_F(AppDatabaseUpgrade, StepOneKeepsTheOldestRowOfEachWalletId) {
    {
        AppDatabase fixture(dbPath());
        createVersionOne(fixture);
        insertWallet(fixture, "bitcoin_dup", 2);
        insertWallet(fixture, "bitcoin_dup", 2);
        insertWallet(fixture, "bitcoin_other", 2);
    }
    initDb();
    EXPECT_EQ(column("SELECT walletInfoId FROM WalletInfo ORDER BY walletInfoId", "walletInfoId"),
              (QStringList{"1", "3"}));
    EXPECT_THROW(insertWallet(db(), "bitcoin_other", 2), DatabaseException) << "the id is unique now";
}

TEST_F(AppDatabaseUpgrade, StepThirteenMovesTheBitcoinCardsOnly) {
    {
        AppDatabase fixture(dbPath());
        createVersionOne(fixture);
        for (int step = 1; step < 13; ++step) {
            db_schema::runUpgradeStep(fixture, step);
            fixture.setUserVersion(step + 1);
        }
        const qint64 btc = insertWallet(fixture, "bitcoin_a", 2);
        const qint64 xmr = insertWallet(fixture, "monero_a", 0);
        for (qint64 wallet : {btc, xmr}) {
            fixture.insert(
                "BalanceCardStyleSettings",
                {{"walletInfoId", wallet}, {"accountIndex", -1}, {"gradientIndex", 4}, {"cardOrder", 3}});
            fixture.insert(
                "BalanceCardStyleSettings",
                {{"walletInfoId", wallet}, {"accountIndex", 0}, {"gradientIndex", 7}, {"cardOrder", 5}});
        }
    }
    initDb();
    const auto cards = [&](int wallet) {
        QStringList out;
        for (const auto& r :
             db().rawQuery("SELECT accountIndex, gradientIndex, cardOrder FROM BalanceCardStyleSettings "
                           "WHERE walletInfoId = ? ORDER BY accountIndex",
                           {wallet}))
            out << QStringLiteral("%1:%2:%3")
                       .arg(r.value("accountIndex").toInt())
                       .arg(r.value("gradientIndex").toInt())
                       .arg(r.value("cardOrder").toInt());
        return out;
    };
    EXPECT_EQ(cards(1), (QStringList{"-2:7:5", "0:4:0"})) << "bitcoin";
    EXPECT_EQ(cards(2), (QStringList{"-1:4:3", "0:7:5"})) << "monero unchanged";
}

TEST_F(AppDatabaseUpgrade, VersionFourteenOnlyGetsTheHiddenColumn) {
    createFixture(dbPath(), 14);
    QStringList before;
    {
        AppDatabase fixture(dbPath());
        before = columnNames(fixture, "BalanceCardStyleSettings");
    }
    initDb();
    EXPECT_EQ(columnNames(db(), "BalanceCardStyleSettings"), before + QStringList{"hidden"});
}

TEST_F(AppDatabaseUpgrade, AFailingStepKeepsTheFinishedStepsAndTheNextOpeningResumes) {
    createFixture(dbPath(), 5);
    {
        // A table in the way of step 7's plain CREATE TABLE.
        AppDatabase fixture(dbPath());
        fixture.execute("CREATE TABLE Node (x INTEGER)");
    }
    EXPECT_THROW(initDb(), DatabaseException);
    EXPECT_FALSE(isAppDatabaseOpen());
    {
        AppDatabase inspect(dbPath());
        EXPECT_EQ(inspect.userVersion(), 7) << "steps 5 and 6 are kept";
        EXPECT_TRUE(userTables(inspect).contains("Trade"));
        EXPECT_FALSE(userTables(inspect).contains("Erc20Token")) << "nothing after the failing step";
        inspect.execute("DROP TABLE Node");
    }
    initDb();
    EXPECT_EQ(db().userVersion(), 15);
    EXPECT_EQ(tableInfo(db(), "Node"), expectedTables().at("Node"));
}

TEST_F(AppDatabaseUpgrade, ANewerFileIsLeftAsItIs) {
    {
        AppDatabase fixture(dbPath());
        fixture.execute("CREATE TABLE FromTheFuture (x INTEGER)");
        fixture.setUserVersion(17);
    }
    initDb();
    EXPECT_EQ(db().userVersion(), 17);
    EXPECT_EQ(userTables(db()), QStringList{"FromTheFuture"});
}

TEST_F(AppDatabaseUpgrade, TheDatabaseFollowsTheDirectoryOverride) {
    initDb();
    EXPECT_TRUE(QFile::exists(dbPath()));
    EXPECT_EQ(db().path(), dbPath());
}

} // namespace
} // namespace qv
