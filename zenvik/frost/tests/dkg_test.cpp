// Key generation among engine databases in one process. The messages go from one database to the others
// through a fixture: it keeps what each participant published and, when the test "synchronises", stores
// every message as a memo of each database's internal account with the recipient address, as the
// synchronisation run stores the memos it decrypts. The transactions that carry them on a chain are
// another test's matter.

#include "account/account.h"
#include "db/keys.h"
#include "frost/accounts.h"
#include "frost/dkg.h"
#include "frost/session.h"
#include "frost_test_support.h"
#include "init/log.h"
#include "scratch_database.h"
#include "sync/syncing.h"

#include "zcash_protocol/reddsa.h"

#include <sodium.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

using namespace zenvik;
using namespace zenvik::frost;
namespace asio = boost::asio;
namespace fc = ::frost::codec;

using zenvik::frost::tests::error_of;
using zenvik::frost::tests::run_task;

namespace {

struct Participant {
    test::ScratchDatabase db;
    std::uint32_t funding = 0;
    std::set<std::pair<std::size_t, std::uint32_t>> delivered; // (message, account)
    std::int64_t count(const std::string& sql) { return db.count(sql); }
};

struct Group {
    zcash_trees::Network network = zcash_trees::Network::regtest(false);
    std::vector<std::unique_ptr<Participant>> members;
    std::vector<std::pair<std::string, Bytes>> outbox; // every message published, in order
    std::function<void()> fail_publish;
    int next_tx = 0;

    Group(std::uint8_t n, std::uint8_t t) {
        for (std::uint8_t i = 1; i <= n; ++i) {
            auto p = std::make_unique<Participant>();
            wire::NewAccount na;
            na.name = "funds";
            na.restore = true;
            na.birth = 1;
            p->funding = account::new_account(network, p->db.c, na);
            set_dkg_params(p->db.c, "shared", i, n, t, p->funding, 1);
            members.push_back(std::move(p));
        }
        // Each participant's mailbox, then the addresses handed around by other means.
        std::vector<std::string> mailboxes;
        for (std::uint8_t i = 1; i <= n; ++i) {
            auto& p = *members[i - 1];
            mailboxes.push_back(get_mailbox_account(network, p.db.c, p.funding, 1, i).second);
        }
        for (auto& p : members)
            for (std::uint8_t i = 1; i <= n; ++i)
                set_dkg_address(p->db.c, i, mailboxes[i - 1]);
    }

    PublisherFactory publisher() {
        return [this](std::uint32_t) -> Publisher {
            return [this](db::Connection&, const Recipients& messages) -> asio::awaitable<std::string> {
                if (fail_publish)
                    fail_publish();
                for (const auto& m : messages)
                    outbox.push_back(m);
                co_return std::string(64, 'a');
            };
        };
    }

    // Stores each published message as a memo of every internal account of every database whose address is
    // the message's recipient.
    void synchronise() {
        for (auto& p : members) {
            std::vector<std::pair<std::uint32_t, std::string>> internal;
            auto s = p->db.c.prepare("SELECT id_account FROM accounts WHERE internal = 1");
            while (s.step())
                internal.emplace_back(s.u32(0), "");
            for (auto& [id, address] : internal)
                address = orchard_only_address(network, p->db.c, id);
            for (std::size_t m = 0; m < outbox.size(); ++m)
                for (const auto& [id, address] : internal)
                    if (address == outbox[m].first && p->delivered.insert({m, id}).second)
                        p->db.c
                            .prepare("INSERT INTO memos(account, height, tx, pool, vout, memo_bytes) "
                                     "VALUES (?, 1, ?, 4, 0, ?)")
                            .bind_all(id, ++next_tx, to_arb_memo(outbox[m].second))
                            .run();
        }
    }

    std::optional<DkgProgress> step(std::size_t member) {
        auto& p = *members[member];
        return run_task(do_dkg_impl(network, p.db.c, publisher(), p.funding, 100));
    }
};

using Seed = std::array<std::uint8_t, 32>;

Seed random_seed() {
    Seed seed{};
    randombytes_buf(seed.data(), seed.size());
    return seed;
}

VerifyingKey public_of(const Seed& seed) {
    VerifyingKey pk{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
    return pk;
}

// The lines the engine's log forwards at info level while a test runs.
class InfoLines {
public:
    InfoLines() {
        zenvik::log::install(zenvik::log::Filter::parse("info"));
        zenvik::log::set_filter(zenvik::log::Filter::parse("info"));
        zenvik::log::set_forwarder([this](const zenvik::log::Record& r) {
            std::lock_guard lock(m_mutex);
            if (r.level == zenvik::log::Level::info)
                m_lines.push_back(r.message);
        });
    }
    ~InfoLines() { zenvik::log::set_forwarder({}); }
    bool has(const std::string& line) {
        std::lock_guard lock(m_mutex);
        return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TEST(FrostDkg, TwoOfThreeEndWithOneSharedAddressThatTheKeyPackagesSignFor) {
    Group g(3, 2);
    // Participant 1 alone: round 0 goes out once and stays waiting.
    auto first = g.step(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, DkgProgress::Kind::WaitingForRound1);
    EXPECT_EQ(g.outbox.size(), 1u);
    EXPECT_EQ(g.step(0)->kind, DkgProgress::Kind::WaitingForRound1);
    EXPECT_EQ(g.outbox.size(), 1u) << "a stored secret is not published again";

    std::vector<std::string> shared(3);
    for (int pass = 0; pass < 6; ++pass) {
        for (std::size_t i = 0; i < 3; ++i) {
            if (!shared[i].empty())
                continue;
            const auto progress = g.step(i);
            ASSERT_TRUE(progress);
            if (progress->kind == DkgProgress::Kind::SharedAddress)
                shared[i] = progress->address;
        }
        g.synchronise();
    }
    ASSERT_FALSE(shared[0].empty());
    EXPECT_EQ(shared[1], shared[0]);
    EXPECT_EQ(shared[2], shared[0]);

    std::map<::frost::Identifier, ::frost::KeyPackage<Suite>> keys;
    ::frost::PublicKeyPackage<Suite> pub;
    for (std::size_t i = 0; i < 3; ++i) {
        auto& p = *g.members[i];
        SCOPED_TRACE(i);
        // The shared account under the name given, seeing with the group key; the key generation cleared.
        auto s = p.db.c.prepare("SELECT id_account FROM accounts WHERE name = 'shared' AND internal = 0");
        ASSERT_TRUE(s.step());
        const std::uint32_t account = s.u32(0);
        EXPECT_EQ(orchard_only_address(g.network, p.db.c, account), shared[0]);
        EXPECT_EQ(p.count("SELECT COUNT(*) FROM accounts WHERE internal = 1"), 0);
        EXPECT_EQ(p.count("SELECT COUNT(*) FROM props WHERE key LIKE 'dkg%'"), 0);
        EXPECT_FALSE(has_dkg_params(p.db.c));
        for (const char* table : {"dkg_params", "dkg_state", "dkg_peers", "dkg_addresses"}) {
            EXPECT_EQ(p.count(std::string("SELECT COUNT(*) FROM ") + table +
                              " WHERE account = " + std::to_string(p.funding)),
                      0)
                << table;
        }
        EXPECT_EQ(p.count("SELECT COUNT(*) FROM dkg_params WHERE seed <> '' AND account = " +
                          std::to_string(account)),
                  1);
        auto k = p.db.c.prepare("SELECT key_pkg FROM dkg_state WHERE account = ?");
        k.bind(1, account);
        ASSERT_TRUE(k.step());
        const auto key = fc::key_package_from_bytes<Suite>(k.blob(0));
        keys[key.identifier] = key;
        auto r = p.db.c.prepare("SELECT data FROM dkg_peers WHERE account = ? AND round = 3");
        r.bind(1, account);
        ASSERT_TRUE(r.step());
        pub = fc::public_key_package_from_bytes<Suite>(r.blob(0));
        EXPECT_EQ(account::get_orchard_vk(p.db.c, account)->ak.to_bytes(), pub.group_key.to_bytes());
        // Finished: the next call has no key generation to work on.
        EXPECT_THROW(run_task(do_dkg_impl(g.network, p.db.c, g.publisher(), p.funding, 100)), std::exception);
    }
    ASSERT_EQ(keys.size(), 3u);

    // Any two of the three sign a spend under the randomised shared key.
    const Bytes sighash(32, 0x42);
    ::frost::SigningPackage<Suite> package;
    package.message = sighash;
    std::map<::frost::Identifier, ::frost::SigningNonces<Suite>> nonces;
    for (const ::frost::Identifier i : {1, 3}) {
        nonces[i] = ::frost::commit<Suite>(keys.at(i).signing_share);
        package.commitments[i] = nonces[i].commitments;
    }
    const auto alpha = Suite::random_scalar();
    std::map<::frost::Identifier, Suite::Scalar> shares;
    for (const ::frost::Identifier i : {1, 3})
        shares[i] = ::frost::sign<Suite>(package, nonces.at(i), keys.at(i), alpha);
    const auto sig = ::frost::aggregate<Suite>(package, shares, pub, alpha);
    const auto rk = zcash_protocol::redpallas::randomize_verification_key(zcash_protocol::SigKind::SpendAuth,
                                                                          pub.group_key.to_bytes(), alpha);
    ASSERT_TRUE(rk);
    EXPECT_TRUE(zcash_protocol::redpallas::verify(zcash_protocol::SigKind::SpendAuth, *rk, sighash,
                                                  ::frost::pallas::to_redpallas(sig)));
}

// Each call goes as far as the stored messages allow: the status says which round waits.
TEST(FrostDkg, EachCallStopsAtTheFirstRoundThatLacksMessages) {
    Group g(3, 2);
    using K = DkgProgress::Kind;
    const auto kind = [&](std::size_t i) { return g.step(i)->kind; };
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(kind(i), K::WaitingForRound1) << "round 0 out, " << i;
    g.synchronise();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(kind(i), K::WaitingForRound1) << "round 1 out, " << i;
    g.synchronise();
    // Participants 1 and 2 send their round-2 packages; participant 3 is late.
    EXPECT_EQ(kind(0), K::WaitingForRound2);
    EXPECT_EQ(kind(1), K::WaitingForRound2);
    g.synchronise();
    EXPECT_EQ(kind(0), K::WaitingForRound2) << "a threshold of 2 still needs every peer's package";
    // Participant 3 finds everything it needs in one call.
    const auto late = g.step(2);
    ASSERT_EQ(late->kind, K::SharedAddress);
    g.synchronise();
    const auto first = g.step(0);
    const auto second = g.step(1);
    ASSERT_EQ(first->kind, K::SharedAddress);
    ASSERT_EQ(second->kind, K::SharedAddress);
    EXPECT_EQ(first->address, late->address);
    EXPECT_EQ(second->address, late->address);
}

TEST(FrostDkg, AFailedPublicationStoresNoSecret) {
    Group g(2, 2);
    g.fail_publish = [] { throw bridge::EngineError("no funds"); };
    EXPECT_NE(error_of([&] { g.step(0); }).find("no funds"), std::string::npos);
    auto& p = *g.members[0];
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM dkg_state WHERE signing_keypair IS NOT NULL"), 0);
    g.fail_publish = nullptr;
    EXPECT_EQ(g.step(0)->kind, DkgProgress::Kind::WaitingForRound1);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM dkg_state WHERE signing_keypair IS NOT NULL"), 1);
    EXPECT_EQ(g.outbox.size(), 1u);
}

TEST(FrostDkg, NothingHappensWhileTheSynchronisationLockIsHeld) {
    Group g(2, 2);
    {
        const auto held = sync::try_lock_syncing();
        ASSERT_TRUE(held);
        EXPECT_FALSE(g.step(0));
        EXPECT_TRUE(g.outbox.empty());
    }
    EXPECT_TRUE(g.step(0));
}

TEST(FrostDkg, PeerMessagesAreCheckedAndCountedOnce) {
    Group g(3, 2);
    g.step(0);
    g.step(1);
    g.synchronise();
    auto& p = *g.members[0];
    // A second, different key from participant 2 and keys from no participant of this key generation.
    const auto broadcast = get_coordinator_broadcast_account(g.network, p.db.c, p.funding, 1);
    std::array<std::uint8_t, 32> pk{}, other{};
    std::array<std::uint8_t, 64> sk{};
    crypto_sign_keypair(pk.data(), sk.data());
    const Seed other_seed = random_seed();
    other = public_of(other_seed);
    const auto session = dkg_session(3, 2, get_addresses(p.db.c, p.funding, 3));
    int tx = 1000;
    for (const std::uint8_t from : {2, 0, 4, 9}) {
        FrostMessage m{from, Bytes(other.begin(), other.end()), std::nullopt};
        sign_dkg_message(m, session, kRound0Prefix, other_seed);
        p.db.c
            .prepare(
                "INSERT INTO memos(account, height, tx, pool, vout, memo_bytes) VALUES (?, 1, ?, 4, 0, ?)")
            .bind_all(broadcast.first, ++tx, to_arb_memo(encode_with_prefix(m, kRound0Prefix)))
            .run();
    }
    EXPECT_EQ(g.step(0)->kind, DkgProgress::Kind::WaitingForRound1);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM dkg_peers WHERE round = 0"), 2) << "own and participant 2's";
    auto s = p.db.c.prepare("SELECT data FROM dkg_peers WHERE round = 0 AND from_id = 2");
    ASSERT_TRUE(s.step());
    EXPECT_NE(s.blob(0), Bytes(other.begin(), other.end())) << "the first key of a sender stays";

    // A stored key of the wrong length ends the round with its sender named.
    p.db.c.exec("UPDATE dkg_peers SET data = x'" + std::string(62, '1') +
                "' WHERE round = 0 AND from_id = 2");
    p.db.c.prepare("INSERT INTO dkg_peers(account, round, from_id, data) VALUES (?, 0, 3, ?)")
        .bind_all(p.funding, Bytes(pk.begin(), pk.end()))
        .run();
    EXPECT_EQ(error_of([&] { g.step(0); }),
              "Invalid VerifyingKey length for participant 2: expected 32, got 31");
}

// In each round, messages that are forged or belong elsewhere reach participant 1 before the genuine ones:
// none counts, each refusal is logged, and the key generation ends as it would have without them, with
// participant 2's own key of round 0.
TEST(FrostDkg, OnlySignedMessagesOfKnownParticipantsForThisSessionCount) {
    InfoLines log;
    Group g(3, 2);
    auto& p = *g.members[0];
    const auto session = dkg_session(3, 2, get_addresses(p.db.c, p.funding, 3));
    const auto elsewhere = dkg_session(3, 2, {"another", "key", "generation"});
    const auto broadcast = get_coordinator_broadcast_account(g.network, p.db.c, p.funding, 1).first;
    const auto mailbox = get_mailbox_account(g.network, p.db.c, p.funding, 1, 1).first;
    const Seed stranger = random_seed();
    const auto stranger_key = public_of(stranger);
    struct Forgery {
        const char* what;
        std::uint8_t from;
        std::optional<Seed> signer;
        DkgSession session;
        bool altered;        // a byte of the value changed after signing
        const char* refusal; // the end of the line logged
    };
    int tx = 5000;
    const auto forge = [&](std::uint32_t account, std::string_view prefix, int round, const Bytes& value,
                           const std::vector<Forgery>& forgeries) {
        for (const auto& f : forgeries) {
            FrostMessage m{f.from, value, std::nullopt};
            if (f.signer)
                sign_dkg_message(m, f.session, prefix, *f.signer);
            if (f.altered)
                m.data[1] ^= 1;
            p.db.c
                .prepare("INSERT INTO memos(account, height, tx, pool, vout, memo_bytes) VALUES (?, 1, ?, 4, "
                         "0, ?)")
                .bind_all(account, ++tx, to_arb_memo(encode_with_prefix(m, prefix)))
                .run();
        }
        return [&log, round, forgeries] {
            for (const auto& f : forgeries)
                EXPECT_TRUE(log.has("dkg: rejecting a round " + std::to_string(round) +
                                    " message from participant " + std::to_string(f.from) + f.refusal))
                    << "round " << round << ": " << f.what;
        };
    };
    const char* const unsigned_ = " that was not signed";
    const char* const invalid = " due to invalid signature";
    const char* const outside = ", no participant of this key generation";

    for (std::size_t i = 0; i < 3; ++i)
        g.step(i);
    Seed seed2{};
    {
        auto s = g.members[1]->db.c.prepare("SELECT signing_keypair FROM dkg_state");
        ASSERT_TRUE(s.step());
        const Bytes b = s.blob(0);
        std::copy(b.begin(), b.end(), seed2.begin());
    }
    const auto check0 =
        forge(broadcast, kRound0Prefix, 0, Bytes(stranger_key.begin(), stranger_key.end()),
              {
                  {"unsigned", 2, std::nullopt, session, false, unsigned_},
                  {"signed by another key than the one it carries", 2, seed2, session, false, invalid},
                  {"signed for another key generation", 2, stranger, elsewhere, false, invalid},
                  {"participant 0", 0, stranger, session, false, outside},
                  {"beyond the group", 4, stranger, session, false, outside},
                  {"under this participant's own index", 1, stranger, session, false, invalid},
              });
    g.synchronise();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g.step(i)->kind, DkgProgress::Kind::WaitingForRound1) << "round 1 out, " << i;
    check0();

    // A well-formed package of another key generation, as participant 2's.
    const auto foreign = dkg::part1<Suite>(Identifier(2), 3, 2);
    const auto check1 =
        forge(broadcast, kRound1Prefix, 1, fc::to_bytes(foreign.package),
              {
                  {"unsigned", 2, std::nullopt, session, false, unsigned_},
                  {"signed by a key that is not the sender's", 2, stranger, session, false, invalid},
                  {"signed by the sender for another key generation", 2, seed2, elsewhere, false, invalid},
                  {"altered after signing", 2, seed2, session, true, invalid},
                  {"participant 2's under participant 3's index", 3, seed2, session, false, invalid},
                  {"beyond the group", 4, seed2, session, false, outside},
              });
    g.synchronise();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(g.step(i)->kind, DkgProgress::Kind::WaitingForRound2) << "round 2 out, " << i;
    check1();

    // A share of another value, as participant 2's package for participant 1.
    dkg::Round2Package<Suite> other_share;
    other_share.signing_share = Suite::Scalar::from_u64(7);
    const auto check2 =
        forge(mailbox, kRound2Prefix, 2, fc::to_bytes(other_share),
              {
                  {"unsigned", 2, std::nullopt, session, false, unsigned_},
                  {"signed by a key that is not the sender's", 2, stranger, session, false, invalid},
                  {"signed by the sender for another key generation", 2, seed2, elsewhere, false, invalid},
                  {"beyond the group", 4, seed2, session, false, outside},
              });
    g.synchronise();
    std::vector<std::string> shared(3);
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < 3; ++i)
            if (shared[i].empty())
                if (const auto progress = g.step(i);
                    progress && progress->kind == DkgProgress::Kind::SharedAddress)
                    shared[i] = progress->address;
        g.synchronise();
    }
    check2();
    ASSERT_FALSE(shared[0].empty());
    EXPECT_EQ(shared[1], shared[0]);
    EXPECT_EQ(shared[2], shared[0]);
    auto s = p.db.c.prepare("SELECT data FROM dkg_peers WHERE round = 0 AND from_id = 2");
    ASSERT_TRUE(s.step());
    const auto key2 = public_of(seed2);
    EXPECT_EQ(s.blob(0), Bytes(key2.begin(), key2.end())) << "participant 2's own key stayed";
}

TEST(FrostDkg, AFailedLastStepLeavesTheKeyGenerationAsItWas) {
    Group g(2, 2);
    auto& p = *g.members[0];
    // Moving the rows to the shared account fails half-way, after the key package, the public package and
    // the new account have been written.
    p.db.c.exec("CREATE TRIGGER fail_move BEFORE UPDATE OF account ON dkg_peers "
                "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    std::string failure;
    for (int pass = 0; pass < 4 && failure.empty(); ++pass) {
        failure = error_of([&] { g.step(0); });
        if (failure == "(no error)")
            failure.clear();
        g.step(1);
        g.synchronise();
    }
    EXPECT_NE(failure.find("injected failure"), std::string::npos);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM dkg_state WHERE key_pkg IS NOT NULL"), 0);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM dkg_peers WHERE round = 3"), 0);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM accounts WHERE name = 'shared'"), 0);
    EXPECT_TRUE(has_dkg_params(p.db.c));
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM dkg_params WHERE account = " + std::to_string(p.funding)), 1);

    // Once the fault is gone the next call finishes, with one shared account.
    p.db.c.exec("DROP TRIGGER fail_move");
    const auto done = g.step(0);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->kind, DkgProgress::Kind::SharedAddress);
    EXPECT_EQ(p.count("SELECT COUNT(*) FROM accounts WHERE name = 'shared'"), 1);
}

} // namespace
