// History rows, balances, address statistics, ZSA holdings and the CSV export on small fixtures.

#include "db/queries.h"
#include "db/schema.h"
#include "scratch_database.h"

#include <gtest/gtest.h>

using namespace zenvik::test;
namespace db = zenvik::db;

namespace {

using Fixture = ScratchDatabase;

TEST(EngineQueries, AnEmptyAccountHasNoHistoryAndZeroBalances) {
    Fixture f;
    EXPECT_TRUE(db::fetch_txs(f.c, 1).empty());
    EXPECT_EQ(db::calculate_balance(f.c, 1), (std::array<std::uint64_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(db::fetch_shielded_slot_stats(f.c, 1).empty());
    EXPECT_EQ(db::export_data(f.c, 1, 0), "");
    EXPECT_THROW(db::export_data(f.c, 1, 4), zenvik::bridge::EngineError);
}

TEST(EngineQueries, HistoryRowsCarryTheirJoinsOnePerTransaction) {
    Fixture f;
    f.c.exec("INSERT INTO assets(id_asset, asset_desc_hash, ik, asset_base, first_seen_height) VALUES "
             "(1, x'00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff', x'01', x'02', 5)");
    f.c.exec(
        "INSERT INTO assets(id_asset, asset_desc_hash, ik, asset_base, first_seen_height, asset_name) VALUES "
        "(2, x'ff', x'03', x'04', 5, 'Gold')");
    f.c.exec("INSERT INTO transactions(id_tx, txid, height, account, time, tpe, value, fee, category, price, "
             "asset_id) "
             "VALUES (1, x'aa', 100, 1, 1000, 1, 5000, 10, 1, 41.5, NULL), "
             "(2, x'bb', 300, 1, 3000, 2, -7000, 10, NULL, NULL, 1), "
             "(3, x'cc', 200, 1, 2000, NULL, 0, 0, NULL, NULL, 2), "
             "(4, x'dd', 400, 2, 4000, 1, 1, 0, NULL, NULL, NULL)");
    f.c.exec("INSERT INTO user_memos VALUES (1, x'aa', 'rent'), (1, x'cc', '')");
    f.c.exec("INSERT INTO contacts(id_contact, name) VALUES (1, 'Zoe'), (2, 'Adam')");
    f.c.exec(
        "INSERT INTO contact_addresses(contact_id, address, receiver, pool) VALUES "
        "(1, 'u1zoe', 'zoe-orchard', 2), (1, 'u1zoe', 'zoe-sapling', 1), (2, 'u1adam', 'adam-orchard', 2)");
    // Transaction 2 pays both of Zoe's receivers and Adam's; transaction 3 pays Zoe's orchard receiver twice.
    f.c.exec("INSERT INTO outputs(account, height, tx, pool, vout, value, address) VALUES "
             "(1, 300, 2, 2, 0, 1, 'zoe-orchard'), (1, 300, 2, 1, 0, 1, 'zoe-sapling'), "
             "(1, 300, 2, 2, 1, 1, 'adam-orchard'), (1, 200, 3, 2, 0, 1, 'zoe-orchard'), "
             "(1, 200, 3, 2, 1, 1, 'zoe-orchard'), (1, 200, 3, 1, 2, 1, 'zoe-orchard')");

    const auto txs = db::fetch_txs(f.c, 1);
    ASSERT_EQ(txs.size(), 3u) << "one row per transaction";
    EXPECT_EQ(txs[0].id, 2u);
    EXPECT_EQ(txs[1].id, 3u);
    EXPECT_EQ(txs[2].id, 1u);
    EXPECT_EQ(txs[0].contactName, std::optional<std::string>("Adam")) << "the name that sorts first";
    EXPECT_EQ(txs[0].assetDisplay, "0011223344556677");
    EXPECT_EQ(txs[0].assetId, std::optional<std::int32_t>(1));
    EXPECT_EQ(txs[0].zsaValue, 0);
    EXPECT_FALSE(txs[0].memo.has_value());
    EXPECT_EQ(txs[1].contactName, std::optional<std::string>("Zoe"));
    EXPECT_EQ(txs[1].assetDisplay, "Gold");
    EXPECT_EQ(txs[1].memo, std::optional<std::string>(""));
    EXPECT_FALSE(txs[1].isUserMemo) << "an empty memo is no user memo";
    EXPECT_FALSE(txs[1].tpe.has_value());
    EXPECT_EQ(txs[2].assetDisplay, "ZEC");
    EXPECT_EQ(txs[2].category, std::optional<std::string>("Salary"));
    EXPECT_EQ(txs[2].price, std::optional<double>(41.5));
    EXPECT_TRUE(txs[2].isUserMemo);
    EXPECT_FALSE(txs[2].contactName.has_value());

    EXPECT_EQ(db::asset_display(7, std::nullopt, std::nullopt), "ZSA");
    EXPECT_EQ(db::asset_display(7, std::string(""), std::vector<std::uint8_t>{0xAB, 0x01}), "ab01");
}

TEST(EngineQueries, BalancesCountNotesAndSpendsOfTheNativeAssetUpToAHeight) {
    Fixture f;
    f.c.exec(
        "INSERT INTO assets(id_asset, asset_desc_hash, ik, asset_base, first_seen_height, asset_name) VALUES "
        "(1, x'01', x'01', x'01', 1, 'A'), (2, x'02', x'02', x'02', 1, 'B')");
    f.c.exec("INSERT INTO transactions(id_tx, txid, height, account, time) VALUES "
             "(1, x'01', 900, 1, 90), (2, x'02', 1100, 1, 110), (3, x'03', 950, 1, 95)");
    f.c.exec(
        "INSERT INTO transparent_address_accounts(id_taddress, account, scope, dindex, pk, address) VALUES "
        "(1, 1, 0, 0, x'02', 't1a'), (2, 1, 1, 3, x'02', 't1b')");
    f.c.exec("INSERT INTO notes(id_note, height, account, pool, scope, nullifier, tx, value, taddress, "
             "diversifier_index, locked, id_asset) VALUES "
             "(1, 900, 1, 2, 0, x'01', 1, 5000, NULL, 4, 1, NULL), "   // locked: still in the balance
             "(2, 900, 1, 0, NULL, x'02', 1, 300, 1, NULL, 0, NULL), " // spent at 1100
             "(3, 950, 1, 2, 0, x'03', 3, 999, NULL, 4, 0, 1), "       // an asset note
             "(4, 950, 1, 3, 0, x'04', 3, 70, NULL, 0, 0, NULL), "     // the fourth pool
             "(5, 950, 1, 2, 0, x'05', 3, 50, NULL, 0, 1, 2)");        // only locked notes of asset B
    f.c.exec("INSERT INTO spends(id_note, height, account, pool, tx, value) VALUES (2, 1100, 1, 0, 2, -300)");

    EXPECT_EQ(db::calculate_balance(f.c, 1, 1000), (std::array<std::uint64_t, 4>{300, 0, 5000, 70}));
    EXPECT_EQ(db::calculate_balance(f.c, 1, 1100), (std::array<std::uint64_t, 4>{0, 0, 5000, 70}));
    EXPECT_EQ(db::calculate_balance(f.c, 1), db::calculate_balance(f.c, 1, 1100));

    EXPECT_EQ(db::fetch_shielded_slot_stats(f.c, 1),
              (std::vector<db::ShieldedSlotStats>{{2, 0, 4, 5000, 1, 90}}))
        << "asset notes and the fourth pool are not counted";
    EXPECT_EQ(db::fetch_transparent_slot_stats(f.c, 1),
              (std::vector<db::TransparentSlotStats>{{0, 0, 0, 2, 110}, {1, 3, 0, 0, 0}}));

    const auto holdings = db::get_zsa_holdings(f.c, 1);
    ASSERT_EQ(holdings.size(), 1u) << "an asset whose only notes are locked is left out";
    EXPECT_EQ(holdings[0].asset_name, std::optional<std::string>("A"));
    EXPECT_EQ(holdings[0].balance, 999);
    EXPECT_EQ(db::export_data(f.c, 1, 3), "1,01,A,0,1,999\n2,02,B,0,1,50\n")
        << "the export counts locked notes too";
}

TEST(EngineQueries, TheExportWritesEachValueInItsTextForm) {
    Fixture f;
    f.c.exec("INSERT INTO transactions(id_tx, txid, height, account, time, tpe, value, fee, category, price) "
             "VALUES "
             "(1, x'0102ff', 7, 1, 70, 1, -5, 1, 1, 0.25), (2, x'aa', 8, 1, 80, NULL, 3, 0, NULL, 2.0)");
    f.c.exec("INSERT INTO memos(account, height, tx, pool, vout, note, memo_text, memo_bytes) VALUES "
             "(1, 7, 1, 2, 0, 1, 'hi, \"you\"', x'ABCD')");
    EXPECT_EQ(db::export_data(f.c, 1, 0), "1,ff0201,7,1,70,0,1,-5,1,1,0.25,0,,Salary\n"
                                          "2,aa,8,1,80,0,,3,0,,2,0,,\n");
    EXPECT_EQ(db::export_data(f.c, 1, 1), "1,1,7,1,2,0,1,,\"hi, \"\"you\"\"\",abcd\n");

    auto tiny = f.c.prepare("SELECT 0.0000001, -3, 'plain', x'00ff'");
    ASSERT_TRUE(tiny.step());
    EXPECT_EQ(db::get_sqlite_column_value(tiny, 0), "0.0000001");
    EXPECT_EQ(db::get_sqlite_column_value(tiny, 1), "-3");
    EXPECT_EQ(db::get_sqlite_column_value(tiny, 2), "plain");
    EXPECT_EQ(db::get_sqlite_column_value(tiny, 3), "00ff");
}

} // namespace
