#pragma once
// The schema of `qova.db`: the creation of a new file at the current version and the numbered
// upgrade steps. Step N brings a file from version N to N+1; the caller runs each in a transaction.

#include "app_database.h"

namespace qv::db_schema {

// Every table and index of the current version, in their fixed order.
void createSchema(AppDatabase& db);
// One numbered step, 1 to 14. Throws std::out_of_range for any other number.
void runUpgradeStep(AppDatabase& db, int step);

// Adds one column unless the table already has a column of exactly that name.
void addColumnIfNotExists(AppDatabase& db, const QString& column, const QString& definition,
                          const QString& table);
// Bitcoin wallets got one card per account: the card stored for account 0 moves to -2, and the
// wallet's card (-1) becomes the card of account 0, first in order.
void migrateBitcoinCardStylesForAccounts(AppDatabase& db);

void createBridgeTransferTable(AppDatabase& db);
void createNodeTable(AppDatabase& db);
void createTradeTable(AppDatabase& db);
void createChartsTables(AppDatabase& db);
void createErc20TokenTable(AppDatabase& db);
void createSplTokenTable(AppDatabase& db);
void createTronTokenTable(AppDatabase& db);
void createImportedNFTTable(AppDatabase& db);
void createWalletInfoAccountTable(AppDatabase& db);

} // namespace qv::db_schema
