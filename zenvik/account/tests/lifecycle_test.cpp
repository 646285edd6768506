// The account list with heights and balances, partial updates, reordering, deletion, and the reset that
// drops an account's synchronised data and starts its heights again from its birth.

#include "account/folders.h"
#include "account/lifecycle.h"
#include "account/notes.h"
#include "bridge_harness.h"
#include "bridge_ops.h"
#include "budget/budget.h"
#include "coin/coin.h"
#include "history_fixture.h"
#include "sync/trim.h"

using namespace zenvik;
using namespace zenvik::test;
using zcash_trees::Network;

namespace {

constexpr std::int64_t kZec = 100000000;

std::vector<std::int64_t> positions(AccountDatabase& d, const std::vector<std::uint32_t>& ids) {
    std::vector<std::int64_t> out;
    for (const auto id : ids)
        out.push_back(d.column("position", id));
    return out;
}

TEST(AccountList, HeightsTimesBalancesAndFoldersPerAccount) {
    HistoryDatabase d;
    const auto a = d.account("a", 100);
    const auto b = d.account("b", 100);
    db::store_account_metadata(d.c, "unsynced", std::nullopt, std::nullopt, 5, false, false);
    db::store_synced_height(d.c, a, 420, 1);
    db::store_synced_height(d.c, a, 300, 2);
    db::store_synced_height(d.c, a, 400, 0);
    db::store_block_header(d.c, std::vector<std::uint8_t>(32, 1), 300, 1700000000);

    const auto t = d.tx(a, 301);
    d.note(a, t, 301, 3 * kZec);
    const auto locked = d.note(a, t, 301, 4 * kZec, 0);
    d.c.exec("UPDATE notes SET locked = 1 WHERE id_note = " + std::to_string(locked));
    const auto spent = d.note(a, t, 301, 9 * kZec, 2);
    d.spend(a, spent, t, 302, -9 * kZec, 2);
    d.c.exec("INSERT INTO assets(asset_desc_hash, ik, asset_base, first_seen_height) VALUES (x'01', x'02', "
             "x'03', 1)");
    d.note(a, t, 301, 50 * kZec, 2, 1);
    const auto folder = account::create_new_folder(d.c, "daily");
    d.c.exec("UPDATE accounts SET folder = " + std::to_string(folder.id) + ", seed = 'words', hw = 1 " +
             "WHERE id_account = " + std::to_string(b));

    const auto listed = account::list_accounts(d.c, 7);
    ASSERT_EQ(listed.size(), 2u) << "an account without synchronised heights is not listed";
    EXPECT_EQ(listed[0].id, a);
    EXPECT_EQ(listed[0].coin, 7);
    EXPECT_EQ(listed[0].height, 300u) << "the lowest height of its pools";
    EXPECT_EQ(listed[0].time, 1700000000u);
    EXPECT_EQ(listed[0].balance, std::uint64_t(7 * kZec)) << "unspent ZEC notes of every pool, locked too";
    EXPECT_EQ(listed[0].folder, (wire::Folder{0, ""}));
    EXPECT_EQ(listed[0].passphrase, std::optional<std::string>(""));
    EXPECT_FALSE(listed[0].seed);
    EXPECT_EQ(listed[1].id, b);
    EXPECT_EQ(listed[1].height, 100u);
    EXPECT_EQ(listed[1].time, 0u) << "no header stored at that height";
    EXPECT_EQ(listed[1].balance, 0u);
    EXPECT_EQ(listed[1].folder, folder);
    EXPECT_EQ(listed[1].seed, std::optional<std::string>("words"));
    EXPECT_EQ(listed[1].hw, 1);
    EXPECT_EQ(listed[1].position, 2);

    for (const char* column : {"position", "hw"}) {
        d.c.exec(std::string("UPDATE accounts SET ") + column +
                 " = 256 WHERE id_account = " + std::to_string(b));
        EXPECT_THROW(account::list_accounts(d.c, 0), db::DecodeError) << column;
        d.c.exec(std::string("UPDATE accounts SET ") + column +
                 " = 1 WHERE id_account = " + std::to_string(b));
    }
}

TEST(AccountList, UpdatesApplyEachPresentFieldAndAlwaysTheFolder) {
    HistoryDatabase d;
    const auto a = d.account("a", 100);
    const auto folder = account::create_new_folder(d.c, "f");
    d.c.exec("UPDATE accounts SET icon = x'0102', folder = " + std::to_string(folder.id));

    wire::AccountUpdate u;
    u.id = a;
    u.birth = 777;
    account::update_account(d.c, u);
    EXPECT_EQ(d.column("birth", a), 777);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts WHERE folder IS NULL"), 1) << "folder 0 clears it";
    EXPECT_EQ(d.count("SELECT length(icon) FROM accounts"), 2) << "an absent icon is kept";
    EXPECT_EQ(d.heights(a), (std::vector<std::int64_t>{100, 100, 100})) << "heights stay";

    u = {};
    u.id = a;
    u.name = "renamed";
    u.icon = std::vector<std::uint8_t>{};
    u.hidden = true;
    u.enabled = false;
    u.folder = folder.id;
    account::update_account(d.c, u);
    const auto listed = account::list_accounts(d.c, 0).at(0);
    EXPECT_EQ(listed.name, "renamed");
    EXPECT_FALSE(listed.icon) << "an empty icon clears it";
    EXPECT_TRUE(listed.hidden);
    EXPECT_FALSE(listed.enabled);
    EXPECT_EQ(listed.folder, folder);
    EXPECT_EQ(listed.birth, 777u);

    u.id = 999;
    account::update_account(d.c, u);
    EXPECT_EQ(account::list_accounts(d.c, 0).at(0).name, "renamed");
}

TEST(AccountList, ReorderingShiftsTheAccountsBetweenTheTwoPositions) {
    struct Case {
        std::uint32_t from, to;
        std::vector<std::int64_t> after; // positions of the accounts first at 1, 2, 3, 4
    };
    const Case cases[] = {
        {1, 3, {3, 1, 2, 4}}, {4, 2, {1, 3, 4, 2}}, {2, 2, {1, 2, 3, 4}},
        {1, 4, {4, 1, 2, 3}}, {4, 1, {2, 3, 4, 1}},
    };
    for (const auto& k : cases) {
        HistoryDatabase d;
        std::vector<std::uint32_t> ids;
        for (const char* name : {"a", "b", "c", "d"})
            ids.push_back(d.account(name));
        ASSERT_EQ(positions(d, ids), (std::vector<std::int64_t>{1, 2, 3, 4}));
        account::reorder_account(d.c, k.from, k.to);
        EXPECT_EQ(positions(d, ids), k.after) << k.from << " to " << k.to;
        EXPECT_EQ(error_of([&] { account::reorder_account(d.c, 9, 1); }),
                  "no rows returned by a query that expected to return at least one row");
        EXPECT_EQ(positions(d, ids), k.after) << "a refused move changes nothing";
    }
}

TEST(AccountReset, HeightsStartAgainFromTheLaterOfBirthAndEachPoolsActivation) {
    struct Case {
        Network network;
        std::uint32_t birth;
        std::vector<std::int64_t> heights; // pools 0 to 3
    };
    const Case cases[] = {
        {Network::main(), 2000000, {2000000, 2000000, 2000000, 3428143}},
        {Network::main(), 500000, {500000, 500000, 1687104, 3428143}},
        {Network::main(), 1, {1, 419200, 1687104, 3428143}},
        {Network::main(), 4000000, {4000000, 4000000, 4000000, 4000000}},
        {Network::test(), 300000, {300000, 300000, 1842420, 4134000}},
        {Network::regtest(false), 10, {10, 10, 10, 250}},
        // A network without the fourth pool leaves that pool's row alone.
        {Network::zsa_test(), 10, {10, 10, 10, 0}},
    };
    for (const auto& k : cases) {
        HistoryDatabase d;
        const auto a = d.account("a", k.birth);
        db::store_synced_height(d.c, a, 123, 3);
        account::reset_sync(k.network, d.c, a);
        EXPECT_EQ(d.heights(a), k.heights) << "birth " << k.birth;
    }

    HistoryDatabase d;
    const auto a = d.account("a", 10);
    account::init_sync_heights(Network::main(), d.c, a, 10);
    EXPECT_EQ(d.heights(a), (std::vector<std::int64_t>{10, 419200, 1687104})) << "only existing rows change";
}

TEST(AccountReset, DropsTheSynchronisedDataAndKeepsKeysUserMemosAndPendingPayments) {
    HistoryDatabase d;
    const auto a = d.account("a", 500000);
    const auto other = d.account("other", 500000);
    for (const auto acc : {a, other}) {
        const auto t = d.tx(acc, 600000, 5);
        const auto n = d.note(acc, t, 600000, 5);
        d.spend(acc, n, t, 600001, -5);
        d.output(acc, t, 600000, 0, 5, "zs1someone");
        d.memo(acc, t, 600000, 0, n, std::nullopt, "hi");
        d.witness(acc, n, 600000);
        d.user_memo(acc, t, "mine");
    }
    d.c.exec("INSERT INTO pending_txs(account, txid, height) VALUES (" + std::to_string(a) + ", x'00', 1)");
    db::store_account_transparent_addr(d.c, a, 0, 0, std::nullopt, std::vector<std::uint8_t>(33, 2), "t1x",
                                       false);

    const auto before = d.count("SELECT COUNT(*) FROM accounts");
    EXPECT_EQ(error_of([&] { account::reset_sync(Network::main(), d.c, 999); }),
              "no rows returned by a query that expected to return at least one row");
    EXPECT_EQ(d.rows("notes", a), 1) << "an unknown account deletes nothing";

    account::reset_sync(Network::main(), d.c, a);
    for (const char* table : {"notes", "spends", "transactions", "witnesses", "outputs", "memos"}) {
        EXPECT_EQ(d.rows(table, a), 0) << table;
        EXPECT_EQ(d.rows(table, other), 1) << table << " of another account";
    }
    EXPECT_EQ(d.rows("user_memos", a), 1);
    EXPECT_EQ(d.rows("pending_txs", a), 1);
    EXPECT_EQ(d.rows("transparent_address_accounts", a), 1);
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM accounts"), before);
    EXPECT_EQ(d.heights(a), (std::vector<std::int64_t>{500000, 500000, 1687104}));
}

// The synchronisation after a reset numbers the account's transactions anew, here in the other order: the
// user's memo stays on the transaction it was written on, in the history, the details and the memo list.
TEST(AccountReset, AUserMemoStaysOnItsTransactionWhenTheTransactionsAreNumberedAnew) {
    HistoryDatabase d;
    const auto a = d.account("a", 500000);
    const auto rent = d.tx(a, 600000, 5);
    d.tx(a, 600010, 7);
    budget::set_user_memo(d.c, a, rent, "rent");
    account::reset_sync(Network::main(), d.c, a);
    const auto other_now = d.tx(a, 600010, 7);
    const auto rent_now = d.tx(a, 600000, 5);
    ASSERT_EQ(other_now, rent) << "the number the memo was written under went to the other transaction";

    for (const auto& tx : account::list_tx_history(d.c, a)) {
        SCOPED_TRACE(tx.height);
        EXPECT_EQ(tx.memo, tx.id == rent_now ? std::optional<std::string>("rent") : std::nullopt);
        EXPECT_EQ(tx.isUserMemo, tx.id == rent_now);
    }
    EXPECT_EQ(account::get_tx_details(d.c, a, rent_now).userMemo, std::optional<std::string>("rent"));
    EXPECT_FALSE(account::get_tx_details(d.c, a, other_now).userMemo);
    const auto memos = account::list_memos(d.c, a);
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(memos[0].tx, rent_now);
    EXPECT_EQ(memos[0].memo, std::optional<std::string>("rent"));

    // Cleared under the new number, it is gone.
    budget::set_user_memo(d.c, a, rent_now, std::nullopt);
    EXPECT_TRUE(account::list_memos(d.c, a).empty());
}

TEST(SyncTrim, RowsAboveTheHeightGoAndAFailureLeavesEverythingAsItWas) {
    HistoryDatabase d;
    const auto a = d.account("a", 1);
    for (const std::uint32_t h : {99u, 100u, 101u, 150u}) {
        const auto t = d.tx(a, h, h);
        const auto n = d.note(a, t, h, h);
        d.spend(a, n, t, h, -std::int64_t(h));
        d.output(a, t, h, 0, h, "zs1x");
        d.memo(a, t, h, 0, n, std::nullopt, "m");
        d.witness(a, n, h);
    }
    d.c.exec("CREATE TEMP TRIGGER refuse BEFORE DELETE ON memos BEGIN SELECT RAISE(ABORT, 'memos are "
             "locked'); END");
    EXPECT_EQ(error_of([&] { sync::trim_sync_data(d.c, a, 100); }), "memos are locked");
    for (const char* table : {"notes", "spends", "transactions", "witnesses", "outputs", "memos"})
        EXPECT_EQ(d.rows(table, a), 4) << table;
    EXPECT_EQ(d.heights(a), (std::vector<std::int64_t>{1, 1, 1}));

    d.c.exec("DROP TRIGGER refuse");
    sync::trim_sync_data(d.c, a, 100);
    for (const char* table : {"notes", "spends", "transactions", "witnesses", "outputs", "memos"}) {
        EXPECT_EQ(d.rows(table, a), 2) << table;
        EXPECT_EQ(d.count(std::string("SELECT MAX(height) FROM ") + table), 100) << table;
    }
    EXPECT_EQ(d.heights(a), (std::vector<std::int64_t>{100, 100, 100}));
}

TEST(AccountLifecycleOperations, TheBridgeListsUpdatesMovesResetsAndDeletesAccounts) {
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(0), dir.file("life.db"), std::nullopt);
    std::vector<std::uint32_t> ids;
    for (const char* name : {"a", "b", "c"}) {
        auto na = new_account_record(kPhrase);
        na.name = name;
        na.birth = 2000000;
        ids.push_back(success<std::uint32_t>(call_async(119, Args() << na << c)));
    }
    auto listed = success<std::vector<wire::Account>>(call_async(104, Args() << c));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].name, "c");

    wire::AccountUpdate u;
    u.id = ids[0];
    u.name = "first";
    success_void(call_async(170, Args() << u << c));
    success_void(call_async(134, Args() << std::uint32_t(1) << std::uint32_t(3) << c));
    listed = success<std::vector<wire::Account>>(call_async(104, Args() << c));
    EXPECT_EQ(listed[2].name, "first");
    EXPECT_EQ(failure(call_async(134, Args() << std::uint32_t(8) << std::uint32_t(1) << c)).second,
              "no rows returned by a query that expected to return at least one row");

    success_void(call_async(136, Args() << ids[1] << c));
    EXPECT_EQ(failure(call_async(136, Args() << std::uint32_t(99) << c)).second,
              "no rows returned by a query that expected to return at least one row");
    success_void(call_async(33, Args() << ids[1] << c));
    success_void(call_async(130, Args() << ids[2] << c));
    success_void(call_async(130, Args() << std::uint32_t(99) << c));
    listed = success<std::vector<wire::Account>>(call_async(104, Args() << c));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, ids[0]);
    coin::close_pool(c.dbFilepath);
}

} // namespace
