// Unspent notes, the spendable total and note locks; the memo list; the details of one transaction.

#include "account/notes.h"
#include "bridge_harness.h"
#include "bridge_ops.h"
#include "coin/coin.h"
#include "history_fixture.h"

#include <algorithm>

using namespace zenvik;
using namespace zenvik::test;

namespace {

std::vector<std::uint32_t> ids_of(const std::vector<wire::TxNote>& notes) {
    std::vector<std::uint32_t> out;
    for (const auto& n : notes)
        out.push_back(n.id);
    return out;
}

std::vector<std::uint32_t> locked_ids(HistoryDatabase& d, std::uint32_t account) {
    std::vector<std::uint32_t> out;
    auto s = d.c.prepare("SELECT id_note FROM notes WHERE account = ? AND locked ORDER BY id_note");
    s.bind(1, account);
    while (s.step())
        out.push_back(s.u32(0));
    return out;
}

void add_asset(HistoryDatabase& d, std::int64_t id, const char* name, const char* desc_hash) {
    auto s = d.c.prepare("INSERT INTO assets(id_asset, asset_desc_hash, ik, asset_base, first_seen_height, "
                         "asset_name) VALUES (?, ?, ?, ?, 1, ?)");
    const std::string hash = desc_hash ? desc_hash : "";
    s.bind_all(id, std::vector<std::uint8_t>(hash.begin(), hash.end()),
               std::vector<std::uint8_t>{std::uint8_t(id)}, std::vector<std::uint8_t>{std::uint8_t(id), 9},
               name ? std::optional<std::string>(name) : std::nullopt)
        .run();
}

TEST(UnspentNotes, ListedHighestFirstWithLocksAssetsAndTheSpendableTotal) {
    HistoryDatabase d;
    const auto a = d.account();
    const auto other = d.account("other");
    EXPECT_TRUE(account::list_notes(d.c, a).empty());
    EXPECT_EQ(account::max_spendable(d.c, a), 0u);

    const auto t1 = d.tx(a, 100);
    const auto t2 = d.tx(a, 200);
    const auto low = d.note(a, t1, 100, 1000, 0);
    const auto high = d.note(a, t2, 200, 2000, 2);
    const auto locked = d.note(a, t2, 150, 4000, 1);
    d.memo(a, t2, 200, 0, high, std::nullopt, "thanks");
    add_asset(d, 1, "Gold", nullptr);
    add_asset(d, 3, nullptr, "\x01\x02\x03\x04\x05\x06\x07\x08\x09");
    const auto gold = d.note(a, t1, 120, 7, 2, 1);
    // Asset 2 has no row at all: no name and no description hash.
    const auto unnamed = d.note(a, t1, 110, 8, 2, 2);
    const auto hashed = d.note(a, t1, 105, 9, 2, 3);
    d.note(other, d.tx(other, 300), 300, 99999);
    account::lock_note(d.c, a, locked, true);

    auto notes = account::list_notes(d.c, a);
    EXPECT_EQ(ids_of(notes), (std::vector<std::uint32_t>{high, locked, gold, unnamed, hashed, low}));
    EXPECT_EQ(notes[0].memo, std::optional<std::string>("thanks"));
    EXPECT_EQ(notes[0].diversifierIndex, std::optional<std::int64_t>(5));
    EXPECT_EQ(notes[0].diversifier, std::optional(std::vector<std::uint8_t>(11, 0xD1)));
    EXPECT_EQ(notes[0].assetDisplay, "ZEC");
    EXPECT_FALSE(notes[0].assetId);
    EXPECT_TRUE(notes[1].locked);
    EXPECT_EQ(notes[2].assetDisplay, "Gold");
    EXPECT_EQ(notes[2].assetId, std::optional<std::uint32_t>(1));
    EXPECT_EQ(notes[3].assetDisplay, "ZSA");
    EXPECT_EQ(notes[4].assetDisplay, "0102030405060708");
    EXPECT_EQ(account::max_spendable(d.c, a), 3000u) << "not the locked note, not the asset notes";

    d.spend(a, high, t2, 210, -2000, 2);
    d.spend(a, locked, t2, 210, -4000);
    EXPECT_EQ(ids_of(account::list_notes(d.c, a)), (std::vector<std::uint32_t>{gold, unnamed, hashed, low}));
    EXPECT_EQ(account::max_spendable(d.c, a), 1000u);
    EXPECT_EQ(locked_ids(d, a), (std::vector<std::uint32_t>{locked})) << "a spent note keeps its lock flag";
    d.c.exec("UPDATE notes SET id_asset = 4294967296 WHERE id_note = " + std::to_string(gold));
    EXPECT_THROW(account::list_notes(d.c, a), db::DecodeError);
}

TEST(NoteLocks, RecentNotesAboveTheBoundAreLocked) {
    struct Case {
        std::uint32_t height, threshold;
        std::vector<std::uint32_t> locked_heights;
    };
    // The note at 299 is spent: locks reach spent notes too.
    const Case cases[] = {
        {300, 100, {250, 299, 300}},
        {300, 0, {}},
        {250, 0, {299, 300}},
        {300, 400, {1, 100, 250, 299, 300}}, // the bound saturates at 0
        {300, 300, {1, 100, 250, 299, 300}},
        {100, 99, {100, 250, 299, 300}},
    };
    for (const auto& k : cases) {
        HistoryDatabase d;
        const auto a = d.account();
        const auto other = d.account("other");
        std::map<std::uint32_t, std::uint32_t> height_of;
        for (const std::uint32_t h : {1u, 100u, 250u, 299u, 300u}) {
            const auto t = d.tx(a, h);
            const auto n = d.note(a, t, h, 10);
            height_of[n] = h;
            if (h == 299)
                d.spend(a, n, t, 301, -10);
        }
        d.note(other, d.tx(other, 500), 500, 10);
        account::lock_recent_notes(d.c, a, k.height, k.threshold);
        std::vector<std::uint32_t> got;
        for (const auto id : locked_ids(d, a))
            got.push_back(height_of.at(id));
        EXPECT_EQ(got, k.locked_heights) << k.height << " - " << k.threshold;
        EXPECT_TRUE(locked_ids(d, other).empty()) << "another account's notes stay";
    }

    HistoryDatabase d;
    const auto a = d.account();
    const auto n = d.note(a, d.tx(a, 5), 5, 10);
    account::lock_note(d.c, a, n, true);
    account::lock_note(d.c, a, 999, true);
    account::lock_note(d.c, a + 1, n, false);
    EXPECT_EQ(locked_ids(d, a), (std::vector<std::uint32_t>{n})) << "only the account's own note";
    account::lock_recent_notes(d.c, a, 0, 0);
    account::unlock_all_notes(d.c, a);
    EXPECT_TRUE(locked_ids(d, a).empty());
}

TEST(MemoList, OneEntryPerMemoOrPerUserMemoWithTheDirectionMarker) {
    HistoryDatabase d;
    const auto a = d.account();
    // Received with two memos and a user memo: both carry the user memo.
    const auto in = d.tx(a, 500, 100, -10, 1700000000);
    const auto n = d.note(a, in, 500, 110);
    const auto m1 = d.memo(a, in, 500, 0, n, std::nullopt, "first");
    const auto m2 = d.memo(a, in, 500, 1, std::nullopt, 7, "second");
    d.user_memo(a, in, "mine");
    // Sent, with an empty user memo: its own text, no user memo.
    const auto out = d.tx(a, 400, -100, -10);
    const auto m3 = d.memo(a, out, 400, 0, std::nullopt, 3, "to you", 2);
    d.user_memo(a, out, "");
    // Only a user memo: one entry, marker 0 for an incoming one, absent for an outgoing one.
    const auto only_in = d.tx(a, 300, 0, 0);
    d.user_memo(a, only_in, "gift");
    const auto only_out = d.tx(a, 200, -5, -1);
    d.user_memo(a, only_out, "rent");
    // Neither: no entry.
    d.tx(a, 100, 50, 0);

    const auto memos = account::list_memos(d.c, a);
    ASSERT_EQ(memos.size(), 5u);
    std::vector<wire::Memo> first_two(memos.begin(), memos.begin() + 2);
    std::sort(first_two.begin(), first_two.end(), [](const auto& x, const auto& y) { return x.id < y.id; });
    const auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    EXPECT_EQ(first_two[0], (wire::Memo{m1, in, n, 1, 500, 0, 1700000000, bytes("first"), "mine", true}));
    EXPECT_EQ(first_two[1], (wire::Memo{m2, in, 0, 1, 500, 1, 1700000000, bytes("second"), "mine", true}));
    EXPECT_EQ(memos[2], (wire::Memo{m3, out, std::nullopt, 2, 400, 0, 0, bytes("to you"), "to you", false}));
    EXPECT_EQ(memos[3], (wire::Memo{0, only_in, 0, 0, 300, 0, 0, {}, "gift", true}));
    EXPECT_EQ(memos[4], (wire::Memo{0, only_out, std::nullopt, 0, 200, 0, 0, {}, "rent", true}));
    EXPECT_TRUE(account::list_memos(d.c, a + 1).empty());
}

TEST(TransactionDetails, NotesSpendAmountsOutputsOnceMemosAndUserMemo) {
    HistoryDatabase d;
    const auto a = d.account();
    const auto earlier = d.tx(a, 90);
    const auto spent = d.note(a, earlier, 90, 5000, 2);
    const auto t = d.tx(a, 100, -3000, -10, 1700000123);
    d.c.exec("UPDATE transactions SET price = 31.5, category = 6 WHERE id_tx = " + std::to_string(t));
    const auto change = d.note(a, t, 100, 1990, 2);
    d.memo(a, t, 100, 0, change, std::nullopt, "change memo", 2);
    d.spend(a, spent, t, 100, -5000, 2);
    // One address that two contacts share, one of another contact, one of nobody.
    d.c.exec("INSERT INTO contacts(id_contact, name) VALUES (1, 'Zoe'), (2, 'Adam'), (3, 'Mia')");
    d.c.exec(
        "INSERT INTO contact_addresses(contact_id, address, receiver, pool) VALUES "
        "(1, 'zs1shared', 'zs1shared', 1), (2, 'zs1shared', 'zs1shared', 1), (3, 'zs1mia', 'zs1mia', 1), "
        "(3, 'zs1shared', 'zs1shared', 2)");
    const auto o1 = d.output(a, t, 100, 0, 2000, "zs1shared");
    const auto o2 = d.output(a, t, 100, 1, 500, "zs1mia");
    const auto o3 = d.output(a, t, 100, 2, 500, "zs1stranger");

    auto details = account::get_tx_details(d.c, a, t);
    EXPECT_EQ(details.id, t);
    EXPECT_EQ(details.account, a);
    EXPECT_EQ(details.txid, std::vector<std::uint8_t>(32, std::uint8_t(100 * 7 - 3000)));
    EXPECT_EQ(details.height, 100u);
    EXPECT_EQ(details.time, 1700000123u);
    EXPECT_EQ(details.price, std::optional<double>(31.5));
    EXPECT_EQ(details.category, std::optional<std::uint32_t>(6));
    ASSERT_EQ(details.notes.size(), 1u);
    EXPECT_EQ(details.notes[0].id, change);
    EXPECT_FALSE(details.notes[0].diversifierIndex) << "details never show the index";
    EXPECT_EQ(details.notes[0].memo, std::optional<std::string>("change memo"));
    ASSERT_EQ(details.spends.size(), 1u);
    EXPECT_EQ(details.spends[0], (wire::TxSpend{spent, 2, 100, 5000, std::nullopt, "ZEC"}))
        << "the amount spent, not the stored negated value";

    std::sort(details.outputs.begin(), details.outputs.end(), [](auto& x, auto& y) { return x.id < y.id; });
    ASSERT_EQ(details.outputs.size(), 3u) << "each output once, whatever the number of contacts";
    EXPECT_EQ(details.outputs[0], (wire::TxOutput{o1, 1, 100, 2000, "zs1shared", "Adam"}));
    EXPECT_EQ(details.outputs[1], (wire::TxOutput{o2, 1, 100, 500, "zs1mia", "Mia"}));
    EXPECT_EQ(details.outputs[2], (wire::TxOutput{o3, 1, 100, 500, "zs1stranger", std::nullopt}));
    std::uint64_t sent = 0;
    for (const auto& o : details.outputs)
        sent += o.value;
    EXPECT_EQ(sent, 3000u);
    ASSERT_EQ(details.memos.size(), 1u);
    EXPECT_EQ(details.memos[0].note, std::optional<std::uint32_t>(change));
    EXPECT_EQ(details.memos[0].memo, std::optional<std::string>("change memo"));
    EXPECT_FALSE(details.userMemo);

    d.user_memo(a, t, "");
    EXPECT_EQ(account::get_tx_details(d.c, a, t).userMemo, std::optional<std::string>(""));
    d.c.exec("UPDATE user_memos SET user_memo = 'paid the rent'");
    EXPECT_EQ(account::get_tx_details(d.c, a, t).userMemo, std::optional<std::string>("paid the rent"));

    const auto bare = account::get_tx_details(d.c, a, earlier);
    EXPECT_TRUE(bare.spends.empty() && bare.outputs.empty() && bare.memos.empty());
    EXPECT_EQ(bare.notes.size(), 1u);
    EXPECT_FALSE(bare.price);
    for (const auto& [account, id] : {std::pair{a, 999u}, std::pair{a + 1, t}})
        EXPECT_EQ(error_of([&] { account::get_tx_details(d.c, account, id); }),
                  "no rows returned by a query that expected to return at least one row");
}

TEST(NoteOperations, TheBridgeCarriesNotesMemosDetailsLocksAndTheDefaultRecords) {
    TempDir dir;
    wire::Coin c = api::coin::coin_open_database(api::coin::coin_new(0), dir.file("notes.db"), std::nullopt);
    c.account = success<std::uint32_t>(call_async(119, Args() << new_account_record(kPhrase) << c));
    {
        auto conn = coin::get_connection(c);
        conn->exec("INSERT INTO transactions(id_tx, txid, height, account, value) VALUES (1, x'01', 10, " +
                   std::to_string(c.account) + ", 70)");
        conn->exec("INSERT INTO notes(id_note, height, account, pool, nullifier, tx, value) VALUES (1, 10, " +
                   std::to_string(c.account) + ", 1, x'01', 1, 70)");
        conn->exec("INSERT INTO user_memos(account, txid, user_memo) VALUES (" + std::to_string(c.account) +
                   ", x'01', 'lunch')");
    }
    EXPECT_EQ(success<std::vector<wire::TxNote>>(call_async(111, Args() << c)).size(), 1u);
    EXPECT_EQ(success<std::uint64_t>(call_async(118, Args() << c)), 70u);
    success_void(call_async(116, Args() << std::uint32_t(1) << true << c));
    EXPECT_EQ(success<std::uint64_t>(call_async(118, Args() << c)), 0u);
    success_void(call_async(168, Args() << c));
    success_void(call_async(117, Args() << std::uint32_t(20) << std::uint32_t(15) << c));
    EXPECT_EQ(success<std::uint64_t>(call_async(118, Args() << c)), 0u);
    success_void(call_async(168, Args() << c));
    EXPECT_EQ(success<std::uint64_t>(call_async(118, Args() << c)), 70u);
    const auto memos = success<std::vector<wire::Memo>>(call_async(110, Args() << c));
    ASSERT_EQ(memos.size(), 1u);
    EXPECT_EQ(memos[0].memo, std::optional<std::string>("lunch"));
    EXPECT_EQ(success<wire::TxAccount>(call_async(79, Args() << std::uint32_t(1) << c)).userMemo,
              std::optional<std::string>("lunch"));
    EXPECT_EQ(failure(call_async(79, Args() << std::uint32_t(2) << c)).second,
              "no rows returned by a query that expected to return at least one row");
    const auto history = success<std::vector<wire::Tx>>(call_async(114, Args() << c));
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].value, 70);

    EXPECT_EQ(success<wire::TxAccount>(call_async(162)), wire::TxAccount{});
    EXPECT_EQ(success<wire::TxMemo>(call_async(163)), wire::TxMemo{});
    EXPECT_EQ(success<wire::TxNote>(call_async(164)), wire::TxNote{});
    EXPECT_EQ(success<wire::TxOutput>(call_async(165)), wire::TxOutput{});
    EXPECT_EQ(success<wire::TxSpend>(call_async(166)), wire::TxSpend{});
    coin::close_pool(c.dbFilepath);
}

} // namespace
