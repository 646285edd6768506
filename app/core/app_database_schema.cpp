#include "app_database_schema.h"

#include "wallet_type.h"

#include <stdexcept>

namespace qv::db_schema {
namespace {

const char* const kWalletInfoTable = R"(CREATE TABLE WalletInfo (
    walletInfoId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL,
    name TEXT NOT NULL,
    "type" INTEGER NOT NULL,
    isRecovery INTEGER DEFAULT (0) NOT NULL,
    walletInfoDerivationInfoId INTEGER NOT NULL,
    restoreHeight INTEGER DEFAULT (0) NOT NULL,
    "timestamp" INTEGER DEFAULT (0) NOT NULL,
    dirPath TEXT NOT NULL,
    "path" TEXT NOT NULL,
    address TEXT NOT NULL,
    yatEid TEXT,
    yatLastUsedAddressRaw TEXT,
    showIntroQovaPayCard INTEGER DEFAULT (1),
    addressPageType TEXT,
    network TEXT,
    hardwareWalletType INTEGER,
    parentAddress TEXT,
    hashedWalletIdentifier TEXT,
    isNonSeedWallet INTEGER DEFAULT (0) NOT NULL,
    sortOrder INTEGER DEFAULT (0) NOT NULL,
    currentAccountIndex INTEGER NOT NULL DEFAULT 0,
    receiveInfoboxDismissed BOOLEAN DEFAULT FALSE,
    showCombinedBalance BOOLEAN DEFAULT TRUE,
    favoriteTokenAddress TEXT DEFAULT NULL,
    accountDiscoveryLimit INTEGER DEFAULT NULL,
    isMultiAccountsEnabled INTEGER DEFAULT NULL,
    showSeedBackupReminder BOOLEAN DEFAULT FALSE
))";

const char* const kWalletInfoDerivationInfoTable = R"(CREATE TABLE WalletInfoDerivationInfo (
    walletInfoDerivationInfoId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    address TEXT NOT NULL,
    balance TEXT NOT NULL,
    transactionsCount INTEGER DEFAULT (0) NOT NULL,
    derivationType INTEGER NOT NULL,
    derivationPath TEXT,
    scriptType TEXT,
    description TEXT
))";

const char* const kWalletInfoAddressTable = R"(CREATE TABLE WalletInfoAddress (
    walletInfoAddressId INTEGER PRIMARY KEY AUTOINCREMENT,
    walletInfoId INTEGER,
    "type" INTEGER NOT NULL,
    address TEXT NOT NULL,
    CONSTRAINT WalletInfoAddress_WalletInfo_FK FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)
))";

const char* const kWalletInfoAddressInfoTable = R"(CREATE TABLE WalletInfoAddressInfo (
    walletInfoAddressInfoId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    walletInfoId INTEGER NOT NULL,
    mapKey INTEGER NOT NULL,
    mapValueAccountIndex INTEGER NOT NULL,
    mapValueAddress TEXT NOT NULL,
    mapValueLabel TEXT NOT NULL,
    CONSTRAINT WalletInfoAddressInfo_WalletInfo_FK FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)
))";

const char* const kWalletInfoAddressMapTable = R"(CREATE TABLE "WalletInfoAddressMap" (
    walletInfoAddressMapId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    walletInfoId INTEGER NOT NULL,
    addressKey TEXT NOT NULL,
    addressValue TEXT NOT NULL,
    CONSTRAINT WalletInfoAddress_WalletInfo_FK FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)
))";

const char* const kWalletInfoIdIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_walletinfo_id_unique ON WalletInfo (id)";

const char* const kBalanceCardStyleSettingsTable = R"(CREATE TABLE BalanceCardStyleSettings (
    walletInfoId INTEGER,
    accountIndex INTEGER DEFAULT -1,
    gradientIndex INTEGER DEFAULT -1,
    useSpecialDesign BOOLEAN DEFAULT FALSE,
    backgroundImagePath TEXT DEFAULT "",
    iconStyleIndex INTEGER DEFAULT 0,
    isGradientOnly BOOLEAN DEFAULT FALSE,
    cardOrder INTEGER DEFAULT 0,
    hidden BOOLEAN DEFAULT FALSE,
    PRIMARY KEY (walletInfoId, accountIndex),
    FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)
))";

// The form the upgrade path first creates; later steps add the remaining columns.
const char* const kBalanceCardStyleSettingsEarlierTable =
    R"(CREATE TABLE IF NOT EXISTS BalanceCardStyleSettings (
    walletInfoId INTEGER,
    accountIndex INTEGER DEFAULT -1,
    gradientIndex INTEGER DEFAULT -1,
    useSpecialDesign BOOLEAN DEFAULT FALSE,
    backgroundImagePath TEXT DEFAULT "",
    PRIMARY KEY (walletInfoId, accountIndex),
    FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)
))";

const char* const kBridgeTransferTable = R"(CREATE TABLE IF NOT EXISTS BridgeTransfer (
    id TEXT NOT NULL PRIMARY KEY,
    wallet_id TEXT NOT NULL,
    source_chain_id INTEGER NOT NULL,
    destination_chain_id INTEGER NOT NULL,
    token_symbol TEXT NOT NULL,
    token_contract TEXT NOT NULL,
    amount TEXT NOT NULL,
    recipient_address TEXT NOT NULL,
    source_tx_hash TEXT NOT NULL,
    status TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER,
    confirmed_at INTEGER,
    amount_raw TEXT,
    error_message TEXT,
    status_message TEXT
))";
const char* const kBridgeTransferIndex =
    "CREATE INDEX IF NOT EXISTS idx_bridgetransfer_wallet_id ON BridgeTransfer(wallet_id)";

const char* const kNodeTable = R"(CREATE TABLE Node (
    NodeId INTEGER PRIMARY KEY,
    uri TEXT NOT NULL,
    path TEXT,
    login TEXT,
    label TEXT,
    password TEXT,
    isPow INTEGER NOT NULL,
    useSSL INTEGER,
    typeRaw INTEGER NOT NULL,
    trusted INTEGER NOT NULL,
    socksProxyAddress TEXT,
    isEnabledForAutoSwitching BOOLEAN DEFAULT FALSE,
    isOfficial BOOLEAN DEFAULT FALSE,
    isBuiltin BOOLEAN DEFAULT FALSE,
    isDefault BOOLEAN DEFAULT FALSE
))";

const char* const kTradeTable = R"(CREATE TABLE IF NOT EXISTS Trade (
    tradeId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL,
    providerRaw INTEGER NOT NULL DEFAULT 0,
    fromTitle TEXT,
    fromName TEXT,
    fromTag TEXT,
    fromFullName TEXT,
    fromDecimals INTEGER,
    fromRaw INTEGER,
    fromIconPath TEXT,
    fromFlatIconPath TEXT,
    fromChainIconPath TEXT,
    toTitle TEXT,
    toName TEXT,
    toTag TEXT,
    toFullName TEXT,
    toDecimals INTEGER,
    toRaw INTEGER,
    toIconPath TEXT,
    toFlatIconPath TEXT,
    toChainIconPath TEXT,
    stateRaw TEXT NOT NULL DEFAULT '',
    createdAt INTEGER,
    expiredAt INTEGER,
    amount TEXT NOT NULL DEFAULT '',
    receiveAmount TEXT,
    inputAddress TEXT,
    extraId TEXT,
    outputTransaction TEXT,
    refundAddress TEXT,
    walletId TEXT,
    payoutAddress TEXT,
    toAddressExtraId TEXT,
    password TEXT,
    providerId TEXT,
    providerName TEXT,
    fromWalletAddress TEXT,
    memo TEXT,
    txId TEXT,
    isRefund INTEGER DEFAULT 0,
    isSendAll INTEGER DEFAULT 0,
    router TEXT,
    needToRegisterInSwapXyz INTEGER DEFAULT 0,
    sourceTokenAddress TEXT,
    sourceTokenDecimals INTEGER,
    routerData TEXT,
    routerValue TEXT,
    routerChainId INTEGER,
    sourceTokenAmountRaw TEXT,
    requiresTokenApproval INTEGER DEFAULT 0,
    chainId INTEGER,
    fee REAL
))";
const char* const kTradeIndex = "CREATE UNIQUE INDEX IF NOT EXISTS idx_trade_id_unique ON Trade (id)";

const char* const kPriceDataTable = R"(CREATE TABLE PriceData (
    fromCurrency TEXT NOT NULL,
    toCurrency TEXT NOT NULL,
    timestamp INTEGER NOT NULL,
    price TEXT NOT NULL,
    PRIMARY KEY (fromCurrency, toCurrency, timestamp)
))";

const char* const kChartsAssetsTable = R"(CREATE TABLE ChartsAssets (
    asset TEXT PRIMARY KEY,
    isFavorite BOOLEAN DEFAULT FALSE
))";

const char* const kErc20TokenTable = R"(CREATE TABLE IF NOT EXISTS Erc20Token (
    Erc20TokenId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    walletName TEXT NOT NULL,
    chainId INTEGER NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    symbol TEXT NOT NULL DEFAULT '',
    contractAddress TEXT NOT NULL,
    decimal INTEGER NOT NULL DEFAULT 0,
    enabled INTEGER NOT NULL DEFAULT 1,
    iconPath TEXT,
    tag TEXT,
    isPotentialScam INTEGER NOT NULL DEFAULT 0
))";
const char* const kErc20TokenIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_erc20token_wallet_chain_contract ON "
    "Erc20Token (walletName, chainId, contractAddress)";

const char* const kSplTokenTable = R"(CREATE TABLE IF NOT EXISTS SPLToken (
    SPLTokenId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    walletName TEXT NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    symbol TEXT NOT NULL DEFAULT '',
    mintAddress TEXT NOT NULL,
    decimal INTEGER NOT NULL DEFAULT 0,
    mint TEXT NOT NULL DEFAULT '',
    enabled INTEGER NOT NULL DEFAULT 1,
    iconPath TEXT,
    tag TEXT,
    isPotentialScam INTEGER NOT NULL DEFAULT 0
))";
const char* const kSplTokenIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_spltoken_wallet_mint ON SPLToken (walletName, mintAddress)";

const char* const kTronTokenTable = R"(CREATE TABLE IF NOT EXISTS TronToken (
    TronTokenId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    walletName TEXT NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    symbol TEXT NOT NULL DEFAULT '',
    contractAddress TEXT NOT NULL,
    decimal INTEGER NOT NULL DEFAULT 0,
    enabled INTEGER NOT NULL DEFAULT 1,
    iconPath TEXT,
    tag TEXT,
    isPotentialScam INTEGER NOT NULL DEFAULT 0
))";
const char* const kTronTokenIndex = "CREATE UNIQUE INDEX IF NOT EXISTS idx_trontoken_wallet_contract ON "
                                    "TronToken (walletName, contractAddress)";

const char* const kImportedNFTTable = R"(CREATE TABLE IF NOT EXISTS ImportedNFT (
    ImportedNFTId INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
    walletName TEXT NOT NULL,
    chain TEXT NOT NULL,
    identifier TEXT NOT NULL,
    name TEXT,
    symbol TEXT,
    description TEXT,
    imageUrl TEXT,
    isOwned INTEGER
))";
const char* const kImportedNFTIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_importednft_wallet_chain_identifier ON "
    "ImportedNFT (walletName, chain, identifier)";

const char* const kWalletInfoAccountTable = R"(CREATE TABLE IF NOT EXISTS WalletInfoAccount (
    walletInfoId INTEGER NOT NULL,
    accountIndex INTEGER NOT NULL,
    label TEXT NOT NULL,
    PRIMARY KEY (walletInfoId, accountIndex),
    CONSTRAINT WalletInfoAccount_WalletInfo_FK FOREIGN KEY (walletInfoId) REFERENCES WalletInfo(walletInfoId)
))";
const char* const kWalletInfoAccountIndex =
    "CREATE INDEX IF NOT EXISTS idx_walletinfoaccount_walletinfoid ON WalletInfoAccount(walletInfoId)";

// Keeps the oldest row of every wallet id, so that the id can become unique.
const char* const kDeleteDuplicateWalletIds =
    "DELETE FROM WalletInfo WHERE walletInfoId NOT IN (SELECT MIN(walletInfoId) FROM WalletInfo GROUP BY id)";

void run(AppDatabase& db, const char* sql) {
    db.execute(QString::fromUtf8(sql));
}

} // namespace

void createBridgeTransferTable(AppDatabase& db) {
    run(db, kBridgeTransferTable);
    run(db, kBridgeTransferIndex);
}

void createNodeTable(AppDatabase& db) {
    run(db, kNodeTable);
}

void createTradeTable(AppDatabase& db) {
    run(db, kTradeTable);
    run(db, kTradeIndex);
}

void createChartsTables(AppDatabase& db) {
    run(db, kPriceDataTable);
    run(db, kChartsAssetsTable);
}

void createErc20TokenTable(AppDatabase& db) {
    run(db, kErc20TokenTable);
    run(db, kErc20TokenIndex);
}

void createSplTokenTable(AppDatabase& db) {
    run(db, kSplTokenTable);
    run(db, kSplTokenIndex);
}

void createTronTokenTable(AppDatabase& db) {
    run(db, kTronTokenTable);
    run(db, kTronTokenIndex);
}

void createImportedNFTTable(AppDatabase& db) {
    run(db, kImportedNFTTable);
    run(db, kImportedNFTIndex);
}

void createWalletInfoAccountTable(AppDatabase& db) {
    run(db, kWalletInfoAccountTable);
    run(db, kWalletInfoAccountIndex);
}

void createSchema(AppDatabase& db) {
    run(db, kWalletInfoTable);
    run(db, kWalletInfoDerivationInfoTable);
    run(db, kWalletInfoAddressTable);
    run(db, kWalletInfoAddressInfoTable);
    run(db, kWalletInfoAddressMapTable);
    run(db, kWalletInfoIdIndex);
    run(db, kBalanceCardStyleSettingsTable);
    createBridgeTransferTable(db);
    createNodeTable(db);
    createTradeTable(db);
    createChartsTables(db);
    createErc20TokenTable(db);
    createSplTokenTable(db);
    createTronTokenTable(db);
    createImportedNFTTable(db);
    createWalletInfoAccountTable(db);
}

void addColumnIfNotExists(AppDatabase& db, const QString& column, const QString& definition,
                          const QString& table) {
    // Table and column names here are fixed texts of the upgrade steps, never outside input.
    const auto columns = db.rawQuery(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (const auto& row : columns) {
        if (row.value(QStringLiteral("name")).toString() == column)
            return;
    }
    db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, definition));
}

void migrateBitcoinCardStylesForAccounts(AppDatabase& db) {
    const QVariantList bitcoin{enumPosition(WalletType::bitcoin)};
    db.rawUpdate(QStringLiteral("UPDATE OR REPLACE BalanceCardStyleSettings SET accountIndex = -2 "
                                "WHERE accountIndex = 0 AND walletInfoId IN "
                                "(SELECT walletInfoId FROM WalletInfo WHERE \"type\" = ?)"),
                 bitcoin);
    db.rawUpdate(
        QStringLiteral("UPDATE OR REPLACE BalanceCardStyleSettings SET accountIndex = 0, cardOrder = 0 "
                       "WHERE accountIndex = -1 AND walletInfoId IN "
                       "(SELECT walletInfoId FROM WalletInfo WHERE \"type\" = ?)"),
        bitcoin);
}

void runUpgradeStep(AppDatabase& db, int step) {
    const QString walletInfo = QStringLiteral("WalletInfo");
    const QString cardStyles = QStringLiteral("BalanceCardStyleSettings");
    switch (step) {
    case 1:
        run(db, kDeleteDuplicateWalletIds);
        run(db, kWalletInfoIdIndex);
        return;
    case 2:
        run(db, kBalanceCardStyleSettingsEarlierTable);
        addColumnIfNotExists(db, QStringLiteral("receiveInfoboxDismissed"),
                             QStringLiteral("BOOLEAN DEFAULT FALSE"), walletInfo);
        addColumnIfNotExists(db, QStringLiteral("cardOrder"), QStringLiteral("INTEGER DEFAULT 0"),
                             cardStyles);
        return;
    case 3:
        addColumnIfNotExists(db, QStringLiteral("showCombinedBalance"),
                             QStringLiteral("BOOLEAN DEFAULT TRUE"), walletInfo);
        addColumnIfNotExists(db, QStringLiteral("favoriteTokenAddress"), QStringLiteral("TEXT DEFAULT NULL"),
                             walletInfo);
        return;
    case 4:
        createBridgeTransferTable(db);
        return;
    case 5:
        createTradeTable(db);
        return;
    case 6:
        addColumnIfNotExists(db, QStringLiteral("toAddressExtraId"), QStringLiteral("TEXT"),
                             QStringLiteral("Trade"));
        return;
    case 7:
        createNodeTable(db);
        return;
    case 8:
        addColumnIfNotExists(db, QStringLiteral("iconStyleIndex"), QStringLiteral("INTEGER DEFAULT 0"),
                             cardStyles);
        addColumnIfNotExists(db, QStringLiteral("isGradientOnly"), QStringLiteral("BOOLEAN DEFAULT FALSE"),
                             cardStyles);
        return;
    case 9:
        createErc20TokenTable(db);
        createSplTokenTable(db);
        createTronTokenTable(db);
        return;
    case 10:
        createImportedNFTTable(db);
        return;
    case 11:
        addColumnIfNotExists(db, QStringLiteral("showSeedBackupReminder"),
                             QStringLiteral("BOOLEAN DEFAULT FALSE"), walletInfo);
        return;
    case 12:
        createChartsTables(db);
        return;
    case 13:
        createWalletInfoAccountTable(db);
        addColumnIfNotExists(db, QStringLiteral("accountDiscoveryLimit"),
                             QStringLiteral("INTEGER DEFAULT NULL"), walletInfo);
        addColumnIfNotExists(db, QStringLiteral("isMultiAccountsEnabled"),
                             QStringLiteral("INTEGER DEFAULT NULL"), walletInfo);
        addColumnIfNotExists(db, QStringLiteral("currentAccountIndex"),
                             QStringLiteral("INTEGER NOT NULL DEFAULT 0"), walletInfo);
        migrateBitcoinCardStylesForAccounts(db);
        return;
    case 14:
        addColumnIfNotExists(db, QStringLiteral("hidden"), QStringLiteral("BOOLEAN DEFAULT FALSE"),
                             cardStyles);
        return;
    default:
        throw std::out_of_range("no upgrade step " + std::to_string(step));
    }
}

} // namespace qv::db_schema
