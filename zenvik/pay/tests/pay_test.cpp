// Payments from an Orchard account on the test chain: planning, signing with the placeholder prover,
// sending to the lightwalletd fake (which checks every signature, the value balance, nullifiers and anchors),
// what the recipients find; and the release engine, which stops at the first proof.

#include "pay_fixture.h"

#include "coin/coin.h"

#include <gtest/gtest.h>

#include "pay/pczt.h"
#include "zcash_protocol/address.h"
#include "zcash_protocol/reddsa.h"
#include "zcash_protocol/transaction.h"

namespace zenvik::test {
namespace {

using pay::kNoProverText;

// The placeholder prover and the loopback admission for one test; the release prover again after it.
struct TestEngine : ::testing::Test {
    void SetUp() override { pay::testing::install(); }
    void TearDown() override {
        pay::install_prover(nullptr);
        coin::set_server_admission(nullptr);
    }
};

std::string unquoted(std::string s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    return s;
}

wire::Recipient to(const std::string& address, std::uint64_t amount, std::optional<std::string> memo = {}) {
    wire::Recipient r;
    r.address = address;
    r.amount = amount;
    r.memo = std::move(memo);
    return r;
}

TEST(PayProver, TheReleaseEngineCreatesNoProof) {
    const auto net = zcash_trees::Network::regtest(false);
    EXPECT_EQ(error_of([] { pay::get_sapling_prover(); }), kNoProverText);
    EXPECT_EQ(error_of([&] { pay::get_orchard_pk(net, false); }), kNoProverText);
    EXPECT_EQ(error_of([&] { pay::get_orchard_pk(net, true); }), kNoProverText);
}

TEST_F(TestEngine, ThePlaceholderWritesZeroProofsOfThePublishedSizes) {
    const auto net = zcash_trees::Network::regtest(false);
    const auto sapling = pay::get_sapling_prover();
    EXPECT_EQ(sapling->spend_proof({}).size(), 192u);
    EXPECT_EQ(sapling->output_proof({}), pay::SaplingProof{});
    for (const std::size_t n : {2u, 3u, 51u}) {
        const auto proof =
            pay::get_orchard_pk(net, n == 3)->create_proof(std::vector<pay::OrchardActionWitness>(n), {});
        EXPECT_EQ(proof.size(), 2720 + 2272 * n);
        EXPECT_TRUE(std::all_of(proof.begin(), proof.end(), [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(PayProver, TheTestEngineAdmitsOnlyLoopbackServers) {
    using pay::testing::UrlReader;
    // Whether each reader's dialler would reach loopback: the lightwalletd channel, the node client, the
    // proxy connector.
    const struct {
        const char* url;
        bool lightwalletd, node, proxy;
    } cases[] = {
        {"http://127.0.0.1:9067", true, true, true},
        {"https://127.200.3.4", true, true, true},
        {"http://[::1]:9067", true, true, true},
        {"127.0.0.1:1080", false, false, true},
        {"socks5://127.0.0.1:9050", true, false, true},
        {"http://localhost:9067", false, false, false},
        {"https://zec.example.com:443", false, false, false},
        {"http://10.0.0.1:9067", false, false, false},
        {"http://128.0.0.1", false, false, false},
        {"http://127.0.0.1.example.com", false, false, false},
        {"http://[::ffff:127.0.0.1]:9067", false, false, false},
        {"http://[::2]", false, false, false},
        {"http://user@127.0.0.1:9067/path", true, true, true},
        {"http://127.0.0.1@example.com", false, false, false},
        // The node client ends the authority at a backslash and would dial the name before it.
        {"http://evil.example\\@127.0.0.1:8232", false, false, false},
        {"http://evil.example\\x@127.0.0.1:8232/", false, false, false},
        {"http://127.0.0.1\\@evil.example", false, false, false},
        {"http:\\\\127.0.0.1:8232", false, false, false},
        {"http://evil.example:8232\\@[::1]", false, false, false},
        // The node client skips any number of slashes after a special scheme; the text's reading does not.
        {"http:/evil.example@127.0.0.1:8232", false, false, false},
        {"http:///evil.example:8232/@127.0.0.1", false, false, false},
        {"", false, false, false},
        {"not a url", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pay::testing::is_loopback_url(c.url, UrlReader::lightwalletd), c.lightwalletd) << c.url;
        EXPECT_EQ(pay::testing::is_loopback_url(c.url, UrlReader::node), c.node) << c.url;
        EXPECT_EQ(pay::testing::is_loopback_url(c.url, UrlReader::proxy), c.proxy) << c.url;
    }

    // The check alone: nothing here opens a connection.
    wire::Coin c;
    c.url = "http://127.0.0.1:9067";
    EXPECT_NO_THROW(pay::testing::admit_loopback_only(c));
    const std::string refusal = "the engine built for tests connects only to loopback servers";
    auto far = c;
    far.url = "https://zec.example.com";
    EXPECT_EQ(error_of([&] { pay::testing::admit_loopback_only(far); }), refusal);
    auto proxied = c;
    proxied.proxy = "socks5://192.0.2.7:1080";
    EXPECT_EQ(error_of([&] { pay::testing::admit_loopback_only(proxied); }), refusal);
    auto tor = c;
    tor.useTor = true;
    EXPECT_EQ(error_of([&] { pay::testing::admit_loopback_only(tor); }), refusal);
    // A node server is read as the node client reads it.
    auto node = c;
    node.serverType = 1;
    EXPECT_NO_THROW(pay::testing::admit_loopback_only(node));
    node.url = "http://evil.example\\@127.0.0.1:8232";
    EXPECT_EQ(error_of([&] { pay::testing::admit_loopback_only(node); }), refusal);
    node.url = "socks5://127.0.0.1:9050";
    EXPECT_EQ(error_of([&] { pay::testing::admit_loopback_only(node); }), refusal);
    auto unknown = c;
    unknown.serverType = 7;
    EXPECT_EQ(error_of([&] { pay::testing::admit_loopback_only(unknown); }), refusal);
}

TEST(PayFees, ConventionalFeeAndTheShortfallText) {
    const struct {
        pay::FeeShape shape;
        std::uint64_t fee;
    } cases[] = {
        {{}, 10000},
        {{0, 1, 0, 0, 2, 0}, 15000},
        {{0, 1, 0, 1, 3, 0}, 25000},
        {{0, 0, 3, 1, 0, 0}, 15000},
        {{0, 0, 0, 0, 51, 0}, 255000},
        {{0, 0, 0, 0, 2, 2}, 20000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pay::conventional_fee(c.shape), c.fee);
    EXPECT_EQ(pay::format_zec(100000000), "1");
    EXPECT_EQ(pay::format_zec(10000), "0.0001");
    EXPECT_EQ(pay::format_zec(110000), "0.0011");
    EXPECT_EQ(pay::format_zec(123456789), "1.23456789");
    EXPECT_EQ(pay::format_zec(1), "0.00000001");
}

TEST_F(TestEngine, AnOrchardAccountPaysEveryKindOfAddressWithMemosAtTheConventionalFee) {
    PayFixture f;
    f.fund({3000000, 2000000});
    const Wallet t(7), s(8), o(9), full(10);
    zp::UnifiedAddress full_ua;
    full_ua.transparent = full.transparent;
    full_ua.sapling = full.sapling_address();
    full_ua.orchard = full.orchard_address();

    const auto package = f.plan({
        to(zp::encode_transparent_address(t.transparent, f.nt), 100000),
        to(zp::encode_sapling_address(s.sapling_address(), f.nt), 200000, "to sapling"),
        to(f.orchard_ua(o.orchard_address()), 300000, "to orchard"),
        to(full_ua.encode(f.nt), 400000, "to the full address"),
    });
    // One note spent; one transparent and one Sapling output; three Orchard actions (two payments and
    // the change): five logical actions.
    const auto plan = pay::to_plan(package);
    EXPECT_EQ(plan.fee, 25000u);
    ASSERT_EQ(plan.inputs.size(), 1u);
    EXPECT_EQ(plan.inputs[0].amount, 3000000u);
    ASSERT_EQ(plan.outputs.size(), 4u);
    const std::uint8_t pools[] = {0, 1, 2, 2};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(plan.outputs[i].pool, pools[i]) << i;
    EXPECT_EQ(plan.outputs[2].memo, "to orchard");
    EXPECT_TRUE(plan.canSign);
    EXPECT_EQ(package.orchardIndices, std::vector<std::uint64_t>{0});

    const auto id = unquoted(f.sign_and_send(package));
    ASSERT_EQ(id.size(), 64u) << id;
    const auto mined = f.server.read_chain([&](const ZcashChain& chain) {
        for (std::uint32_t h = 1; h <= chain.tip_height(); ++h)
            for (const auto& x : chain.block(h).txs)
                if (ZcashChain::display_hex(x.txid) == id)
                    return std::optional<std::pair<std::uint32_t, std::int64_t>>({x.tx.version, x.fee});
        return std::optional<std::pair<std::uint32_t, std::int64_t>>();
    });
    ASSERT_TRUE(mined) << "the fake mined what it accepted";
    EXPECT_EQ(mined->first, 5u);
    EXPECT_EQ(mined->second, 25000);

    const auto seen = [&](const Wallet& w) { return f.received_by(w, id); };
    const auto r_t = seen(t), r_s = seen(s), r_o = seen(o), r_full = seen(full);
    ASSERT_EQ(r_t.size(), 1u);
    EXPECT_EQ(r_t[0].value, 100000u);
    ASSERT_EQ(r_s.size(), 1u);
    EXPECT_EQ(r_s[0].value, 200000u);
    EXPECT_EQ(r_s[0].memo, "to sapling");
    ASSERT_EQ(r_o.size(), 1u);
    EXPECT_EQ(r_o[0].value, 300000u);
    EXPECT_EQ(r_o[0].memo, "to orchard");
    ASSERT_EQ(r_full.size(), 1u) << "a full address is paid once, at its most private receiver";
    EXPECT_EQ(r_full[0].pool, 2);
    EXPECT_EQ(r_full[0].value, 400000u);
    EXPECT_EQ(r_full[0].memo, "to the full address");
    // The change came back to the account's internal address and the spent note is gone.
    EXPECT_EQ(f.unspent(2), 5000000u - 1000000u - 25000u);
    EXPECT_EQ(f.db.count("SELECT COUNT(*) FROM notes WHERE scope = 1"), 1);
}

TEST_F(TestEngine, RefusalsAndTheExactShortfall) {
    PayFixture f;
    f.fund({100000});
    const Wallet w(4);
    const auto tex = zp::encode_tex_address(w.transparent.hash, f.nt);
    EXPECT_EQ(error_of([&] { f.plan({to(tex, 1000)}); }),
              "A TEX address can only be paid from transparent funds");

    EXPECT_EQ(error_of([&] { f.plan({to(f.orchard_ua(w.orchard_address()), 1000, std::string(513, 'm'))}); }),
              "Memo too long");
    auto bytes_memo = to(f.orchard_ua(w.orchard_address()), 1000);
    bytes_memo.memoBytes = std::vector<std::uint8_t>(513, 1);
    EXPECT_EQ(error_of([&] { f.plan({bytes_memo}); }), "Memo too long");
    EXPECT_NO_THROW(f.plan({to(f.orchard_ua(w.orchard_address()), 1000, std::string(512, 'm'))}));

    // 200,000 and a fee of 10,000 against 100,000.
    EXPECT_EQ(error_of([&] { f.plan({to(f.orchard_ua(w.orchard_address()), 200000)}); }),
              "Not enough funds, 0.0011 more ZEC required");
    // Sapling notes are not among the sources asked for.
    EXPECT_EQ(error_of([&] { f.plan({to(f.orchard_ua(w.orchard_address()), 1000)}, 2); }),
              "Not enough funds, 0.00011 more ZEC required");
    EXPECT_NE(error_of([&] { f.plan({to("zs1notanaddress", 1000)}); }).find("Invalid address"),
              std::string::npos);
    auto only_sapling = to(f.orchard_ua(w.orchard_address()), 1000);
    only_sapling.pools = 2;
    EXPECT_NE(error_of([&] { f.plan({only_sapling}); }).find("is in the pools asked for"), std::string::npos);
    EXPECT_EQ(error_of([&] {
                  f.plan({to(f.orchard_ua(w.orchard_address()), 1000),
                          to(f.orchard_ua(w.orchard_address()), ~std::uint64_t(0) - 500)});
              }),
              "Invalid amount: more than 21,000,000 ZEC")
        << "no sum wraps around";
    // A memo to a transparent receiver would be lost.
    EXPECT_EQ(
        error_of([&] { f.plan({to(zp::encode_transparent_address(w.transparent, f.nt), 1000, "lost")}); }),
        "A transparent address cannot receive a memo");
    zp::UnifiedAddress transparent_only;
    transparent_only.transparent = w.transparent;
    transparent_only.sapling = w.sapling_address();
    auto restricted = to(transparent_only.encode(f.nt), 1000, "lost too");
    restricted.pools = 1;
    EXPECT_EQ(error_of([&] { f.plan({restricted}); }), "A transparent address cannot receive a memo");
    // Locked notes are not spent.
    f.db.c.exec("UPDATE notes SET locked = 1");
    EXPECT_EQ(error_of([&] { f.plan({to(f.orchard_ua(w.orchard_address()), 1000)}); }),
              "Not enough funds, 0.00011 more ZEC required");
}

TEST_F(TestEngine, SaplingNotesOfBothScopesPayAndTheirChangeStaysInSapling) {
    PayFixture f;
    f.fund_sapling({400000, 250000});
    const Wallet w(16);
    const auto first =
        f.plan({to(zp::encode_sapling_address(w.sapling_address(), f.nt), 500000, "two spends")}, 2);
    // Two Sapling spends, the payment and the change: two logical actions.
    EXPECT_EQ(pay::to_plan(first).fee, 10000u);
    EXPECT_EQ(first.saplingIndices, (std::vector<std::uint64_t>{0, 1}));
    const auto id = unquoted(f.sign_and_send(first));
    const auto got = f.received_by(w, id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].memo, "two spends");
    EXPECT_EQ(f.unspent(1), 140000u);
    EXPECT_EQ(f.db.count("SELECT COUNT(*) FROM notes WHERE pool = 1 AND scope = 1"), 1) << "the change";
    // The change note, of the internal key, pays on: into Orchard this time.
    const auto second = f.plan({to(f.orchard_ua(w.orchard_address()), 100000)}, 2);
    f.sign_and_send(second);
    EXPECT_EQ(f.unspent(1), 140000u - 100000u - pay::to_plan(second).fee);
}

TEST_F(TestEngine, SendAllTakesTheFeeFromTheAmount) {
    PayFixture f;
    f.fund({700000, 300000});
    const Wallet w(5);
    const auto package =
        f.plan({to(zp::encode_sapling_address(w.sapling_address(), f.nt), 1000000)}, 4, true);
    // Two notes in two Orchard actions and one Sapling output, no change.
    EXPECT_EQ(pay::to_plan(package).fee, 15000u);
    EXPECT_EQ(pay::to_plan(package).outputs.at(0).amount, 985000u);
    const auto id = unquoted(f.sign_and_send(package));
    const auto got = f.received_by(w, id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, 985000u);
    EXPECT_EQ(f.unspent(2), 0u);
}

TEST_F(TestEngine, TheFeeAndTheChangeAtTheirEdges) {
    const Wallet a(31), b(32), c(33);
    {
        // Three notes to three recipients: 15,000 without change, 20,000 with a fourth output. A leftover of
        // 3,000 cannot pay for its change output, so the fee takes it.
        PayFixture f;
        f.fund({100000, 100000, 100000});
        const auto package = f.plan({to(f.orchard_ua(a.orchard_address()), 94000),
                                     to(f.orchard_ua(b.orchard_address()), 94000),
                                     to(f.orchard_ua(c.orchard_address()), 94000)});
        const auto plan = pay::to_plan(package);
        EXPECT_EQ(plan.fee, 18000u);
        EXPECT_EQ(plan.outputs.size(), 3u) << "no change output";
        const auto id = unquoted(f.sign_and_send(package));
        for (const auto* w : {&a, &b, &c}) {
            const auto got = f.received_by(*w, id);
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].value, 94000u);
        }
        EXPECT_EQ(f.unspent(2), 0u);
    }
    {
        // The first of two recipients pays the fee of a transaction with change: three outputs, 15,000.
        PayFixture f;
        f.fund({500000});
        const auto package = f.plan(
            {to(f.orchard_ua(a.orchard_address()), 100000), to(f.orchard_ua(b.orchard_address()), 50000)}, 4,
            true);
        const auto plan = pay::to_plan(package);
        EXPECT_EQ(plan.fee, 15000u);
        ASSERT_EQ(plan.outputs.size(), 2u);
        EXPECT_EQ(plan.outputs[0].amount, 85000u);
        EXPECT_EQ(plan.outputs[1].amount, 50000u);
        const auto id = unquoted(f.sign_and_send(package));
        EXPECT_EQ(f.received_by(a, id).at(0).value, 85000u);
        EXPECT_EQ(f.received_by(b, id).at(0).value, 50000u);
        EXPECT_EQ(f.unspent(2), 350000u) << "the change";
    }
    {
        // A first recipient whose amount is the fee would receive nothing: refused, one zatoshi short.
        PayFixture f;
        f.fund({100000});
        EXPECT_EQ(error_of([&] { f.plan({to(f.orchard_ua(a.orchard_address()), 10000)}, 4, true); }),
                  "Not enough funds, 0.00000001 more ZEC required");
        const auto package = f.plan({to(f.orchard_ua(a.orchard_address()), 10001)}, 4, true);
        EXPECT_EQ(pay::to_plan(package).outputs.at(0).amount, 1u);
        EXPECT_EQ(pay::to_plan(package).fee, 10000u);
    }
}

TEST_F(TestEngine, WithIronwoodActiveAPaymentFromItsPoolIsAVersion6Transaction) {
    PayFixture f;
    f.mine_to(250);
    f.fund({1000000}, ShieldedPool::Ironwood);
    const Wallet w(6);
    const auto package = f.plan({to(f.orchard_ua(w.orchard_address()), 100000, "after the upgrade")}, 8);
    EXPECT_EQ(package.ironwoodIndices, std::vector<std::uint64_t>{0});
    const auto id = unquoted(f.sign_and_send(package));
    const auto version = f.server.read_chain([&](const ZcashChain& chain) {
        for (std::uint32_t h = 1; h <= chain.tip_height(); ++h)
            for (const auto& x : chain.block(h).txs)
                if (ZcashChain::display_hex(x.txid) == id)
                    return x.tx.version;
        return 0u;
    });
    EXPECT_EQ(version, 6u);
    const auto got = f.received_by(w, id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].pool, 3);
    EXPECT_EQ(got[0].memo, "after the upgrade");
    EXPECT_EQ(f.unspent(3), 1000000u - 100000u - 10000u);
}

TEST_F(TestEngine, ARejectedOrTamperedTransactionFails) {
    PayFixture f;
    f.fund({500000});
    const Wallet w(3);
    const auto signed_package = pay::sign_transaction(f.network, f.db.c, f.account,
                                                      f.plan({to(f.orchard_ua(w.orchard_address()), 1000)}));
    auto raw = pay::extract_transaction(signed_package);

    f.server.answer_send_with(-26, "scripted refusal");
    EXPECT_EQ(error_of([&] { f(pay::send(f.db.c, *f.client, f.server.tip_height(), raw)); }),
              "scripted refusal");

    // A binding signature off by one bit: the fake's own check refuses it.
    auto tx = zp::read_transaction(raw, f.network.consensus_branch_id(f.server.tip_height() + 1));
    tx.orchard->binding_sig[5] ^= 1;
    EXPECT_NE(
        error_of([&] { f(pay::send(f.db.c, *f.client, f.server.tip_height(), zp::write_transaction(tx))); }),
        "");
    // The untouched one goes through; once seen, its change pays the next plan.
    EXPECT_EQ(unquoted(f(pay::send(f.db.c, *f.client, f.server.tip_height(), raw))).size(), 64u);
    f.scan();

    // Another account's keys cannot sign the package, and an unsigned package does not extract.
    const auto package = f.plan({to(f.orchard_ua(w.orchard_address()), 1000)});
    EXPECT_EQ(error_of([&] { pay::sign_transaction(f.network, f.db.c, f.account + 1, package); }),
              "The transaction was prepared for another account");
    EXPECT_EQ(error_of([&] { pay::extract_transaction(package); }), "The transaction is not signed");
}

// Two payments one after the other, with no synchronisation between them, in each source pool: the second
// spends other notes than the first, which still waits in the server's pool, and a third finds nothing left.
TEST_F(TestEngine, ASentPaymentsNotesAreNotPickedAgainBeforeItIsMined) {
    const struct {
        const char* pool;
        std::uint8_t src;
        std::function<void(PayFixture&, const std::vector<std::uint64_t>&)> fund;
    } cases[] = {
        {"Orchard", 4, [](PayFixture& f, const std::vector<std::uint64_t>& v) { f.fund(v); }},
        {"Sapling", 2, [](PayFixture& f, const std::vector<std::uint64_t>& v) { f.fund_sapling(v); }},
        {"transparent", 1, [](PayFixture& f, const std::vector<std::uint64_t>& v) { f.fund_transparent(v); }},
    };
    const Wallet w(21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        PayFixture f;
        c.fund(f, {500000, 400000});
        f.server.hold_in_mempool(true);
        const auto payee = f.orchard_ua(w.orchard_address());
        std::vector<std::uint64_t> spent;
        for (int i = 0; i < 2; ++i) {
            const auto package = f.plan({to(payee, 100000)}, c.src);
            spent.push_back(pay::to_plan(package).inputs.at(0).amount.value_or(0));
            const auto raw =
                pay::extract_transaction(pay::sign_transaction(f.network, f.db.c, f.account, package));
            EXPECT_EQ(unquoted(f(pay::send(f.db.c, *f.client, f.server.tip_height(), raw))).size(), 64u)
                << "payment " << i;
        }
        EXPECT_EQ(spent, (std::vector<std::uint64_t>{500000, 400000}));
        EXPECT_EQ(error_of([&] { f.plan({to(payee, 100000)}, c.src); }),
                  "Not enough funds, 0.0011 more ZEC required");
        // Mined and seen: the change pays again.
        f.server.mine();
        f.scan();
        EXPECT_NO_THROW(f.plan({to(payee, 100000)}, 4 | 2 | 1));
    }
}

// A reservation ends when the server refuses the payment, stays when the outcome is unknown, and ends
// with the payment's expiry height when it was never mined.
TEST_F(TestEngine, AReservationEndsWithARefusalOrTheExpiryHeight) {
    PayFixture f;
    f.fund({500000});
    const Wallet w(22);
    const auto payee = f.orchard_ua(w.orchard_address());
    const auto signed_raw = [&] {
        return pay::extract_transaction(
            pay::sign_transaction(f.network, f.db.c, f.account, f.plan({to(payee, 100000)})));
    };
    const std::string none = "Not enough funds, 0.0011 more ZEC required";

    f.server.answer_send_with(-26, "scripted refusal");
    EXPECT_EQ(error_of([&] { f(pay::send(f.db.c, *f.client, f.server.tip_height(), signed_raw())); }),
              "scripted refusal");
    EXPECT_NO_THROW(f.plan({to(payee, 100000)})) << "refused: the note is free again";

    // The server fails the call: whether it took the payment is unknown, so the note stays reserved.
    f.server.fail("SendTransaction", grpc::StatusCode::UNAVAILABLE, "down");
    EXPECT_NE(error_of([&] { f(pay::send(f.db.c, *f.client, f.server.tip_height(), signed_raw())); }), "");
    EXPECT_EQ(error_of([&] { f.plan({to(payee, 100000)}); }), none);
    f.server.clear_faults();
    f.db.c.exec("DELETE FROM reserved_notes");

    // Accepted and mined, then lost to a reorganisation before the wallet saw it: the note waits out the
    // payment's expiry height, then pays again.
    const std::uint32_t planned_at = f.server.tip_height();
    const auto raw = signed_raw();
    const std::uint32_t expiry = planned_at + 1 + pay::kExpiryDelta;
    EXPECT_EQ(unquoted(f(pay::send(f.db.c, *f.client, f.server.tip_height(), raw))).size(), 64u);
    f.server.reorganize(1);
    f.mine_to(expiry - 1);
    EXPECT_EQ(error_of([&] { f.plan({to(payee, 100000)}); }), none)
        << "a block before the expiry height, the payment can still be mined";
    f.mine_to(expiry);
    EXPECT_EQ(unquoted(f.sign_and_send(f.plan({to(payee, 100000)}))).size(), 64u);
}

// A package whose spend names another randomised key than the account's own: the signer refuses it
// before anything reaches the network, in each shielded pool.
TEST_F(TestEngine, ASpendWhoseKeyWasChangedIsNotSigned) {
    const struct {
        const char* pool;
        std::uint8_t src;
    } cases[] = {{"Sapling", 2}, {"Orchard", 4}, {"Ironwood", 8}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.pool);
        PayFixture f;
        if (k.src == 2) {
            f.fund_sapling({400000});
        } else if (k.src == 4) {
            f.fund({400000});
        } else {
            f.mine_to(250);
            f.fund({400000}, ShieldedPool::Ironwood);
        }
        const Wallet w(21);
        const auto package = f.plan({to(f.orchard_ua(w.orchard_address()), 100000)}, k.src);
        auto pczt = pay::decode_pczt(package.pczt);
        auto tx = zp::read_transaction(pczt.tx, f.network.consensus_branch_id(pczt.height + 1));
        // A valid key of another signer, so the transaction still reads.
        const auto other =
            zp::redjubjub::verification_key(zp::SigKind::SpendAuth, zp::JubjubScalar::from_u64(7));
        const auto other_pallas =
            zp::redpallas::verification_key(zp::SigKind::SpendAuth, zp::PallasScalar::from_u64(7));
        bool changed = false;
        if (k.src == 2) {
            tx.sapling->spends.at(0).rk = other;
            changed = true;
        } else {
            auto& bundle = k.src == 4 ? *tx.orchard : *tx.ironwood;
            const auto& data = k.src == 4 ? pczt.orchard : pczt.ironwood;
            for (std::size_t i = 0; i < data.size() && !changed; ++i)
                if (!data[i].dummy) {
                    bundle.actions.at(i).rk = other_pallas;
                    changed = true;
                }
        }
        ASSERT_TRUE(changed) << "the package spends no note";
        pczt.tx = zp::write_transaction(tx);
        auto tampered = package;
        tampered.pczt = pay::encode_pczt(pczt);
        EXPECT_EQ(error_of([&] { pay::sign_transaction(f.network, f.db.c, f.account, tampered); }),
                  "The transaction spends a note this account cannot sign for");
        // The package as planned signs and is accepted.
        EXPECT_EQ(unquoted(f.sign_and_send(package)).size(), 64u);
    }
}

TEST(PayTransparent, TransparentFundsPayATexAddressWithoutAProof) {
    // The release engine: a payment with no shielded part needs no proof.
    PayFixture f;
    f.fund_transparent({500000, 200000});
    const Wallet w(14);
    const auto tex = zp::encode_tex_address(w.transparent.hash, f.nt);
    EXPECT_EQ(error_of([&] { f.plan({to(tex, 100000)}, 1 | 4); }),
              "A TEX address can only be paid from transparent funds");
    const auto package = f.plan({to(tex, 100000)}, 1);
    const auto plan = pay::to_plan(package);
    // One input, the payment and the change: two logical actions.
    EXPECT_EQ(plan.fee, 10000u);
    ASSERT_EQ(plan.inputs.size(), 1u);
    EXPECT_EQ(plan.inputs[0].amount, 500000u);
    EXPECT_EQ(plan.inputs[0].address, zp::encode_transparent_address(f.transparent_address(), f.nt));
    EXPECT_EQ(package.nSpends[0], 1u);
    const auto id = unquoted(f.sign_and_send(package));
    const auto got = f.received_by(w, id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, 100000u);
    EXPECT_EQ(f.unspent(0), 700000u - 100000u - 10000u) << "the change came back to the account";
}

TEST_F(TestEngine, TransparentFundsGoIntoOrchard) {
    PayFixture f;
    f.fund_transparent({300000, 300000});
    const Wallet w(15);
    const auto package = f.plan({to(f.orchard_ua(w.orchard_address()), 550000, "shielded")}, 1);
    // Two inputs (one each), two Orchard actions: four logical actions; 30,000 left for the change.
    EXPECT_EQ(pay::to_plan(package).fee, 20000u);
    const auto id = unquoted(f.sign_and_send(package));
    const auto got = f.received_by(w, id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, 550000u);
    EXPECT_EQ(got[0].memo, "shielded");
    EXPECT_EQ(f.unspent(0), 30000u);
}

TEST(PayRelease, PlanningWorksAndSigningStopsAtTheProof) {
    PayFixture f;
    f.fund({500000});
    const Wallet w(2);
    const auto package = f.plan({to(f.orchard_ua(w.orchard_address()), 1000)});
    EXPECT_EQ(pay::to_plan(package).fee, 10000u);
    EXPECT_EQ(error_of([&] { pay::sign_transaction(f.network, f.db.c, f.account, package); }), kNoProverText);
}

// The fixture's database opened as an engine context on the fake's server, as the bridge operations see it.
wire::Coin context_of(PayFixture& f) {
    wire::Coin c;
    c.coin = 2;
    c.url = f.server.url();
    c = coin::open_database(c, f.db.dir.file("scratch.db"), std::nullopt);
    c.account = f.account;
    return c;
}

asio::awaitable<std::optional<wire::MigrationEvent>> held(asio::awaitable<wire::MigrationEvent> task) {
    co_return co_await std::move(task);
}

TEST_F(TestEngine, TheOperationsPayThroughTheContext) {
    PayFixture f;
    f.fund({800000});
    const auto c = context_of(f);
    const Wallet w(17);
    wire::PaymentOptions o;
    o.srcPools = 4;
    const auto package = f(api::pay::prepare({to(f.orchard_ua(w.orchard_address()), 250000, "op")}, o, c));
    EXPECT_EQ(api::pay::to_plan(package, c).fee, 10000u);
    const auto raw = api::pay::extract_transaction(api::pay::sign_transaction(package, c));
    const auto id = unquoted(f(api::pay::broadcast_transaction(f.server.tip_height(), raw, c)));
    const auto got = f.received_by(w, id);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].memo, "op");
    // A second broadcast of the same transaction: its nullifier is spent now.
    EXPECT_NE(error_of([&] { f(api::pay::broadcast_transaction(f.server.tip_height(), raw, c)); }), "");
    coin::close_pool(c.dbFilepath);
}

TEST(PayRelease, TheOperationsPlanAndStopAtTheProof) {
    PayFixture f;
    f.mine_to(250);
    f.fund({800000});
    const auto c = context_of(f);
    const Wallet w(18);
    wire::PaymentOptions o;
    o.srcPools = 4;
    const auto package = f(api::pay::prepare({to(f.orchard_ua(w.orchard_address()), 250000)}, o, c));
    EXPECT_EQ(api::pay::to_plan(package, c).outputs.at(0).amount, 250000u);
    EXPECT_EQ(error_of([&] { api::pay::sign_transaction(package, c); }), kNoProverText);
    EXPECT_EQ(*f(held(api::migrate::step_migration(c))),
              wire::MigrationEvent{wire::MigrationEvent::error{kNoProverText}});
    EXPECT_EQ(f.server.broadcasts().size(), 0u);
    coin::close_pool(c.dbFilepath);
}

TEST(PayPackage, ThePackageReadsBackAndRefusesWhatIsNotOne) {
    PayFixture f;
    f.fund({500000});
    const Wallet w(2);
    wire::PaymentOptions o;
    o.srcPools = 4;
    o.category = 3;
    auto r = to(f.orchard_ua(w.orchard_address()), 1000, "memo");
    r.price = 41.5;
    const auto package = f(pay::plan_transaction(f.network, f.db.c, *f.client, f.account, {r}, o));
    EXPECT_EQ(package.price, std::optional(41.5));
    EXPECT_EQ(package.category, std::optional<std::uint32_t>(3));
    EXPECT_EQ(
        f.db.count("SELECT COUNT(*) FROM pending_txs WHERE price = 41.5 AND category = 3 AND account = ?",
                   f.account),
        1);

    const auto bytes = package.pczt;
    EXPECT_EQ(pay::encode_pczt(pay::decode_pczt(bytes)), bytes);
    auto cut = bytes;
    cut.pop_back();
    auto magic = bytes;
    magic[0] = 'X';
    auto longer = bytes;
    longer.push_back(0);
    auto huge = bytes;
    // The transaction's length prefix, after magic, version, account, height and the signed flag.
    constexpr std::size_t tx_length_at = 6 + 2 + 4 + 4 + 1;
    huge[tx_length_at + 7] = 0x7F;
    // The count of transparent inputs, after the transaction, set to 2^32 entries.
    std::size_t tx_length = 0;
    for (int i = 0; i < 8; ++i)
        tx_length |= std::size_t(bytes[tx_length_at + i]) << (8 * i);
    auto many = bytes;
    many[tx_length_at + 8 + tx_length + 4] = 1;
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* error;
    } cases[] = {
        {cut, "Invalid PCZT: unexpected end of data"},
        {magic, "Invalid PCZT: not a package of this engine"},
        {longer, "Invalid PCZT: bytes after the package"},
        {huge, "Invalid PCZT: a length beyond the data"},
        {many, "Invalid PCZT: a list longer than the data"},
        {{}, "Invalid PCZT: unexpected end of data"},
    };
    for (const auto& c : cases) {
        wire::PcztPackage p = package;
        p.pczt = c.bytes;
        EXPECT_EQ(error_of([&] { pay::to_plan(p); }), c.error);
    }
}

} // namespace
} // namespace zenvik::test
