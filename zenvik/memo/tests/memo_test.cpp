// Transaction details: memo fields, the fee estimate, the transaction kind, and whole transactions the test
// chain's faucet built (real note encryption) downloaded from the lightwalletd and Zebra fakes and decrypted
// with an account's keys.
//
// Until the synchronisation run stores them itself, the `transactions` and `notes` rows a synchronisation
// would leave are written by the fixture, straight into the scratch database.

#include "account/account.h"
#include "bridge_harness.h"
#include "bridge_ops.h"
#include "coin/client.h"
#include "coin/coin.h"
#include "fake_lightwalletd.h"
#include "memo/memo.h"
#include "ruze/issuance.h"
#include "scratch_database.h"
#include "sync/cancel.h"
#include "sync/run.h"
#include "sync/transparent.h"
#include "zebra_fake.h"

#include "zcash_protocol/address.h"
#include "zcash_protocol/unified.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <map>

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace zenvik::memo {
namespace {

namespace asio = boost::asio;
namespace zp = zcash_protocol;
using test::FakeLightwalletd;
using test::ZcashChain;

const std::string kPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";

void run(asio::io_context& io, asio::awaitable<void> task) {
    std::exception_ptr failure;
    bool done = false;
    asio::co_spawn(io, std::move(task), [&](std::exception_ptr e) {
        failure = e;
        done = true;
    });
    io.restart();
    while (!done)
        io.run_one();
    if (failure)
        std::rethrow_exception(failure);
}

std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

zp::Memo text_memo(const std::string& text) {
    zp::Memo m{};
    std::copy(text.begin(), text.end(), m.begin());
    return m;
}
zp::Memo empty_memo() {
    zp::Memo m{};
    m[0] = 0xF6;
    return m;
}
zp::Memo arbitrary_memo() {
    zp::Memo m{};
    m[0] = 0xFF;
    m[1] = 0x01;
    m[511] = 0x7E;
    return m;
}
std::vector<std::uint8_t> bytes(const zp::Memo& m) {
    return {m.begin(), m.end()};
}

// ---------------------------------------------------------------------------------------------------------
// Memo fields, fees, scripts

TEST(MemoField, IsClassifiedByItsFirstByteAndText) {
    auto with = [](std::vector<std::uint8_t> head) {
        zp::Memo m{};
        std::copy(head.begin(), head.end(), m.begin());
        return m;
    };
    zp::Memo full_text{};
    full_text.fill('x');
    zp::Memo late_byte = empty_memo();
    late_byte[511] = 1;
    struct Case {
        const char* name;
        zp::Memo memo;
        MemoKind kind;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"abc then zeros", text_memo("abc"), MemoKind::text, "abc"},
        {"inner zero kept, trailing zeros cut", with({'a', 0, 'b'}), MemoKind::text, std::string("a\0b", 3)},
        {"all 512 bytes text", full_text, MemoKind::text, std::string(512, 'x')},
        {"UTF-8 text", with({0xC3, 0xA9, 't', 0xC3, 0xA9}), MemoKind::text, "\xC3\xA9t\xC3\xA9"},
        {"0xF4 lead is still text", with({0xF4, 0x8F, 0xBF, 0xBF}), MemoKind::text, "\xF4\x8F\xBF\xBF"},
        {"text that is not UTF-8", with({'a', 0xC3}), MemoKind::text, std::nullopt},
        {"overlong form", with({0xC0, 0x80}), MemoKind::text, std::nullopt},
        {"all zeros is the empty text", zp::Memo{}, MemoKind::text, ""},
        {"0xF6 then zeros is empty", empty_memo(), MemoKind::empty, std::nullopt},
        {"0xF6 with a later byte", late_byte, MemoKind::future, std::nullopt},
        {"0xF5", with({0xF5}), MemoKind::future, std::nullopt},
        {"0xF7", with({0xF7}), MemoKind::future, std::nullopt},
        {"0xFE", with({0xFE, 1, 2}), MemoKind::future, std::nullopt},
        {"0xFF arbitrary data", arbitrary_memo(), MemoKind::arbitrary, std::nullopt},
        {"0xFF alone", with({0xFF}), MemoKind::arbitrary, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = classify_memo(c.memo);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.text, c.text);
    }
}

TEST(FeeEstimate, IsFiveThousandPerLogicalActionWithItsFloors) {
    struct Case {
        const char* name;
        ActionCounts counts;
        std::uint64_t fee;
    };
    const std::vector<Case> cases = {
        {"nothing at all still pays the two grace actions", {}, 10000},
        {"1 transparent in, 2 out, 2 Orchard actions", {1, 2, 0, 0, 2, 2, 0, 0}, 20000},
        {"transparent only: the larger side", {3, 1, 0, 0, 0, 0, 0, 0}, 15000},
        {"transparent 1 to 1 is under the grace floor", {1, 1, 0, 0, 0, 0, 0, 0}, 10000},
        {"one Sapling spend counts as two", {0, 0, 1, 0, 0, 0, 0, 0}, 10000},
        {"one Sapling spend with one transparent output", {0, 1, 1, 0, 0, 0, 0, 0}, 15000},
        {"Sapling takes its larger side", {0, 0, 1, 5, 0, 0, 0, 0}, 25000},
        {"Orchard and Ironwood count their actions", {0, 0, 0, 0, 3, 3, 4, 4}, 35000},
        {"one Ironwood action counts as two", {1, 0, 0, 0, 0, 0, 1, 1}, 15000},
        {"every pool", {2, 3, 2, 2, 2, 2, 2, 2}, 45000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fee_estimate(c.counts), c.fee);
    }
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 2;
    EXPECT_EQ(fee_estimate({huge, 0, huge, 0, huge, huge, 0, 0}), std::numeric_limits<std::uint64_t>::max())
        << "saturates instead of wrapping";
}

TEST(TransparentOutputAddress, StandardScriptsGiveTheirNetworksAddressOthersNothing) {
    const zp::Hash160 hash{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                           0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05};
    std::vector<std::uint8_t> p2pkh = {0x76, 0xA9, 0x14};
    p2pkh.insert(p2pkh.end(), hash.begin(), hash.end());
    p2pkh.insert(p2pkh.end(), {0x88, 0xAC});
    std::vector<std::uint8_t> p2sh = {0xA9, 0x14};
    p2sh.insert(p2sh.end(), hash.begin(), hash.end());
    p2sh.push_back(0x87);
    auto cut = p2pkh;
    cut.pop_back();
    auto wrong_push = p2pkh;
    wrong_push[2] = 0x15;
    const zp::TransparentAddress pkh{zp::TransparentAddress::Kind::P2pkh, hash};
    const zp::TransparentAddress sh{zp::TransparentAddress::Kind::P2sh, hash};
    struct Case {
        const char* name;
        Network network;
        std::vector<std::uint8_t> script;
        std::string address;
    };
    const std::vector<Case> cases = {
        {"P2PKH, main", Network::main(), p2pkh, zp::encode_transparent_address(pkh, zp::NetworkType::Main)},
        {"P2SH, main", Network::main(), p2sh, zp::encode_transparent_address(sh, zp::NetworkType::Main)},
        {"P2PKH, regtest", Network::regtest(false), p2pkh,
         zp::encode_transparent_address(pkh, zp::NetworkType::Regtest)},
        {"P2SH, test", Network::test(), p2sh, zp::encode_transparent_address(sh, zp::NetworkType::Test)},
        {"OP_RETURN", Network::main(), {0x6A, 0x04, 1, 2, 3, 4}, ""},
        {"empty script", Network::main(), {}, ""},
        {"P2PKH missing its last opcode", Network::main(), cut, ""},
        {"P2PKH with a wrong push length", Network::main(), wrong_push, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(transparent_address_of(c.network, c.script), c.address);
    }
    // The prefixes themselves: "t1"/"t3" on the main network, "tm"/"t2" elsewhere.
    EXPECT_EQ(transparent_address_of(Network::main(), p2pkh).substr(0, 2), "t1");
    EXPECT_EQ(transparent_address_of(Network::main(), p2sh).substr(0, 2), "t3");
    EXPECT_EQ(transparent_address_of(Network::regtest(false), p2pkh).substr(0, 2), "tm");
    EXPECT_EQ(transparent_address_of(Network::test(), p2sh).substr(0, 2), "t2");
}

// ---------------------------------------------------------------------------------------------------------
// Rows

struct Rows : test::ScratchDatabase {
    int nullifiers = 0;
    std::uint32_t tx(std::uint32_t account, std::vector<std::uint8_t> txid, std::uint32_t height = 10,
                     std::int64_t fee = 0) {
        c.prepare("INSERT INTO transactions(txid, height, account, fee) VALUES (?, ?, ?, ?)")
            .bind_all(txid, height, account, fee)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    std::uint32_t note(std::uint32_t account, std::uint32_t tx, std::uint8_t pool, std::int64_t value,
                       std::optional<std::vector<std::uint8_t>> cmx = std::nullopt,
                       std::optional<std::int64_t> asset = std::nullopt) {
        std::vector<std::uint8_t> nf(32, 0);
        nf[0] = std::uint8_t(++nullifiers);
        nf[1] = std::uint8_t(nullifiers >> 8);
        c.prepare(
             "INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, cmx, id_asset) VALUES "
             "(10, ?, ?, 0, ?, ?, ?, ?, ?)")
            .bind_all(account, std::uint32_t(pool), nf, tx, value, cmx, asset)
            .run();
        return std::uint32_t(c.last_insert_rowid());
    }
    void spend(std::uint32_t account, std::uint32_t note, std::uint32_t tx, std::uint8_t pool,
               std::int64_t stored_value) {
        c.prepare("INSERT INTO spends(id_note, height, account, pool, tx, value) VALUES (?, 11, ?, ?, ?, ?)")
            .bind_all(note, account, std::uint32_t(pool), tx, stored_value)
            .run();
    }
    void asset(std::int64_t id) {
        c.prepare(
             "INSERT INTO assets(id_asset, asset_desc_hash, ik, asset_base, first_seen_height) VALUES (?, "
             "?, x'01', ?, 1)")
            .bind_all(id, std::vector<std::uint8_t>(32, std::uint8_t(id)),
                      std::vector<std::uint8_t>(32, std::uint8_t(id + 100)))
            .run();
    }
};

TEST(Summary, KindFollowsTheValuesTheFeeAndTheTransparentRows) {
    // Each case: a transaction of fee 1000 whose own notes and spends are listed; the spent notes come
    // from an earlier transaction.
    struct Flow {
        std::uint8_t pool;
        std::int64_t value;
        bool spent; // a spend of a note of that value, stored negated
        std::optional<std::int64_t> asset = std::nullopt;
    };
    struct Case {
        const char* name;
        std::vector<Flow> flows;
        std::uint8_t tpe;
        std::int64_t value;
        std::int64_t zsa_value;
        std::optional<std::int32_t> asset_id;
    };
    const std::vector<Case> cases = {
        {"received", {{1, 5000, false}}, 1, 5000, 0, std::nullopt},
        {"spent 9000, change 3000: sent", {{2, 9000, true}, {2, 3000, false}}, 2, -6000, 0, std::nullopt},
        {"only the fee paid, shielded: 0", {{2, 9000, true}, {2, 8000, false}}, 0, -1000, 0, std::nullopt},
        {"less than the fee gone: 0", {{2, 9000, true}, {2, 8500, false}}, 0, -500, 0, std::nullopt},
        {"nothing at all: 0", {}, 0, 0, 0, std::nullopt},
        {"a transparent note spent: 8", {{0, 9000, true}, {2, 8000, false}}, 8, -1000, 0, std::nullopt},
        {"a transparent note created: 4", {{2, 9000, true}, {0, 8000, false}}, 4, -1000, 0, std::nullopt},
        {"both: 12", {{0, 9000, true}, {0, 8000, false}}, 12, -1000, 0, std::nullopt},
        {"a transparent note spent beyond the fee: sent", {{0, 9000, true}}, 2, -9000, 0, std::nullopt},
        {"asset received", {{2, 0, false}, {2, 70, false, 1}}, 1, 0, 70, 1},
        {"asset sent", {{2, 70, true, 1}, {2, 20, false, 1}}, 2, 0, -50, 1},
        {"asset sent, fee paid in ZEC",
         {{2, 9000, true}, {2, 8000, false}, {2, 70, true, 1}},
         2,
         -1000,
         -70,
         1},
        {"asset moved to itself",
         {{2, 70, true, 1}, {2, 70, false, 1}, {2, 2000, true}, {2, 1000, false}},
         0,
         -1000,
         0,
         1},
        {"native received outweighs an asset sent", {{2, 500, false}, {2, 70, true, 1}}, 1, 500, -70, 1},
        {"the first asset in order is the one reported", {{2, 5, false, 3}, {2, 7, false, 2}}, 1, 0, 7, 2},
    };
    Rows d;
    d.asset(1);
    d.asset(2);
    d.asset(3);
    std::uint8_t next = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto earlier = d.tx(1, std::vector<std::uint8_t>(32, ++next));
        const auto id_tx = d.tx(1, std::vector<std::uint8_t>(32, ++next), 11, 1000);
        for (const auto& f : c.flows) {
            if (f.spent) {
                const auto n = d.note(1, earlier, f.pool, f.value, std::nullopt, f.asset);
                d.spend(1, n, id_tx, f.pool, -f.value);
            } else {
                d.note(1, id_tx, f.pool, f.value, std::nullopt, f.asset);
            }
        }
        // Rows of another transaction never count.
        d.note(1, earlier, 0, 123456);
        const TxSummary s = summarize_tx(d.c, id_tx);
        EXPECT_EQ(int(s.tpe), int(c.tpe));
        EXPECT_EQ(s.value, c.value);
        EXPECT_EQ(s.zsa_value, c.zsa_value);
        EXPECT_EQ(s.asset_id, c.asset_id);
    }
}

struct MemoRow {
    std::int64_t account, height, tx, pool, vout;
    std::optional<std::int64_t> note, output;
    std::optional<std::string> text;
    std::vector<std::uint8_t> bytes;
};

std::vector<MemoRow> memo_rows(db::Connection& c) {
    std::vector<MemoRow> out;
    auto s =
        c.prepare("SELECT account, height, tx, pool, vout, note, output, memo_text, memo_bytes FROM memos "
                  "ORDER BY tx, pool, vout");
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.i64(2), s.i64(3), s.i64(4), s.opt_i64(5), s.opt_i64(6),
                       s.opt_text(7), s.blob(8)});
    return out;
}

struct OutputRow {
    std::int64_t id, account, height, tx, pool, vout, value;
    std::string address;
};

std::vector<OutputRow> output_rows(db::Connection& c) {
    std::vector<OutputRow> out;
    auto s =
        c.prepare("SELECT id_output, account, height, tx, pool, vout, value, address FROM outputs ORDER BY "
                  "tx, pool, vout");
    while (s.step())
        out.push_back({s.i64(0), s.i64(1), s.i64(2), s.i64(3), s.i64(4), s.i64(5), s.i64(6), s.text(7)});
    return out;
}

TEST(StoredMemos, TextKeepsItsWordsOtherFormsOnlyTheirBytesEmptyAndBrokenNothing) {
    Rows d;
    const auto tx = d.tx(3, std::vector<std::uint8_t>(32, 9));
    zp::Memo broken = text_memo("ok");
    broken[2] = 0xFF; // a lone byte no UTF-8 text has
    zp::Memo future{};
    future[0] = 0xF5;
    process_memo(7, std::nullopt, d.c, text_memo("abc"), 3, 20, tx, 0, kSaplingPool);
    process_memo(std::nullopt, 4, d.c, arbitrary_memo(), 3, 20, tx, 1, kOrchardPool);
    process_memo(std::nullopt, std::nullopt, d.c, future, 3, 20, tx, 2, kIronwoodPool);
    process_memo(8, std::nullopt, d.c, empty_memo(), 3, 20, tx, 3, kOrchardPool);
    process_memo(9, std::nullopt, d.c, broken, 3, 20, tx, 4, kOrchardPool);
    // A repeated memo of the same output keeps the row there.
    process_memo(std::nullopt, std::nullopt, d.c, text_memo("later"), 3, 21, tx, 0, kSaplingPool);

    const auto rows = memo_rows(d.c);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].pool, kSaplingPool);
    EXPECT_EQ(rows[0].text, std::optional<std::string>("abc"));
    EXPECT_EQ(rows[0].bytes, bytes(text_memo("abc")));
    EXPECT_EQ(rows[0].bytes.size(), 512u);
    EXPECT_EQ(rows[0].note, std::optional<std::int64_t>(7));
    EXPECT_EQ(rows[0].output, std::nullopt);
    EXPECT_EQ(rows[0].height, 20);
    EXPECT_EQ(rows[1].pool, kOrchardPool);
    EXPECT_EQ(rows[1].text, std::nullopt);
    EXPECT_EQ(rows[1].bytes, bytes(arbitrary_memo()));
    EXPECT_EQ(rows[1].output, std::optional<std::int64_t>(4));
    EXPECT_EQ(rows[1].note, std::nullopt);
    EXPECT_EQ(rows[2].pool, kIronwoodPool);
    EXPECT_EQ(rows[2].text, std::nullopt);
    EXPECT_EQ(rows[2].bytes, bytes(future));

    // An output stored twice is one row, and the second store gives the first row's id.
    const auto first = store_output("tmAddress", 500, d.c, 3, 20, tx, 0, kTransparentPool);
    const auto again = store_output("tmOther", 600, d.c, 3, 21, tx, 0, kTransparentPool);
    const auto other_pool = store_output("", 700, d.c, 3, 20, tx, 0, kSaplingPool);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other_pool);
    const auto outputs = output_rows(d.c);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].address, "tmAddress");
    EXPECT_EQ(outputs[0].value, 500);
    EXPECT_EQ(outputs[1].address, "");
}

TEST(StoredOutputs, AVanishedRowIsNamed) {
    Rows d;
    // A trigger that drops every insert stands for a row that vanished between insert and read-back.
    d.c.exec("CREATE TRIGGER swallow AFTER INSERT ON outputs BEGIN DELETE FROM outputs WHERE id_output = "
             "NEW.id_output; END");
    const std::string text = error_of([&] { store_output("x", 1, d.c, 1, 1, 1, 0, 0); });
    EXPECT_EQ(text.rfind("Failed to find output", 0), 0u) << text;
}

// ---------------------------------------------------------------------------------------------------------
// Whole transactions from the fakes

// The account's keys as the faucet needs them.
struct Keys {
    zp::SaplingDiversifiableFullViewingKey sapling;
    zp::OrchardFullViewingKey orchard;
    zp::SaplingPaymentAddress sapling_address() const { return sapling.default_address().second; }
    zp::OrchardPaymentAddress orchard_address() const { return orchard.address(zp::DiversifierIndex{}); }
    zp::Bytes32 sapling_ovk() const { return sapling.fvk.ovk; }
    zp::Bytes32 orchard_ovk() const { return orchard.dk_ovk(zp::Scope::External).second; }
};

// Someone outside the wallet.
struct Outside {
    zp::SaplingPaymentAddress sapling;
    zp::OrchardPaymentAddress orchard;
    Outside() {
        const std::vector<std::uint8_t> seed(32, 0x99);
        sapling = zp::SaplingExtendedSpendingKey::master(seed).to_dfvk().default_address().second;
        orchard = zp::OrchardExtendedSpendingKey::master(seed).to_full_viewing_key().address(
            zp::DiversifierIndex{});
    }
};

std::vector<std::uint8_t> vec(const zp::Hash32& h) {
    return {h.begin(), h.end()};
}

// A wallet database file with one account from a phrase, and what a synchronisation would have stored of
// the faucet's payments to it.
struct Wallet {
    test::TempDir dir;
    std::string path = dir.file("wallet.db");
    db::Connection c{[&] {
        db::OpenOptions o;
        o.filename = path;
        return o;
    }()};
    Network network = Network::regtest(false);
    std::uint32_t account = 0;
    Keys keys;
    std::map<std::vector<std::uint8_t>, std::uint32_t> id_tx;

    Wallet() {
        db::create_schema(c);
        wire::NewAccount na;
        na.name = "phrase";
        na.restore = true;
        na.key = kPhrase;
        na.useInternal = true;
        na.birth = 1;
        account = account::new_account(network, c, na);
        keys = {*account::get_sapling_vk(c, account), *account::get_orchard_vk(c, account)};
    }
    // The rows synchronisation leaves for a mined payment: its transaction and each of the wallet's notes.
    std::uint32_t record(const test::FaucetPayment& p, std::uint32_t height, bool owned = true) {
        c.prepare("INSERT INTO transactions(txid, height, account, time) VALUES (?, ?, ?, 0)")
            .bind_all(vec(p.txid), height, account)
            .run();
        const auto id = std::uint32_t(c.last_insert_rowid());
        id_tx[vec(p.txid)] = id;
        for (const auto& note : p.notes)
            if (owned)
                add_note(note, id, height);
        return id;
    }
    void add_note(const test::PaidNote& note, std::uint32_t id, std::uint32_t height) {
        const std::uint64_t value = note.sapling ? note.sapling->value : note.orchard->value;
        std::vector<std::uint8_t> nf = vec(note.commitment);
        nf[0] ^= 0x5A; // unique per note; the value plays no part here
        c.prepare(
             "INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, cmx) VALUES (?, ?, ?, 0, "
             "?, ?, ?, ?)")
            .bind_all(height, account, std::uint32_t(note.pool), nf, id, std::int64_t(value),
                      vec(note.commitment))
            .run();
    }
    void drop_note(const test::PaidNote& note) {
        c.prepare("DELETE FROM notes WHERE cmx = ?").bind(1, vec(note.commitment)).run();
    }
    std::uint32_t note_of(const zp::Hash32& cmx) {
        auto s = c.prepare("SELECT id_note FROM notes WHERE cmx = ?");
        s.bind(1, vec(cmx));
        return s.step() ? s.u32(0) : 0;
    }
    struct Detail {
        bool details;
        std::optional<std::int64_t> tpe;
        std::int64_t value, fee;
    };
    Detail detail(std::uint32_t id) {
        auto s = c.prepare("SELECT details, tpe, value, fee FROM transactions WHERE id_tx = ?");
        s.bind(1, id);
        EXPECT_TRUE(s.step());
        return {s.boolean(0), s.opt_i64(1), s.i64(2), s.i64(3)};
    }
    std::int64_t pending(std::optional<std::uint32_t> of = std::nullopt) {
        auto s = c.prepare("SELECT COUNT(*) FROM transactions WHERE account = ? AND details = 0");
        s.bind(1, of.value_or(account));
        s.step();
        return s.i64(0);
    }
};

// The faucet's payments of the main case, mined at the heights returned.
struct Scenario {
    test::FaucetPayment incoming; // text to Sapling, empty to Orchard, arbitrary to Ironwood, plus an outside
                                  // transparent output
    test::FaucetPayment outgoing; // to outside Sapling and Orchard addresses under the account's keys
    test::FaucetPayment shape;    // 1 transparent input, 2 transparent outputs, 2 Orchard actions
    std::uint32_t incoming_height = 0, outgoing_height = 0, shape_height = 0;
    zp::TransparentAddress outside_taddr{zp::TransparentAddress::Kind::P2pkh, {7, 7, 7}};
};

Scenario pay_scenario(ZcashChain& chain, const Keys& keys) {
    const Outside outside;
    Scenario s;
    chain.mine_to(251); // Ironwood is active from 250
    s.incoming = chain.pay({test::SaplingRecipient{keys.sapling_address(), 150000, text_memo("abc")},
                            test::OrchardRecipient{keys.orchard_address(), 260000, empty_memo()},
                            test::OrchardRecipient{keys.orchard_address(), 370000, arbitrary_memo(),
                                                   test::ShieldedPool::Ironwood},
                            test::TransparentRecipient{s.outside_taddr, 40000}});
    s.incoming_height = chain.mine().height;
    s.outgoing =
        chain.pay({test::SaplingRecipient{outside.sapling, 11000, text_memo("thanks"), keys.sapling_ovk()},
                   test::OrchardRecipient{outside.orchard, 22000, text_memo("for lunch"),
                                          test::ShieldedPool::Orchard, keys.orchard_ovk()}});
    s.outgoing_height = chain.mine().height;
    s.shape = chain.pay({test::TransparentRecipient{s.outside_taddr, 5000},
                         test::OrchardRecipient{keys.orchard_address(), 6000, text_memo("shape")}});
    s.shape_height = chain.mine().height;
    chain.mine_to(s.shape_height + 3);
    return s;
}

// What the main case leaves in the database, whichever server answered.
void expect_main_rows(Wallet& w, const Scenario& s, const ZcashChain& chain) {
    const auto in = w.id_tx.at(vec(s.incoming.txid));
    const auto out = w.id_tx.at(vec(s.outgoing.txid));
    const auto shape = w.id_tx.at(vec(s.shape.txid));
    const Outside outside;
    const auto ntype = zp::NetworkType::Regtest;

    const auto memos = memo_rows(w.c);
    // The text memo of the Sapling note, the arbitrary one of the Ironwood note, the two outgoing memos
    // and the shape payment's; the empty memo of the Orchard note leaves nothing.
    ASSERT_EQ(memos.size(), 5u);
    EXPECT_EQ(memos[0].tx, in);
    EXPECT_EQ(memos[0].pool, kSaplingPool);
    EXPECT_EQ(memos[0].vout, 0);
    EXPECT_EQ(memos[0].text, std::optional<std::string>("abc"));
    EXPECT_EQ(memos[0].bytes, bytes(text_memo("abc")));
    EXPECT_EQ(memos[0].note, std::optional<std::int64_t>(w.note_of(s.incoming.notes[0].commitment)));
    EXPECT_EQ(memos[0].output, std::nullopt);
    EXPECT_EQ(memos[0].height, s.incoming_height);
    EXPECT_EQ(memos[1].tx, in);
    EXPECT_EQ(memos[1].pool, kIronwoodPool);
    EXPECT_EQ(memos[1].vout, std::int64_t(s.incoming.notes[2].output_index));
    EXPECT_EQ(memos[1].text, std::nullopt);
    EXPECT_EQ(memos[1].bytes, bytes(arbitrary_memo()));
    EXPECT_EQ(memos[1].note, std::optional<std::int64_t>(w.note_of(s.incoming.notes[2].commitment)));

    const auto outputs = output_rows(w.c);
    std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, OutputRow> by_place;
    for (const auto& o : outputs) {
        EXPECT_EQ(o.account, w.account);
        by_place[{o.tx, o.pool, o.vout}] = o;
    }
    // Every transparent output is recorded, the faucet's change included.
    for (const auto& [payment, id] : {std::pair{&s.incoming, in}, {&s.outgoing, out}, {&s.shape, shape}}) {
        const auto found = chain.find_transaction(payment->txid);
        ASSERT_TRUE(found);
        const auto& vout = found->tx->tx.vout;
        for (std::size_t i = 0; i < vout.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(by_place.count({id, 0, std::int64_t(i)}));
            const auto& row = by_place.at({id, 0, std::int64_t(i)});
            EXPECT_EQ(row.value, vout[i].value);
            const bool to_outside = vout[i].script_pubkey == ZcashChain::script_of(s.outside_taddr);
            EXPECT_EQ(row.address, zp::encode_transparent_address(
                                       to_outside ? s.outside_taddr : chain.faucet_address(), ntype));
            EXPECT_EQ(row.height, found->height);
        }
    }
    // The outgoing payments, recovered with the outgoing viewing keys: a Sapling address and an Orchard-only
    // unified address, each with its memo tied to the output and to no note.
    ASSERT_TRUE(by_place.count({out, kSaplingPool, 0}));
    const auto& sent_sapling = by_place.at({out, kSaplingPool, 0});
    EXPECT_EQ(sent_sapling.address, zp::encode_sapling_address(outside.sapling, ntype));
    EXPECT_EQ(sent_sapling.value, 11000);
    EXPECT_EQ(sent_sapling.height, s.outgoing_height);
    ASSERT_TRUE(by_place.count({out, kOrchardPool, 0}));
    const auto& sent_orchard = by_place.at({out, kOrchardPool, 0});
    zp::UnifiedAddress orchard_only;
    orchard_only.orchard = outside.orchard;
    EXPECT_EQ(sent_orchard.address, orchard_only.encode(ntype));
    EXPECT_EQ(zp::UnifiedAddress::decode(sent_orchard.address, ntype).orchard, outside.orchard);
    EXPECT_FALSE(zp::UnifiedAddress::decode(sent_orchard.address, ntype).sapling);
    EXPECT_FALSE(zp::UnifiedAddress::decode(sent_orchard.address, ntype).transparent);
    EXPECT_EQ(sent_orchard.value, 22000);
    EXPECT_FALSE(by_place.count({out, kOrchardPool, 1})) << "the padding action is nobody's";
    EXPECT_FALSE(by_place.count({in, kOrchardPool, 0})) << "received notes make no output row";
    EXPECT_EQ(memos[2].tx, out);
    EXPECT_EQ(memos[2].pool, kSaplingPool);
    EXPECT_EQ(memos[2].text, std::optional<std::string>("thanks"));
    EXPECT_EQ(memos[2].output, std::optional<std::int64_t>(sent_sapling.id));
    EXPECT_EQ(memos[2].note, std::nullopt);
    EXPECT_EQ(memos[3].tx, out);
    EXPECT_EQ(memos[3].pool, kOrchardPool);
    EXPECT_EQ(memos[3].text, std::optional<std::string>("for lunch"));
    EXPECT_EQ(memos[3].output, std::optional<std::int64_t>(sent_orchard.id));
    EXPECT_EQ(memos[3].note, std::nullopt);
    EXPECT_EQ(memos[4].tx, shape);
    EXPECT_EQ(memos[4].text, std::optional<std::string>("shape"));

    // Fee estimates: incoming has 1 transparent input and 2 outputs (outside and change), 1 Sapling
    // output, 2 Orchard and 2 Ironwood actions (each padded); outgoing has 1 input, 1 output (change),
    // 1 Sapling output, 2 Orchard actions; the shape payment is the 20000 case.
    const auto in_tx = chain.find_transaction(s.incoming.txid)->tx->tx;
    ASSERT_EQ(in_tx.vin.size(), 1u);
    ASSERT_EQ(in_tx.vout.size(), 2u);
    ASSERT_EQ(in_tx.orchard->actions.size(), 2u);
    ASSERT_EQ(in_tx.ironwood->actions.size(), 2u);
    const auto out_tx = chain.find_transaction(s.outgoing.txid)->tx->tx;
    ASSERT_EQ(out_tx.vin.size(), 1u);
    ASSERT_EQ(out_tx.vout.size(), 1u);
    ASSERT_EQ(out_tx.sapling->outputs.size(), 1u);
    const auto shape_tx = chain.find_transaction(s.shape.txid)->tx->tx;
    ASSERT_EQ(shape_tx.vin.size(), 1u);
    ASSERT_EQ(shape_tx.vout.size(), 2u);
    ASSERT_EQ(shape_tx.orchard->actions.size(), 2u);
    ASSERT_FALSE(shape_tx.sapling);
    EXPECT_EQ(w.detail(in).fee, 5000 * (2 + 2 + 2 + 2));
    EXPECT_EQ(w.detail(out).fee, 5000 * (1 + 2 + 2));
    EXPECT_EQ(w.detail(shape).fee, 20000);

    // Kinds and values: the incoming and shape payments were received; the outgoing one left no rows of the
    // account behind, a self-transfer of nothing.
    EXPECT_EQ(w.detail(in).tpe, std::optional<std::int64_t>(1));
    EXPECT_EQ(w.detail(in).value, 150000 + 260000 + 370000);
    EXPECT_EQ(w.detail(shape).tpe, std::optional<std::int64_t>(1));
    EXPECT_EQ(w.detail(shape).value, 6000);
    EXPECT_EQ(w.detail(out).tpe, std::optional<std::int64_t>(0));
    EXPECT_EQ(w.pending(), 0);
}

struct LwdCase {
    FakeLightwalletd server{ZcashChain(Network::regtest(false))};
    asio::io_context io;
    std::unique_ptr<net::LwdServer> client;

    void connect() {
        wire::Coin c;
        c.coin = 2;
        c = api::coin::coin_set_lwd(c, 0, server.url());
        std::unique_ptr<net::LwdServer> opened;
        run(io, [](wire::Coin c, std::unique_ptr<net::LwdServer>& out) -> asio::awaitable<void> {
            auto open = coin::client(std::move(c));
            out = co_await std::move(open);
        }(c, opened));
        client = std::move(opened);
    }
};

TEST(TransactionDetails, FromTheLightwalletdFakeGiveMemosOutputsFeesAndKinds) {
    Wallet w;
    LwdCase f;
    Scenario s;
    f.server.with_chain([&](ZcashChain& chain) { s = pay_scenario(chain, w.keys); });
    w.record(s.incoming, s.incoming_height);
    w.record(s.outgoing, s.outgoing_height, false);
    w.record(s.shape, s.shape_height);
    f.connect();

    run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account));
    EXPECT_EQ(f.server.calls("GetTransaction"), 3) << "one request per pending transaction";
    f.server.read_chain([&](const ZcashChain& chain) {
        expect_main_rows(w, s, chain);
        return 0;
    });

    // A second call finds nothing pending and asks the server nothing.
    const auto memos = memo_rows(w.c).size();
    run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account));
    EXPECT_EQ(f.server.calls("GetTransaction"), 3);
    EXPECT_EQ(memo_rows(w.c).size(), memos);
}

TEST(TransactionDetails, AnAccountWithoutPendingRowsAsksNothing) {
    Wallet w;
    LwdCase f;
    f.connect();
    // Another account's pending row is not this account's business.
    w.c.prepare("INSERT INTO transactions(txid, height, account) VALUES (x'00', 5, ?)")
        .bind(1, w.account + 1)
        .run();
    run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account));
    EXPECT_EQ(f.server.calls("GetTransaction"), 0);
}

TEST(TransactionDetails, FailuresStopThePassAndLeaveTheRestPending) {
    Wallet w;
    LwdCase f;
    Scenario s;
    f.server.with_chain([&](ZcashChain& chain) { s = pay_scenario(chain, w.keys); });
    const auto in = w.record(s.incoming, s.incoming_height);
    const auto shape = w.record(s.shape, s.shape_height);
    f.connect();

    // The synchronizer never stored either received Orchard note: their memos cannot be tied to them. The
    // pending rows come in the database's order, so whichever comes first fails and the other stays
    // pending without a download.
    w.drop_note(s.incoming.notes[1]);
    w.drop_note(s.shape.notes[0]);
    std::string text = error_of([&] { run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account)); });
    EXPECT_EQ(text.rfind("Failed to find note", 0), 0u) << text;
    EXPECT_EQ(w.pending(), 2);
    EXPECT_EQ(f.server.calls("GetTransaction"), 1);
    // What the failed transaction wrote before the error (its two transparent outputs, and the incoming
    // one's Sapling memo) stays, and is harmless on the next pass.
    EXPECT_EQ(output_rows(w.c).size(), 2u);

    // With the Orchard notes back and the Sapling note gone, the pass completes: a Sapling note without
    // its row is no error.
    w.add_note(s.incoming.notes[1], in, s.incoming_height);
    w.add_note(s.shape.notes[0], shape, s.shape_height);
    w.drop_note(s.incoming.notes[0]);
    run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account));
    EXPECT_TRUE(w.detail(in).details);
    EXPECT_TRUE(w.detail(shape).details);
    EXPECT_EQ(w.pending(), 0);
    EXPECT_EQ(output_rows(w.c).size(), 4u) << "no output row twice";
    const auto memos = memo_rows(w.c);
    ASSERT_EQ(memos.size(), 3u) << "abc, the Ironwood memo, the shape memo; none twice";
    EXPECT_EQ(memos[0].text, std::optional<std::string>("abc"));
}

// A key row whose key is not stored yet (empty) is an account without that key: its pool is skipped, not
// a failure, and its bundle still counts for the fee.
TEST(TransactionDetails, AnEmptyStoredKeySkipsItsPools) {
    Wallet w;
    LwdCase f;
    Scenario s;
    f.server.with_chain([&](ZcashChain& chain) { s = pay_scenario(chain, w.keys); });
    const auto in = w.record(s.incoming, s.incoming_height);
    w.c.prepare("UPDATE orchard_accounts SET xvk = x'' WHERE account = ?").bind(1, w.account).run();
    f.connect();
    run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account));
    const auto memos = memo_rows(w.c);
    ASSERT_EQ(memos.size(), 1u) << "the Sapling memo only";
    EXPECT_EQ(memos[0].pool, kSaplingPool);
    EXPECT_EQ(w.detail(in).fee, 5000 * (2 + 2 + 2 + 2));
    EXPECT_TRUE(w.detail(in).details);

    // A stored key that does not decode is a fault of the database, reported.
    w.c.prepare("UPDATE sapling_accounts SET xvk = x'0102' WHERE account = ?").bind(1, w.account).run();
    w.c.prepare("UPDATE transactions SET details = 0 WHERE id_tx = ?").bind(1, in).run();
    const std::string text =
        error_of([&] { run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account)); });
    EXPECT_NE(text.find("Sapling viewing key"), std::string::npos) << text;
}

// A fresh pass on a database where the Sapling note was never recorded.
TEST(TransactionDetails, AReceivedSaplingNoteWithoutItsRowKeepsItsMemoWithNoNote) {
    Wallet w;
    LwdCase f;
    Scenario s;
    f.server.with_chain([&](ZcashChain& chain) { s = pay_scenario(chain, w.keys); });
    w.record(s.incoming, s.incoming_height);
    w.drop_note(s.incoming.notes[0]);
    f.connect();
    run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account));
    const auto memos = memo_rows(w.c);
    ASSERT_EQ(memos.size(), 2u);
    EXPECT_EQ(memos[0].text, std::optional<std::string>("abc"));
    EXPECT_EQ(memos[0].note, std::nullopt);
    EXPECT_EQ(memos[0].output, std::nullopt);
    EXPECT_EQ(w.pending(), 0);
}

TEST(TransactionDetails, ServerAndDatabaseFailuresAreNamed) {
    Wallet w;
    LwdCase f;
    Scenario s;
    f.server.with_chain([&](ZcashChain& chain) { s = pay_scenario(chain, w.keys); });
    f.connect();

    // A transaction the server does not know: its error, unchanged, and nothing written.
    w.c.prepare("INSERT INTO transactions(txid, height, account) VALUES (?, 5, ?)")
        .bind_all(std::vector<std::uint8_t>(32, 0xEE), w.account)
        .run();
    const std::string direct = error_of([&] {
        run(f.io, [](net::LwdServer& client, Network network) -> asio::awaitable<void> {
            auto download = client.transaction(network, std::vector<std::uint8_t>(32, 0xEE));
            co_await std::move(download);
        }(*f.client, w.network));
    });
    ASSERT_NE(direct, "(no error)");
    const std::string text =
        error_of([&] { run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account)); });
    EXPECT_EQ(text, direct);
    EXPECT_TRUE(output_rows(w.c).empty());
    EXPECT_EQ(w.pending(), 1);

    // A server that answers with another transaction than the one asked for: refused, nothing written.
    const auto recorded = w.record(s.incoming, s.incoming_height);
    f.server.answer_transaction_with(s.incoming.txid, s.shape.txid);
    const std::string swapped = error_of(
        [&] { run(f.io, decrypt_memo(w.network, w.c, *f.client, w.account, vec(s.incoming.txid))); });
    EXPECT_EQ(swapped.rfind("The server sent another transaction than ", 0), 0u) << swapped;
    EXPECT_TRUE(output_rows(w.c).empty());
    EXPECT_TRUE(memo_rows(w.c).empty());
    f.server.clear_faults();
    w.c.prepare("DELETE FROM notes WHERE tx = ?").bind(1, recorded).run();
    w.c.prepare("DELETE FROM transactions WHERE id_tx = ?").bind(1, recorded).run();

    // A transaction the server knows but that has no row of this account.
    const std::string missing = error_of(
        [&] { run(f.io, decrypt_memo(w.network, w.c, *f.client, w.account, vec(s.incoming.txid))); });
    EXPECT_EQ(missing.rfind("Failed to find transaction", 0), 0u) << missing;
    EXPECT_TRUE(output_rows(w.c).empty());
}

// The bridge operation for the context's current account, over a Zebra node this time: the same rows.
TEST(TransactionDetails, TheBridgeOperationRunsForTheContextsAccountOverAZebraNode) {
    constexpr std::int32_t kFetchTxDetails = 50;
    Wallet w;
    ZcashChain chain(Network::regtest(false));
    const Scenario s = pay_scenario(chain, w.keys);
    test::FakeZebra node(chain);
    w.record(s.incoming, s.incoming_height);
    w.record(s.outgoing, s.outgoing_height, false);
    w.record(s.shape, s.shape_height);
    // Another account's pending row, for a transaction the node does not know, is not this pass's.
    w.c.prepare("INSERT INTO transactions(txid, height, account) VALUES (?, 5, ?)")
        .bind_all(std::vector<std::uint8_t>(32, 0xEE), w.account + 1)
        .run();

    wire::Coin c;
    c.coin = 2;
    c = api::coin::coin_open_database(c, w.path, std::nullopt);
    c = api::coin::coin_set_lwd(c, 1, node.url());
    c = api::coin::coin_set_account(c, w.account);
    test::success_void(test::call_async(kFetchTxDetails, test::Args() << c));
    expect_main_rows(w, s, chain);
    EXPECT_EQ(node.calls("getrawtransaction"), 3);

    // For that other account the node's refusal comes back as the operation's error, and the row stays.
    c = api::coin::coin_set_account(c, w.account + 1);
    const auto [action, text] = test::failure(test::call_async(kFetchTxDetails, test::Args() << c));
    EXPECT_EQ(action, 1);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(w.pending(w.account + 1), 1);
    EXPECT_EQ(node.calls("getrawtransaction"), 4);
    coin::close_pool(w.path);
}

// A transaction built here rather than by the faucet: a transparent output whose script pays no address,
// and Orchard actions whose notes are of an issued asset, in the issued-asset form's longer encrypted notes.
TEST(TransactionDetails, IssuedAssetActionsAndNonStandardScriptsOfADownloadedTransaction) {
    Wallet w;
    const Outside outside;
    const std::array<std::uint8_t, 32> desc{1, 2, 3};
    const zp::Bytes32 asset = ruze::asset_base_of(std::vector<std::uint8_t>(32, 0x42), desc);
    std::uint64_t counter = 0;
    // One action carrying an issued-asset note to `to`, recoverable under `ovk`.
    auto action_for = [&](const zp::OrchardPaymentAddress& to, std::uint64_t value, const zp::Memo& memo,
                          const zp::Bytes32& ovk) {
        zp::OrchardNote note;
        note.d = to.d;
        note.pk_d = to.pk_d.to_bytes();
        note.value = value;
        note.rho = zp::PallasBase::from_u64(1000 + ++counter);
        note.rseed.fill(std::uint8_t(0x30 + counter));
        note.lead_byte = 3;
        note.asset_base = asset;
        const zp::Bytes32 cv =
            zp::orchard_value_commitment(zp::PallasScalar::from_u64(counter), zp::PallasScalar::from_u64(7))
                .to_bytes();
        const auto enc = zp::orchard_encrypt_note(note, memo, ovk, cv);
        EXPECT_TRUE(enc.has_value());
        zp::OrchardAction a;
        a.cv = cv;
        a.nullifier = note.rho.to_bytes();
        a.cmx = *zp::orchard_cmx(note);
        a.ephemeral_key = enc->ephemeral_key;
        a.out_ciphertext = enc->out_ciphertext;
        zp::set_note_ciphertext(a, enc->enc_ciphertext);
        EXPECT_TRUE(a.enc_ciphertext_tail);
        return a;
    };
    zp::Transaction tx;
    tx.version = 6;
    tx.version_group_id = zp::kV6AssetVersionGroupId;
    tx.vin.resize(1);
    tx.vout.push_back({0, {0x6A, 0x03, 'a', 'b', 'c'}});
    tx.vout.push_back(
        {4000, ZcashChain::script_of(zp::TransparentAddress{zp::TransparentAddress::Kind::P2sh, {9}})});
    tx.orchard.emplace();
    const zp::Bytes32 stranger_ovk{0xAB};
    tx.orchard->actions.push_back(action_for(w.keys.orchard_address(), 70, text_memo("gold in"), stranger_ovk));
    tx.orchard->actions.push_back(action_for(outside.orchard, 30, text_memo("gold out"), w.keys.orchard_ovk()));
    tx.orchard->actions.push_back(action_for(w.keys.orchard_address(), 5, arbitrary_memo(), stranger_ovk));
    // Another wallet's note, sent under another wallet's key: nobody's here.
    tx.orchard->actions.push_back(action_for(outside.orchard, 9, text_memo("not ours"), stranger_ovk));
    ASSERT_TRUE(tx.asset_form());

    const std::vector<std::uint8_t> txid(32, 0x77);
    const auto id_tx = [&] {
        w.c.prepare("INSERT INTO transactions(txid, height, account) VALUES (?, 300, ?)")
            .bind_all(txid, w.account)
            .run();
        return std::uint32_t(w.c.last_insert_rowid());
    }();
    // The synchronizer recorded the first note (its issue is not this test's), not the third.
    std::vector<std::uint8_t> nf(32, 0x61);
    w.c.prepare("INSERT INTO notes(height, account, pool, scope, nullifier, tx, value, cmx) VALUES (300, ?, "
                "2, 0, ?, "
                "?, 70, ?)")
        .bind_all(w.account, nf, id_tx, vec(tx.orchard->actions[0].cmx))
        .run();
    const auto owned = std::uint32_t(w.c.last_insert_rowid());

    decrypt_transaction(w.network, w.c, w.account, txid, 301, tx);

    const auto outputs = output_rows(w.c);
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[0].pool, kTransparentPool);
    EXPECT_EQ(outputs[0].address, "") << "a script that pays no address";
    EXPECT_EQ(outputs[0].value, 0);
    EXPECT_EQ(outputs[0].height, 301) << "the height the server gave, not the stored one";
    EXPECT_EQ(outputs[1].address.substr(0, 2), "t2");
    zp::UnifiedAddress theirs, ours;
    theirs.orchard = outside.orchard;
    ours.orchard = w.keys.orchard_address();
    EXPECT_EQ(outputs[2].pool, kOrchardPool);
    EXPECT_EQ(outputs[2].vout, 1);
    EXPECT_EQ(outputs[2].address, theirs.encode(zp::NetworkType::Regtest));
    EXPECT_EQ(outputs[2].value, 30);
    // An asset note of the account's own that the synchronizer did not record counts as one it sent.
    EXPECT_EQ(outputs[3].vout, 2);
    EXPECT_EQ(outputs[3].address, ours.encode(zp::NetworkType::Regtest));
    EXPECT_EQ(outputs[3].value, 5);

    const auto memos = memo_rows(w.c);
    ASSERT_EQ(memos.size(), 3u);
    EXPECT_EQ(memos[0].vout, 0);
    EXPECT_EQ(memos[0].text, std::optional<std::string>("gold in"));
    EXPECT_EQ(memos[0].note, std::optional<std::int64_t>(owned));
    EXPECT_EQ(memos[0].output, std::nullopt);
    EXPECT_EQ(memos[1].vout, 1);
    EXPECT_EQ(memos[1].text, std::optional<std::string>("gold out"));
    EXPECT_EQ(memos[1].output, std::optional<std::int64_t>(outputs[2].id));
    EXPECT_EQ(memos[2].vout, 2);
    EXPECT_EQ(memos[2].text, std::nullopt);
    EXPECT_EQ(memos[2].output, std::optional<std::int64_t>(outputs[3].id));
    // 1 transparent input against 2 outputs, 4 Orchard actions.
    EXPECT_EQ(w.detail(id_tx).fee, 5000 * (2 + 4));
    EXPECT_FALSE(w.detail(id_tx).details) << "marking is the pass's, after the summary";

    // A second run adds nothing and keeps every row.
    decrypt_transaction(w.network, w.c, w.account, txid, 301, tx);
    EXPECT_EQ(output_rows(w.c).size(), 4u);
    EXPECT_EQ(memo_rows(w.c).size(), 3u);
}

// The rows the transparent side of a synchronisation stores, not the fixture's, are what the pass completes.
TEST(TransactionDetails, CompleteWhatATransparentSynchronisationStored) {
    Wallet w;
    LwdCase f;
    std::string address;
    {
        auto q =
            w.c.prepare("SELECT address FROM transparent_address_accounts WHERE account = ? AND scope = 0 "
                        "ORDER BY dindex LIMIT 1");
        q.bind(1, w.account);
        ASSERT_TRUE(q.step());
        address = q.text(0);
    }
    const auto taddr = zp::decode_transparent_address(address, zp::NetworkType::Regtest);
    test::FaucetPayment paid;
    std::uint32_t tip = 0;
    f.server.with_chain([&](ZcashChain& chain) {
        chain.mine_to(5);
        paid = chain.pay({test::TransparentRecipient{taddr, 123456}});
        chain.mine_to(8);
        tip = chain.tip_height();
    });
    f.connect();
    auto cancel = sync::CancelSender::create();
    const auto receiver = cancel.subscribe(f.io.get_executor());
    bool completed = false;
    run(f.io,
        [](Wallet& w, net::LwdServer& client, std::uint32_t tip, sync::CancelReceiver receiver,
           bool& completed) -> asio::awaitable<void> {
            // The scan holds references to its arguments: they live in this frame.
            const std::vector<std::uint32_t> accounts{w.account};
            auto scan = sync::transparent_sync(w.network, w.c, client, accounts, 1, tip, 5, receiver);
            completed = co_await std::move(scan);
        }(w, *f.client, tip, receiver, completed));
    ASSERT_TRUE(completed);
    ASSERT_EQ(w.pending(), 1);

    run(f.io, fetch_tx_details(w.network, w.c, *f.client, w.account));
    EXPECT_EQ(w.pending(), 0);
    auto q = w.c.prepare("SELECT id_tx, tpe, value, fee FROM transactions WHERE account = ? AND txid = ?");
    q.bind_all(w.account, vec(paid.txid));
    ASSERT_TRUE(q.step()) << "the synchronisation stores the id in the byte order the details look it up in";
    EXPECT_EQ(q.i64(1), 1);
    EXPECT_EQ(q.i64(2), 123456);
    EXPECT_EQ(q.i64(3), 10000) << "1 input, 2 outputs";
    const auto outputs = output_rows(w.c);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].address, address);
    EXPECT_EQ(outputs[0].value, 123456);
    EXPECT_EQ(outputs[0].tx, q.i64(0));
    EXPECT_TRUE(memo_rows(w.c).empty()) << "transparent outputs carry no memo";
}

// After a real synchronisation run over the lightwalletd fake: the run stores the notes and transactions,
// its last step completes them, and a payment spending the account's note to outsiders shows its recipients.
TEST(TransactionDetails, AfterARealSynchronisationRunMemosAndOutgoingRecipientsAreStored) {
    Wallet w;
    LwdCase f;
    const Outside outside;
    test::FaucetPayment incoming;
    std::uint32_t tip = 0;
    f.server.with_chain([&](ZcashChain& chain) {
        chain.mine_to(251);
        incoming = chain.pay({test::SaplingRecipient{w.keys.sapling_address(), 150000, text_memo("abc")},
                              test::OrchardRecipient{w.keys.orchard_address(), 260000, empty_memo()},
                              test::OrchardRecipient{w.keys.orchard_address(), 370000, arbitrary_memo(),
                                                     test::ShieldedPool::Ironwood}});
        chain.mine_to(255);
        tip = chain.tip_height();
    });
    auto pool = coin::Pool::create([&] {
        db::OpenOptions o;
        o.filename = w.path;
        return o;
    }());
    const std::string url = f.server.url();
    const sync::ClientFactory open = [url]() -> asio::awaitable<std::unique_ptr<net::LwdServer>> {
        auto connect = coin::connect_direct(url);
        co_return co_await std::move(connect);
    };
    sync::RunSettings settings;
    settings.stall_period = std::chrono::seconds(20);
    const auto synchronize = [&](std::uint32_t height) {
        std::optional<std::uint32_t> reached;
        run(f.io,
            [](Wallet& w, std::shared_ptr<coin::Pool> pool, sync::ClientFactory open, std::uint32_t height,
               sync::RunSettings settings, std::optional<std::uint32_t>& reached) -> asio::awaitable<void> {
                auto whole = sync::synchronize_impl(w.network, std::move(pool), std::move(open), {w.account},
                                                    height, settings, [](std::uint32_t, std::uint32_t) {});
                reached = co_await std::move(whole);
            }(w, pool, open, height, settings, reached));
        return reached;
    };
    ASSERT_EQ(synchronize(tip), std::optional<std::uint32_t>(tip));
    EXPECT_EQ(w.pending(), 0) << "the run's last step detailed what it stored";
    auto memos = memo_rows(w.c);
    ASSERT_EQ(memos.size(), 2u) << "the text and the arbitrary memo; the empty one is no row";
    EXPECT_EQ(memos[0].text, std::optional<std::string>("abc"));
    EXPECT_EQ(memos[0].note, std::optional<std::int64_t>(w.note_of(incoming.notes[0].commitment)));
    EXPECT_EQ(memos[1].pool, kIronwoodPool);
    EXPECT_EQ(memos[1].bytes, bytes(arbitrary_memo()));
    EXPECT_EQ(memos[1].note, std::optional<std::int64_t>(w.note_of(incoming.notes[2].commitment)));

    // The account spends its Orchard note (the fake checks no proof: the spend is its nullifier) to two
    // outsiders, under its outgoing viewing keys.
    std::vector<std::uint8_t> nf;
    {
        auto q = w.c.prepare("SELECT nullifier FROM notes WHERE account = ? AND pool = 2");
        q.bind(1, w.account);
        ASSERT_TRUE(q.step());
        nf = q.blob(0);
    }
    ASSERT_EQ(nf.size(), 32u);
    test::FaucetPayment outgoing;
    f.server.with_chain([&](ZcashChain& chain) {
        test::PayOptions options;
        zp::Hash32 spent{};
        std::copy(nf.begin(), nf.end(), spent.begin());
        options.orchard_nullifiers = {spent};
        outgoing = chain.pay(
            {test::SaplingRecipient{outside.sapling, 11000, text_memo("thanks"), w.keys.sapling_ovk()},
             test::OrchardRecipient{outside.orchard, 22000, text_memo("for lunch"),
                                    test::ShieldedPool::Orchard, w.keys.orchard_ovk()}},
            options);
        chain.mine_to(258);
        tip = chain.tip_height();
    });
    ASSERT_EQ(synchronize(tip), std::optional<std::uint32_t>(tip));
    EXPECT_EQ(w.pending(), 0);
    auto q = w.c.prepare("SELECT id_tx, tpe, value FROM transactions WHERE account = ? AND txid = ?");
    q.bind_all(w.account, vec(outgoing.txid));
    ASSERT_TRUE(q.step()) << "the run recorded the spend";
    const auto id = q.i64(0);
    EXPECT_EQ(q.i64(1), 2) << "sent";
    EXPECT_EQ(q.i64(2), -260000);
    std::map<std::pair<std::int64_t, std::int64_t>, OutputRow> shielded;
    for (const auto& o : output_rows(w.c))
        if (o.tx == id && o.pool != kTransparentPool)
            shielded[{o.pool, o.vout}] = o;
    ASSERT_EQ(shielded.size(), 2u);
    EXPECT_EQ(shielded.at({kSaplingPool, 0}).address,
              zp::encode_sapling_address(outside.sapling, zp::NetworkType::Regtest));
    zp::UnifiedAddress orchard_only;
    orchard_only.orchard = outside.orchard;
    EXPECT_EQ(shielded.at({kOrchardPool, 0}).address, orchard_only.encode(zp::NetworkType::Regtest));
    memos = memo_rows(w.c);
    ASSERT_EQ(memos.size(), 4u);
    EXPECT_EQ(memos[2].text, std::optional<std::string>("thanks"));
    EXPECT_EQ(memos[2].output, std::optional<std::int64_t>(shielded.at({kSaplingPool, 0}).id));
    EXPECT_EQ(memos[3].text, std::optional<std::string>("for lunch"));
    EXPECT_EQ(memos[3].output, std::optional<std::int64_t>(shielded.at({kOrchardPool, 0}).id));
}

} // namespace
} // namespace zenvik::memo
