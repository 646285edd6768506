// A payment end to end with the synchronisation run on both sides: the payer's notes and witnesses come
// from a run over the lightwalletd fake, the payment goes out, and another run shows the recipients of the
// same database (a Sapling and an Orchard account) their amounts and memos, and the payer its change.

#include "pay_fixture.h"

#include "account/notes.h"
#include "coin/pool.h"
#include "sync/run.h"

#include "zcash_protocol/address.h"

#include <gtest/gtest.h>

namespace zenvik::test {
namespace {

struct Synced : PayFixture {
    std::shared_ptr<coin::Pool> pool = coin::Pool::create([&] {
        db::OpenOptions o;
        o.filename = db.dir.file("scratch.db");
        return o;
    }());
    std::uint32_t recipient = 0;

    Synced() {
        pay::testing::install();
        wire::NewAccount na;
        na.name = "recipient";
        na.restore = true;
        na.key = "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong";
        na.useInternal = true;
        na.birth = 1;
        recipient = account::new_account(network, db.c, na);
    }
    ~Synced() {
        pay::install_prover(nullptr);
        coin::set_server_admission(nullptr);
    }

    void synchronize() {
        const auto tip = server.tip_height();
        const auto reached = synchronize_on(io, network, server, pool, {account, recipient});
        ASSERT_EQ(reached, std::optional(tip));
    }
};

TEST(PaySynchronised, TheRecipientsSyncTheirAmountsAndMemos) {
    Synced f;
    f.server.with_chain([&](ZcashChain& chain) {
        chain.pay({OrchardRecipient{f.orchard.address(zp::DiversifierIndex{}), 2000000, {}}});
        chain.mine();
    });
    f.synchronize();
    EXPECT_EQ(account::max_spendable(f.db.c, f.account), 2000000u);

    const auto recipient_orchard = *account::get_orchard_vk(f.db.c, f.recipient);
    const auto recipient_sapling = *account::get_sapling_vk(f.db.c, f.recipient);
    wire::Recipient to_orchard, to_sapling;
    to_orchard.address = f.orchard_ua(recipient_orchard.address(zp::DiversifierIndex{}));
    to_orchard.amount = 300000;
    to_orchard.memo = "an orchard memo";
    to_sapling.address = zp::encode_sapling_address(recipient_sapling.default_address().second, f.nt);
    to_sapling.amount = 200000;
    to_sapling.memo = "a sapling memo";
    const auto package = f.plan({to_orchard, to_sapling});
    const auto fee = pay::to_plan(package).fee;
    // One spend, the Orchard payment and the change in Orchard, one Sapling output.
    EXPECT_EQ(fee, 15000u);
    const auto signed_package = pay::sign_transaction(f.network, f.db.c, f.account, package);
    f(pay::send(*f.client, f.server.tip_height(), pay::extract_transaction(signed_package)));
    f.synchronize();

    EXPECT_EQ(account::max_spendable(f.db.c, f.recipient), 500000u);
    EXPECT_EQ(account::max_spendable(f.db.c, f.account), 2000000u - 500000u - fee);
    std::map<std::uint8_t, std::uint64_t> by_pool;
    for (const auto& n : account::list_notes(f.db.c, f.recipient))
        by_pool[n.pool] += n.value;
    EXPECT_EQ(by_pool[1], 200000u);
    EXPECT_EQ(by_pool[2], 300000u);
    std::set<std::string> memos;
    for (const auto& m : account::list_memos(f.db.c, f.recipient))
        if (m.memo)
            memos.insert(*m.memo);
    EXPECT_EQ(memos, (std::set<std::string>{"an orchard memo", "a sapling memo"}));
}

} // namespace
} // namespace zenvik::test
