// The pool migration on the test chain with Ironwood active: one step moves the eligible Orchard notes to the
// account's own address in the Ironwood pool; small notes stay; with no Orchard funds left it is complete.
// The release engine stops at the proof.

#include "migrate/migrate.h"
#include "pay/tests/pay_fixture.h"

#include <gtest/gtest.h>

namespace zenvik::test {
namespace {

using Event = wire::MigrationEvent;

// The event has no empty state, so the task hands it over in an optional.
asio::awaitable<std::optional<Event>> held(asio::awaitable<Event> task) {
    co_return co_await std::move(task);
}

struct Migration : PayFixture {
    Migration() { mine_to(250); }
    Event step() { return *(*this)(held(migrate::step_migration(network, db.c, *client, account))); }
};

struct TestEngine : ::testing::Test {
    void SetUp() override { pay::testing::install(); }
    void TearDown() override {
        pay::install_prover(nullptr);
        coin::set_server_admission(nullptr);
    }
};

TEST_F(TestEngine, LargeNotesMoveSmallOnesStayAndNoOrchardFundsIsComplete) {
    Migration m;
    EXPECT_EQ(m.step(), Event{Event::complete{}}) << "no Orchard funds at all";
    m.fund({600000, 300000});
    // One Orchard spend and one Ironwood output: two actions in each bundle.
    EXPECT_EQ(m.step(), Event{Event::migrateComplete{20000}});
    m.scan();
    EXPECT_EQ(m.unspent(3), 580000u);
    EXPECT_EQ(m.unspent(2), 300000u);
    EXPECT_EQ(m.db.count("SELECT COUNT(*) FROM notes WHERE pool = 3 AND scope = 0"), 1)
        << "the account's own external address";
    EXPECT_EQ(m.step(), Event{Event::nothingToDo{}});

    // The small note paid away too: nothing left to migrate.
    const Wallet w(12);
    wire::Recipient r;
    r.address = m.orchard_ua(w.orchard_address());
    r.amount = 300000;
    m.sign_and_send(m.plan({r}, 4, true));
    EXPECT_EQ(m.unspent(2), 0u);
    EXPECT_EQ(m.step(), Event{Event::complete{}});
}

TEST_F(TestEngine, LockedNotesAndABrokenServerAnswer) {
    Migration m;
    m.fund({700000});
    m.db.c.exec("UPDATE notes SET locked = 1");
    EXPECT_EQ(m.step(), Event{Event::nothingToDo{}}) << "a locked note is not eligible";
    m.db.c.exec("UPDATE notes SET locked = 0");
    m.server.answer_send_with(-25, "scripted refusal");
    EXPECT_EQ(m.step(), Event{Event::error{"scripted refusal"}});
    EXPECT_EQ(m.unspent(2), 700000u) << "nothing moved";
}

TEST_F(TestEngine, AStepSpendsAtMostTheInputCapAndTheNextStepTheRest) {
    Migration m;
    m.fund(std::vector<std::uint64_t>(migrate::kMigrationInputCap + 1, 500000));
    // 50 Orchard spends and one Ironwood output: 50 + 2 actions.
    EXPECT_EQ(m.step(), Event{Event::migrateComplete{5000 * (migrate::kMigrationInputCap + 2)}});
    m.scan();
    EXPECT_EQ(m.unspent(2), 500000u);
    EXPECT_EQ(m.step(), Event{Event::migrateComplete{20000}});
    m.scan();
    EXPECT_EQ(m.step(), Event{Event::complete{}});
    EXPECT_EQ(m.unspent(3), 51 * 500000u - 5000 * (migrate::kMigrationInputCap + 2) - 20000);
}

TEST(MigrationRelease, AStepFailsWithTheProverText) {
    Migration m;
    m.fund({600000});
    EXPECT_EQ(m.step(), Event{Event::error{pay::kNoProverText}});
    EXPECT_EQ(m.server.broadcasts().size(), 0u);
}

} // namespace
} // namespace zenvik::test
