// Threshold signing on the lightwalletd fake: three engine databases, each synchronised by the real
// synchronisation run, make a 2-of-3 shared account by key generation, the faucet funds it, and repeated
// signing calls with synchronisations between spend from it. Every message travels as a memo of a real
// transaction the fake checks (signatures, digests, value balance; proofs are the test engine's zeros), and
// the final spend verifies under the randomised group key.

#include "account/account.h"
#include "account/notes.h"
#include "coin/pool.h"
#include "frost/accounts.h"
#include "frost/dkg.h"
#include "frost/publish.h"
#include "frost/session.h"
#include "frost/sign_driver.h"
#include "frost/signing.h"
#include "pay/tests/pay_fixture.h"
#include "sync/run.h"
#include "sync/syncing.h"

#include "zcash_protocol/reddsa.h"
#include "zcash_protocol/transaction.h"

#include <gtest/gtest.h>

#include <sodium.h>

using namespace zenvik;
using namespace zenvik::test;
namespace zf = zenvik::frost;
using Kind = zf::SignStatus::Kind;

namespace {

const char* const kPhrases[] = {
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
    "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong",
    "legal winner thank year wave sausage worth useful legal winner thank yellow",
};

struct Member {
    ScratchDatabase db;
    std::shared_ptr<coin::Pool> pool = coin::Pool::create([&] {
        db::OpenOptions o;
        o.filename = db.dir.file("scratch.db");
        return o;
    }());
    std::uint32_t funding = 0;
    std::uint32_t shared = 0;
    std::int64_t count(const std::string& sql) { return db.count(sql); }
};

struct Outcome {
    std::vector<zf::SignStatus> statuses;
    std::string error; // empty when the run ended without one
};

struct FrostOnChain : ::testing::Test {
    const zcash_trees::Network network = zcash_trees::Network::regtest(false);
    FakeLightwalletd server{ZcashChain(zcash_trees::Network::regtest(false))};
    asio::io_context io;
    std::unique_ptr<net::LwdServer> client;
    std::vector<std::unique_ptr<Member>> members;
    std::string shared_address;
    // Replaces the broadcast of the completed transaction when set.
    std::function<void()> refuse_broadcast;

    void SetUp() override {
        pay::testing::install();
        wire::Coin c;
        c.url = server.url();
        auto connect = coin::client(c);
        client = run_task(io, std::move(connect));
        for (const char* phrase : kPhrases) {
            auto m = std::make_unique<Member>();
            wire::NewAccount na;
            na.name = "funds";
            na.restore = true;
            na.key = phrase;
            na.useInternal = true;
            na.birth = 1;
            m->funding = account::new_account(network, m->db.c, na);
            members.push_back(std::move(m));
        }
        // Several notes each: a call may publish before its change is synchronised.
        server.with_chain([&](ZcashChain& chain) {
            std::vector<Recipient> rs;
            for (auto& m : members) {
                const auto fvk = *account::get_orchard_vk(m->db.c, m->funding);
                for (int i = 0; i < 3; ++i)
                    rs.push_back(OrchardRecipient{fvk.address(zp::DiversifierIndex{}), 400000, {}});
            }
            chain.pay(rs);
            chain.mine();
        });
    }
    void TearDown() override {
        pay::install_prover(nullptr);
        coin::set_server_admission(nullptr);
    }

    std::uint32_t tip() { return server.tip_height(); }

    // The synchronisation run over every account of the member's database, internal ones included.
    void synchronize(Member& m) {
        std::vector<std::uint32_t> accounts;
        auto s = m.db.c.prepare("SELECT id_account FROM accounts");
        while (s.step())
            accounts.push_back(s.u32(0));
        const auto height = tip();
        const auto reached = synchronize_on(io, network, server, m.pool, accounts);
        ASSERT_EQ(reached, std::optional(height));
    }
    void synchronize_all() {
        for (auto& m : members)
            synchronize(*m);
    }

    zf::PublisherFactory publisher() {
        return [this](std::uint32_t funding) -> zf::Publisher {
            return [this, funding](db::Connection& c, const zf::Recipients& messages) {
                return zf::publish(network, c, *client, funding, tip(), messages);
            };
        };
    }

    std::optional<zf::DkgProgress> dkg_step(Member& m) {
        return run_task(io, zf::do_dkg_impl(network, m.db.c, publisher(), m.funding, tip()));
    }

    Outcome sign_step(Member& m) {
        Outcome out;
        zf::SignPeers peers;
        peers.publish_with = publisher();
        peers.broadcast = [this, &m](zf::Bytes raw) -> asio::awaitable<std::string> {
            if (refuse_broadcast)
                refuse_broadcast();
            auto sent = pay::send(m.db.c, *client, tip(), std::move(raw));
            co_return co_await std::move(sent);
        };
        try {
            run_task(io, [&]() -> asio::awaitable<bool> {
                co_await zf::do_sign_impl(network, m.db.c, peers, tip(),
                                          [&](const zf::SignStatus& s) { out.statuses.push_back(s); });
                co_return true;
            }());
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        return out;
    }

    // The key generation of the three, each call followed by every member's synchronisation.
    void make_shared_account() {
        synchronize_all();
        for (std::uint8_t i = 1; i <= 3; ++i)
            zf::set_dkg_params(members[i - 1]->db.c, "shared", i, 3, 2, members[i - 1]->funding, 1);
        std::vector<std::string> mailboxes;
        for (std::uint8_t i = 1; i <= 3; ++i) {
            auto& m = *members[i - 1];
            mailboxes.push_back(zf::get_mailbox_account(network, m.db.c, m.funding, 1, i).second);
        }
        for (auto& m : members)
            for (std::uint8_t i = 1; i <= 3; ++i)
                zf::set_dkg_address(m->db.c, i, mailboxes[i - 1]);
        synchronize_all();
        std::vector<std::string> addresses(3);
        for (int pass = 0; pass < 8; ++pass) {
            for (std::size_t i = 0; i < 3; ++i) {
                if (!addresses[i].empty())
                    continue;
                const auto progress = dkg_step(*members[i]);
                ASSERT_TRUE(progress);
                if (progress->kind == zf::DkgProgress::Kind::SharedAddress)
                    addresses[i] = progress->address;
            }
            synchronize_all();
        }
        for (std::size_t i = 0; i < 3; ++i) {
            ASSERT_FALSE(addresses[i].empty()) << i;
            EXPECT_EQ(addresses[i], addresses[0]);
            auto s = members[i]->db.c.prepare("SELECT id_account FROM accounts WHERE name = 'shared'");
            ASSERT_TRUE(s.step());
            members[i]->shared = s.u32(0);
        }
        shared_address = addresses[0];
    }

    // The faucet pays the shared address, a note per value; every member sees them.
    void fund_shared(const std::vector<std::uint64_t>& values) {
        const auto fvk = *account::get_orchard_vk(members[0]->db.c, members[0]->shared);
        server.with_chain([&](ZcashChain& chain) {
            std::vector<Recipient> rs;
            for (const auto v : values)
                rs.push_back(OrchardRecipient{fvk.address(zp::DiversifierIndex{}), v, {}});
            chain.pay(rs);
            chain.mine();
        });
        synchronize_all();
    }

    // A payment from the shared account planned by the coordinator (participant 1) and handed to all.
    wire::PcztPackage start_session(const std::string& to, std::uint64_t amount) {
        wire::Recipient r;
        r.address = to;
        r.amount = amount;
        r.memo = "paid by three";
        wire::PaymentOptions o;
        o.srcPools = 4;
        auto& coordinator = *members[0];
        const auto package = run_task(
            io, pay::plan_transaction(network, coordinator.db.c, *client, coordinator.shared, {r}, o));
        for (auto& m : members)
            zf::init_sign(m->db.c, m->shared, 1, m->funding, package);
        return package;
    }

    static std::vector<Kind> kinds(const Outcome& o) {
        std::vector<Kind> out;
        for (const auto& s : o.statuses)
            out.push_back(s.kind);
        return out;
    }
};

std::string ua_of(const zp::OrchardPaymentAddress& a) {
    zp::UnifiedAddress ua;
    ua.orchard = a;
    return ua.encode(zp::NetworkType::Regtest);
}

TEST_F(FrostOnChain, TwoOfThreeSpendFromTheSharedAccount) {
    ASSERT_NO_FATAL_FAILURE(make_shared_account());
    for (auto& m : members) {
        EXPECT_EQ(zf::orchard_only_address(network, m->db.c, m->shared), shared_address);
        EXPECT_EQ(
            m->count("SELECT use_internal FROM accounts WHERE id_account = " + std::to_string(m->shared)), 1)
            << "its change is found";
    }
    ASSERT_NO_FATAL_FAILURE(fund_shared({1000000}));
    for (auto& m : members)
        EXPECT_EQ(account::max_spendable(m->db.c, m->shared), 1000000u);

    const Wallet payee(41);
    const auto package = start_session(ua_of(payee.orchard_address()), 300000);
    const auto fee = pay::to_plan(package).fee;
    const auto sighash = zf::get_sighash(network, package);
    auto& coordinator = *members[0];
    auto& second = *members[1];
    auto& third = *members[2];

    // The release engine cannot publish a message: the commitments stay unsent and unstored.
    pay::install_prover(nullptr);
    const auto release = sign_step(second);
    EXPECT_NE(release.error.find(pay::kNoProverText), std::string::npos) << release.error;
    EXPECT_EQ(second.count("SELECT COUNT(*) FROM frost_commitments"), 0);
    EXPECT_EQ(second.count("SELECT COUNT(*) FROM frost_signatures"), 0);
    pay::testing::install();

    // Round one: the coordinator waits for commitments; the others commit.
    EXPECT_EQ(kinds(sign_step(coordinator)), std::vector{Kind::WaitingForCommitments});
    EXPECT_EQ(kinds(sign_step(second)),
              (std::vector{Kind::SendingCommitments, Kind::WaitingForSigningPackages}));
    EXPECT_EQ(kinds(sign_step(second)), std::vector{Kind::WaitingForSigningPackages}) << "committed once";
    EXPECT_EQ(kinds(sign_step(third)),
              (std::vector{Kind::SendingCommitments, Kind::WaitingForSigningPackages}));
    synchronize_all();
    // Three commitments for a threshold of two: the packages use participants 1 and 2.
    EXPECT_EQ(kinds(sign_step(coordinator)),
              (std::vector{Kind::SendingSigningPackages, Kind::WaitingForSignatureShares}));
    synchronize_all();
    EXPECT_EQ(kinds(sign_step(second)),
              (std::vector{Kind::SendingSignatureShares, Kind::SignatureSharesSent}));
    EXPECT_TRUE(sign_step(second).statuses.empty()) << "its part is done";
    const auto outside = sign_step(third);
    EXPECT_TRUE(outside.statuses.empty()) << "not among the first two to commit";
    EXPECT_EQ(outside.error, "");
    EXPECT_EQ(third.count("SELECT COUNT(*) FROM frost_signatures WHERE sigshare IS NOT NULL"), 0);
    synchronize_all();

    // A refused broadcast keeps the session with its signatures; the next call sends the transaction.
    refuse_broadcast = [] { throw bridge::EngineError("the server is unreachable"); };
    const auto refused = sign_step(coordinator);
    EXPECT_EQ(kinds(refused), (std::vector{Kind::SignaturesComplete, Kind::SendingTransaction}));
    EXPECT_EQ(refused.error, "the server is unreachable");
    EXPECT_TRUE(zf::is_signing_in_progress(coordinator.db.c));
    EXPECT_EQ(coordinator.count("SELECT COUNT(*) FROM frost_signatures WHERE signature IS NOT NULL"), 1);
    refuse_broadcast = nullptr;

    const auto sent = sign_step(coordinator);
    ASSERT_EQ(sent.error, "");
    ASSERT_EQ(kinds(sent),
              (std::vector{Kind::SignaturesComplete, Kind::SendingTransaction, Kind::TransactionSent}));
    const std::string answer = sent.statuses.back().text;
    EXPECT_FALSE(zf::is_signing_in_progress(coordinator.db.c));
    EXPECT_EQ(coordinator.count("SELECT COUNT(*) FROM frost_signatures"), 0);
    EXPECT_EQ(coordinator.count("SELECT COUNT(*) FROM accounts WHERE name LIKE 'frost-%'"), 0);

    // The fake mined it: the spend authorisation verifies under the action's randomised key, which is the
    // group key moved by the session's randomizer.
    bool mined = false;
    server.with_chain([&](ZcashChain& chain) {
        for (std::uint32_t h = 1; h <= chain.tip_height(); ++h)
            for (const auto& t : chain.block(h).txs) {
                if (answer.find(ZcashChain::display_hex(t.txid)) == std::string::npos)
                    continue;
                mined = true;
                ASSERT_TRUE(t.tx.orchard);
                const auto& action = t.tx.orchard->actions.at(package.orchardIndices.at(0));
                EXPECT_TRUE(
                    zp::redpallas::verify(zp::SigKind::SpendAuth, action.rk, sighash, action.spend_auth_sig));
                const auto pczt = pay::decode_pczt(package.pczt);
                const auto alpha =
                    *zp::PallasScalar::from_bytes(pczt.orchard.at(package.orchardIndices[0]).alpha);
                const auto ak = account::get_orchard_vk(coordinator.db.c, coordinator.shared)->ak.to_bytes();
                EXPECT_EQ(zp::redpallas::randomize_verification_key(zp::SigKind::SpendAuth, ak, alpha),
                          std::optional(action.rk));
            }
    });
    EXPECT_TRUE(mined) << answer;

    // Every member sees the spend and the change; the payee its amount and memo.
    synchronize_all();
    for (auto& m : members)
        EXPECT_EQ(account::max_spendable(m->db.c, m->shared), 1000000u - 300000u - fee);
    std::uint64_t received = 0;
    std::string memo;
    server.with_chain([&](ZcashChain& chain) {
        for (const auto& t : chain.block(chain.tip_height()).txs)
            if (t.tx.orchard)
                for (const auto& a : t.tx.orchard->actions)
                    if (auto d = zp::orchard_decrypt_note(payee.orchard_ivk(), zp::Zip212::On, a.nullifier,
                                                          a.ephemeral_key, a.cmx, a.enc_ciphertext)) {
                        received += d->note.value;
                        memo = memo_text(d->memo);
                    }
    });
    EXPECT_EQ(received, 300000u);
    EXPECT_EQ(memo, "paid by three");
}

// What arrives in a mailbox is taken only from a participant of the group, signed with its key.
TEST_F(FrostOnChain, OnlySignedMessagesOfKnownParticipantsCount) {
    ASSERT_NO_FATAL_FAILURE(make_shared_account());
    // Two notes spent: two inputs to sign.
    ASSERT_NO_FATAL_FAILURE(fund_shared({300000, 300000}));
    const Wallet payee(42);
    const auto package = start_session(ua_of(payee.orchard_address()), 400000);
    ASSERT_EQ(package.orchardIndices.size(), 2u);
    const auto sighash = zf::get_sighash(network, package);
    auto& coordinator = *members[0];
    EXPECT_EQ(kinds(sign_step(coordinator)), std::vector{Kind::WaitingForCommitments});
    const auto mailbox = zf::get_mailbox_account(network, coordinator.db.c, coordinator.shared, 1, 1).first;

    // A genuine commitment of participant 2 to copy, and participant 2's key.
    const zf::SigningKey key2 = *zf::load_signing_key(members[1]->db.c, members[1]->shared);
    const auto nonces = ::frost::commit<zf::Suite>(::frost::pallas::Suite::random_scalar());
    zf::FrostSigMessage base;
    base.sighash = sighash;
    base.idx = 0;
    base.data = ::frost::codec::to_bytes(nonces.commitments);

    struct Case {
        const char* what;
        std::uint16_t from;
        bool sign;
        bool tamper;
    };
    const Case refused[] = {
        {"unsigned, from a participant with a key", 2, false, false},
        {"a signature that does not verify", 2, true, true},
        {"participant 0", 0, true, false},
        {"an index beyond the group", 4, true, false},
        {"beyond the group, wrapping to participant 2's key", 258, true, false},
    };
    int tx = 5000;
    const auto deliver = [&](const zf::FrostSigMessage& m) {
        coordinator.db.c
            .prepare(
                "INSERT INTO memos(account, height, tx, pool, vout, memo_bytes) VALUES (?, 1, ?, 4, 0, ?)")
            .bind_all(mailbox, ++tx, zf::to_arb_memo(zf::encode_with_prefix(m, zf::kCommitmentsPrefix)))
            .run();
    };
    for (const auto& c : refused) {
        auto m = base;
        m.from_id = c.from;
        if (c.sign)
            zf::sign_message(m, key2);
        if (c.tamper)
            m.data[5] ^= 1;
        deliver(m);
    }
    // Participant 3's key was never stored at the coordinator: its signed message has no key to check.
    coordinator.db.c.prepare("DELETE FROM dkg_peers WHERE round = 0 AND from_id = 3").run();
    {
        auto m = base;
        m.from_id = 3;
        zf::sign_message(m, key2);
        deliver(m);
    }
    EXPECT_EQ(kinds(sign_step(coordinator)), std::vector{Kind::WaitingForCommitments});
    EXPECT_EQ(coordinator.count("SELECT COUNT(*) FROM frost_commitments WHERE from_id <> 1"), 0);

    // Participant 2's own, signed, for the first input only, and one about another transaction: the
    // coordinator still waits, keeping no package of the first input.
    auto genuine = base;
    genuine.from_id = 2;
    zf::sign_message(genuine, key2);
    deliver(genuine);
    auto elsewhere = base;
    elsewhere.from_id = 2;
    elsewhere.idx = 1;
    elsewhere.sighash[0] ^= 1;
    zf::sign_message(elsewhere, key2);
    deliver(elsewhere);
    EXPECT_EQ(kinds(sign_step(coordinator)), std::vector{Kind::WaitingForCommitments});
    EXPECT_EQ(coordinator.count("SELECT COUNT(*) FROM frost_signatures WHERE sigpackage IS NOT NULL"), 0);
    EXPECT_EQ(coordinator.count("SELECT COUNT(*) FROM frost_commitments WHERE from_id = 2"), 2);

    // The second input's, and a later one for the first input, which does not replace the first.
    auto second = base;
    second.from_id = 2;
    second.idx = 1;
    second.data =
        ::frost::codec::to_bytes(::frost::commit<zf::Suite>(zf::Suite::random_scalar()).commitments);
    zf::sign_message(second, key2);
    deliver(second);
    auto later = base;
    later.from_id = 2;
    later.data = ::frost::codec::to_bytes(::frost::commit<zf::Suite>(zf::Suite::random_scalar()).commitments);
    zf::sign_message(later, key2);
    deliver(later);
    EXPECT_EQ(kinds(sign_step(coordinator)),
              (std::vector{Kind::SendingSigningPackages, Kind::WaitingForSignatureShares}));
    EXPECT_EQ(coordinator.count("SELECT COUNT(*) FROM frost_signatures WHERE sigpackage IS NOT NULL"), 2);
    auto s =
        coordinator.db.c.prepare("SELECT commitment FROM frost_commitments WHERE from_id = 2 AND idx = 0 "
                                 "AND sighash = ?");
    s.bind(1, zf::Bytes(sighash.begin(), sighash.end()));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.blob(0), genuine.data);
}

// Signing packages come from the coordinator only, and only over the session's transaction: anything else
// could have the group sign a message of someone's choosing.
TEST_F(FrostOnChain, OnlyTheCoordinatorsPackagesForTheSessionAreSigned) {
    ASSERT_NO_FATAL_FAILURE(make_shared_account());
    ASSERT_NO_FATAL_FAILURE(fund_shared({500000}));
    const Wallet payee(45);
    const auto package = start_session(ua_of(payee.orchard_address()), 100000);
    const auto sighash = zf::get_sighash(network, package);
    auto& second = *members[1];
    EXPECT_EQ(kinds(sign_step(second)),
              (std::vector{Kind::SendingCommitments, Kind::WaitingForSigningPackages}));
    const auto broadcast =
        zf::get_coordinator_broadcast_account(network, second.db.c, second.shared, 1).first;

    // A package over participant 2's commitment and another participant's.
    ::frost::SigningPackage<zf::Suite> chosen;
    {
        auto s = second.db.c.prepare("SELECT commitment FROM frost_commitments WHERE from_id = 2");
        ASSERT_TRUE(s.step());
        chosen.commitments[2] = ::frost::codec::signing_commitments_from_bytes<zf::Suite>(s.blob(0));
        chosen.commitments[1] = ::frost::commit<zf::Suite>(zf::Suite::random_scalar()).commitments;
    }
    const auto pczt = pay::decode_pczt(package.pczt);
    const zf::Bytes alpha(pczt.orchard.at(package.orchardIndices[0]).alpha.begin(),
                          pczt.orchard.at(package.orchardIndices[0]).alpha.end());
    int tx = 7000;
    const auto deliver = [&](const zf::Bytes& message, std::uint16_t from, const zf::SigningKey& key) {
        zf::FrostSigMessage m;
        m.sighash = sighash;
        m.from_id = from;
        m.idx = 0;
        ::frost::SigningPackage<zf::Suite> p = chosen;
        p.message = message;
        m.data = zf::encode(zf::RandomizedSigPackage{::frost::codec::to_bytes(p), alpha});
        zf::sign_message(m, key);
        second.db.c
            .prepare(
                "INSERT INTO memos(account, height, tx, pool, vout, memo_bytes) VALUES (?, 1, ?, 4, 0, ?)")
            .bind_all(broadcast, ++tx, zf::to_arb_memo(zf::encode_with_prefix(m, zf::kSigningPackagePrefix)))
            .run();
    };
    const zf::Bytes session(sighash.begin(), sighash.end());
    zf::Bytes other = session;
    other[0] ^= 1;
    // From participant 3, signed with its own key, over the session's transaction.
    deliver(session, 3, *zf::load_signing_key(members[2]->db.c, members[2]->shared));
    // From the coordinator, over another message.
    deliver(other, 1, *zf::load_signing_key(members[0]->db.c, members[0]->shared));
    EXPECT_EQ(kinds(sign_step(second)), std::vector{Kind::WaitingForSigningPackages});
    EXPECT_EQ(second.count("SELECT COUNT(*) FROM frost_signatures WHERE sigpackage IS NOT NULL"), 0);
    EXPECT_EQ(second.count("SELECT COUNT(*) FROM frost_signatures WHERE sigshare IS NOT NULL"), 0);

    // The coordinator's own over the session's transaction is taken and signed.
    ASSERT_NO_FATAL_FAILURE(synchronize(second));
    deliver(session, 1, *zf::load_signing_key(members[0]->db.c, members[0]->shared));
    const auto signed_once = sign_step(second);
    EXPECT_EQ(signed_once.error, "");
    EXPECT_EQ(kinds(signed_once), (std::vector{Kind::SendingSignatureShares, Kind::SignatureSharesSent}));
    EXPECT_EQ(second.count("SELECT COUNT(*) FROM frost_signatures WHERE sigshare IS NOT NULL"), 1);
}

// A session without an Orchard or Ironwood spend cannot complete: it fails at once, changing nothing.
TEST_F(FrostOnChain, ASessionWithNothingToSignFails) {
    ASSERT_NO_FATAL_FAILURE(make_shared_account());
    ASSERT_NO_FATAL_FAILURE(fund_shared({500000}));
    const Wallet payee(43);
    auto package = start_session(ua_of(payee.orchard_address()), 100000);
    auto& m = *members[1];
    zf::delete_frost_state(m.db.c);
    package.orchardIndices.clear();
    zf::init_sign(m.db.c, m.shared, 1, m.funding, package);
    const auto out = sign_step(m);
    EXPECT_EQ(out.error, "Nothing to sign");
    EXPECT_TRUE(out.statuses.empty());
    EXPECT_EQ(m.count("SELECT COUNT(*) FROM frost_commitments"), 0);
    EXPECT_TRUE(zf::is_signing_in_progress(m.db.c));
}

// A spend authorisation given to the signing must be the spend's own.
TEST_F(FrostOnChain, AGivenSpendAuthorisationMustVerify) {
    ASSERT_NO_FATAL_FAILURE(make_shared_account());
    ASSERT_NO_FATAL_FAILURE(fund_shared({500000}));
    const Wallet payee(44);
    const auto package = start_session(ua_of(payee.orchard_address()), 100000);
    auto& coordinator = *members[0];
    pay::SpendAuthorizations given;
    given.orchard[package.orchardIndices.at(0)].fill(7);
    EXPECT_EQ(error_of([&] {
                  pay::sign_transaction(network, coordinator.db.c, coordinator.shared, package, given);
              }),
              "A given spend authorisation does not verify for action " +
                  std::to_string(package.orchardIndices[0]));
    // Without it the shared account has no key of its own to sign with.
    EXPECT_EQ(
        error_of([&] { pay::sign_transaction(network, coordinator.db.c, coordinator.shared, package); }),
        "The account cannot sign: it has no Orchard spending key");
    pay::SpendAuthorizations beyond;
    beyond.orchard[99].fill(0);
    EXPECT_EQ(error_of([&] {
                  pay::sign_transaction(network, coordinator.db.c, coordinator.shared, package, beyond);
              }),
              "A spend authorisation was given for an action the transaction does not have");
}

// Without a stored session, or while the synchronisation lock is held, a call does nothing.
TEST(FrostSignDriver, NoSessionOrABusyLockDoNothing) {
    const zcash_trees::Network network = zcash_trees::Network::regtest(false);
    ScratchDatabase db;
    zf::SignPeers peers;
    bool published = false;
    peers.publish_with = [&](std::uint32_t) -> zf::Publisher {
        return [&](db::Connection&, const zf::Recipients&) -> asio::awaitable<std::string> {
            published = true;
            co_return std::string(64, 'a');
        };
    };
    peers.broadcast = [&](zf::Bytes) -> asio::awaitable<std::string> { co_return std::string(); };
    std::vector<zf::SignStatus> statuses;
    const auto run = [&] {
        asio::io_context io;
        run_task(io, [&]() -> asio::awaitable<bool> {
            co_await zf::do_sign_impl(network, db.c, peers, 100,
                                      [&](const zf::SignStatus& s) { statuses.push_back(s); });
            co_return true;
        }());
    };
    run();
    EXPECT_TRUE(statuses.empty());
    // A stored session whose parameters are missing would fail: the held lock stops the call before.
    db.c.prepare("INSERT INTO props(key, value) VALUES ('frost_pczt', ?)")
        .bind(1, zf::encode_package(wire::PcztPackage{}))
        .run();
    {
        const auto held = sync::try_lock_syncing();
        ASSERT_TRUE(held);
        EXPECT_NO_THROW(run());
    }
    EXPECT_TRUE(statuses.empty());
    EXPECT_FALSE(published);
    EXPECT_ANY_THROW(run()) << "with the lock free the call reads the session";
}

} // namespace
