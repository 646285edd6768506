// Account rows, key rows, headers and synchronised heights.

#include "db/keys.h"
#include "db/schema.h"
#include "scratch_database.h"

#include <gtest/gtest.h>

using namespace zenvik::test;
namespace db = zenvik::db;
using zcash_trees::Network;

namespace {

using Database = ScratchDatabase;

TEST(AccountRows, PositionsFollowTheLargestAndUnknownAccountsHaveNoRows) {
    Database d;
    const auto first = db::store_account_metadata(d.c, "one", std::nullopt, std::nullopt, 10, true, false);
    auto pos = d.c.prepare(
        "SELECT position, enabled, hw, passphrase, seed IS NULL FROM accounts WHERE id_account = ?");
    pos.bind(1, first);
    ASSERT_TRUE(pos.step());
    EXPECT_EQ(pos.i64(0), 1);
    EXPECT_EQ(pos.i64(1), 1);
    EXPECT_EQ(pos.i64(2), 0);
    EXPECT_EQ(pos.text(3), "");
    EXPECT_EQ(pos.i64(4), 1);
    db::store_account_metadata(d.c, "two", db::Blob{1}, db::Blob(32, 9), 10, true, false);
    d.c.exec("UPDATE accounts SET position = 5 WHERE name = 'two'");
    const auto third = db::store_account_metadata(d.c, "three", std::nullopt, std::nullopt, 10, false, true);
    EXPECT_EQ(d.count("SELECT position FROM accounts WHERE id_account = " + std::to_string(third)), 6);
    EXPECT_EQ(db::get_account_hw(d.c, third), 0);
    EXPECT_EQ(db::get_account_dindex(d.c, third), 0u);
    EXPECT_THROW(db::get_account_hw(d.c, 99), db::NoRows);
    EXPECT_THROW(db::get_account_dindex(d.c, 99), db::NoRows);
}

TEST(AccountRows, KeyRowsStartSynchronisingAtTheirPoolsActivation) {
    Database d;
    const struct {
        Network network;
        std::uint32_t birth;
        std::uint32_t sapling;
        std::uint32_t orchard;
    } cases[] = {
        {Network::main(), 1000000, 1000000, 1687104},
        {Network::main(), 2000000, 2000000, 2000000},
        {Network::main(), 100, 419200, 1687104},
        {Network::test(), 100000, 280000, 1842420},
    };
    std::uint32_t account = 1;
    for (const auto& c : cases) {
        db::init_account_transparent(d.c, account, c.birth);
        db::init_account_sapling(d.c, c.network, account, c.birth);
        db::init_account_orchard(d.c, c.network, account, c.birth);
        const std::string where =
            " FROM sync_heights WHERE account = " + std::to_string(account) + " AND pool = ";
        EXPECT_EQ(d.count("SELECT height" + where + "0"), c.birth) << account;
        EXPECT_EQ(d.count("SELECT height" + where + "1"), c.sapling) << account;
        EXPECT_EQ(d.count("SELECT height" + where + "2"), c.orchard) << account;
        ++account;
    }
    EXPECT_EQ(d.count("SELECT count(*) FROM sapling_accounts WHERE xvk = '' AND xsk IS NULL"), 4);
}

TEST(AccountRows, KeysAreReadBackAsStoredAndAKeylessAccountGivesItsAddress) {
    Database d;
    db::init_account_orchard(d.c, Network::main(), 1, 1);
    db::store_account_orchard_vk(d.c, 1, db::Blob(96, 7));
    auto orchard = db::select_account_orchard(d.c, 1);
    ASSERT_TRUE(orchard.has_value());
    EXPECT_FALSE(orchard->sk.has_value());
    EXPECT_EQ(orchard->fvk, db::Blob(96, 7));
    db::store_account_orchard_sk(d.c, 1, db::Blob(31, 1));
    EXPECT_THROW(db::select_account_orchard(d.c, 1), db::DecodeError) << "a 31-byte spending key";
    EXPECT_FALSE(db::select_account_orchard(d.c, 2).has_value());

    db::init_account_sapling(d.c, Network::main(), 1, 1);
    db::store_account_sapling_vk(d.c, 1, db::Blob(128, 3), "zs1example");
    EXPECT_EQ(db::select_account_sapling(d.c, 1)->address, "zs1example");

    db::init_account_transparent(d.c, 3, 1);
    db::store_account_transparent_addr(d.c, 3, 0, 0, std::nullopt, db::Blob(33, 2), "t1first", false);
    db::store_account_transparent_addr(d.c, 3, 0, 0, db::Blob(32, 1), db::Blob(33, 4), "t1second", false);
    EXPECT_EQ(d.count("SELECT count(*) FROM transparent_address_accounts WHERE account = 3"), 1);
    auto keyless = db::select_account_transparent(d.c, 3, 0);
    EXPECT_EQ(keyless.address, std::optional<std::string>("t1first"));
    EXPECT_FALSE(keyless.xsk || keyless.xvk);
    db::store_account_transparent_vk(d.c, 3, db::Blob(65, 5));
    auto keyed = db::select_account_transparent(d.c, 3, 0);
    EXPECT_FALSE(keyed.address.has_value()) << "with a key the address is not looked up";
    EXPECT_EQ(keyed.xvk, db::Blob(65, 5));
    db::store_account_transparent_sk(d.c, 3, db::Blob(74, 6));
    keyed = db::select_account_transparent(d.c, 3, 0);
    ASSERT_TRUE(keyed.xsk.has_value());
    EXPECT_EQ(keyed.xsk->size(), 78u);
    EXPECT_EQ((db::Blob(keyed.xsk->begin(), keyed.xsk->begin() + 4)), (db::Blob{0x04, 0x88, 0xAD, 0xE4}));
    EXPECT_FALSE(db::select_account_transparent(d.c, 4, 0).address.has_value());
}

TEST(AccountRows, HeadersKeepTheirFirstRowAndDeletingAnAccountTakesAllItsRows) {
    Database d;
    db::store_block_header(d.c, db::Blob(32, 1), 100, 1000);
    db::store_block_header(d.c, db::Blob(32, 2), 100, 2000);
    EXPECT_EQ(d.count("SELECT time FROM headers WHERE height = 100"), 1000);

    const auto kept = db::store_account_metadata(d.c, "kept", std::nullopt, std::nullopt, 1, true, false);
    const auto gone = db::store_account_metadata(d.c, "gone", std::nullopt, std::nullopt, 1, true, false);
    for (const auto account : {kept, gone}) {
        const std::string a = std::to_string(account);
        db::init_account_transparent(d.c, account, 1);
        db::init_account_sapling(d.c, Network::main(), account, 1);
        db::init_account_orchard(d.c, Network::main(), account, 1);
        d.c.exec("INSERT INTO dkg_params VALUES (" + a + ", 1, 2, 2, 's', 1, 'n')");
        d.c.exec("INSERT INTO dkg_packages(account, public, round, from_id, data) VALUES (" + a +
                 ", 0, 1, 1, x'00')");
        d.c.exec("INSERT INTO dkg_addresses VALUES (" + a + ", 1, 'u')");
        d.c.exec("INSERT INTO dkg_state(account) VALUES (" + a + ")");
        d.c.exec("INSERT INTO dkg_peers VALUES (" + a + ", 1, 1, x'00')");
        d.c.exec("INSERT INTO frost_signatures(account, sighash, idx, nonce) VALUES (" + a +
                 ", x'00', 0, x'00')");
        d.c.exec("INSERT INTO frost_commitments(account, sighash, idx, from_id, commitment) VALUES (" + a +
                 ", x'00', 0, 1, x'00')");
        d.c.exec("INSERT INTO transactions(txid, height, account) VALUES (x'" +
                 std::string(a.size() == 1 ? "0" : "") + a + "', 1, " + a + ")");
        d.c.exec("INSERT INTO outputs(account, height, tx, pool, vout, value, address) VALUES (" + a +
                 ", 1, " + a + ", 2, 0, 5, 'u')");
        d.c.exec("INSERT INTO memos(account, height, tx, pool, vout, memo_bytes) VALUES (" + a + ", 1, " + a +
                 ", 2, 0, x'00')");
        d.c.exec("INSERT INTO notes(height, account, pool, nullifier, tx, value) VALUES (1, " + a +
                 ", 2, x'01', 1, 5)");
        d.c.exec("INSERT INTO witnesses(account, note, height, witness) VALUES (" + a + ", " + a +
                 ", 1, x'00')");
        d.c.exec("INSERT INTO spends VALUES (" + a + ", 1, " + a + ", 2, 1, -5)");
        d.c.exec("INSERT INTO user_memos VALUES (" + a + ", x'" + std::string(a.size() == 1 ? "0" : "") + a +
                 "', 'mine')");
        d.c.exec("INSERT INTO pending_txs(account, txid, height) VALUES (" + a + ", x'01', 1)");
        db::store_account_transparent_addr(d.c, account, 0, 0, std::nullopt, db::Blob(33, 2), "t1", false);
    }
    db::delete_account(d.c, gone);
    db::delete_account(d.c, 999); // unknown: nothing changes
    const std::string g = std::to_string(gone);
    for (const char* t : {"dkg_params", "dkg_packages", "dkg_addresses", "dkg_state", "dkg_peers",
                          "frost_signatures", "frost_commitments", "outputs", "memos", "witnesses", "notes",
                          "spends", "transactions", "sync_heights", "transparent_accounts",
                          "transparent_address_accounts", "sapling_accounts", "orchard_accounts"}) {
        EXPECT_EQ(d.count(std::string("SELECT count(*) FROM ") + t + " WHERE account = " + g), 0) << t;
        EXPECT_GT(
            d.count(std::string("SELECT count(*) FROM ") + t + " WHERE account = " + std::to_string(kept)), 0)
            << t;
    }
    EXPECT_EQ(d.count("SELECT count(*) FROM accounts WHERE id_account = " + g), 0);
    EXPECT_EQ(d.count("SELECT count(*) FROM user_memos WHERE account = " + g), 1);
    EXPECT_EQ(d.count("SELECT count(*) FROM pending_txs WHERE account = " + g), 1);
}

} // namespace
