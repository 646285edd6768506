// A payment end to end with the synchronisation run on both sides: the payer's notes and witnesses come
// from a run over the lightwalletd fake, the payment goes out, and another run shows the recipients of the
// same database (a Sapling and an Orchard account) their amounts and memos, and the payer its change.

#include "pay_fixture.h"

#include "account/notes.h"
#include "coin/pool.h"
#include "key/key.h"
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
        recipient = restore("recipient", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong", true);
    }
    ~Synced() {
        pay::install_prover(nullptr);
        coin::set_server_admission(nullptr);
    }

    // An account restored from a phrase, born at the first block.
    std::uint32_t restore(const char* name, const char* phrase, bool use_internal) {
        wire::NewAccount na;
        na.name = name;
        na.restore = true;
        na.key = phrase;
        na.useInternal = use_internal;
        na.birth = 1;
        return account::new_account(network, db.c, na);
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
    f(pay::send(f.db.c, *f.client, f.server.tip_height(), pay::extract_transaction(signed_package)));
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

// An account that does not use the change scope: the synchronisation scans only its external scope, so its
// change must come back on an address of that scope, where the next payment can spend it.
TEST(PaySynchronised, AnAccountWithoutAChangeScopeKeepsAndSpendsItsChange) {
    struct Case {
        const char* name;
        std::uint8_t src;
    };
    for (const Case& k : {Case{"Orchard", kPoolOrchard}, Case{"Sapling", kPoolSapling},
                          Case{"transparent", kPoolTransparent}}) {
        SCOPED_TRACE(k.name);
        Synced f;
        const std::uint32_t payer =
            f.restore("single scope",
                      "legal winner thank year wave sausage worth useful legal winner thank yellow", false);
        const auto sync = [&] {
            const auto tip = f.server.tip_height();
            ASSERT_EQ(synchronize_on(f.io, f.network, f.server, f.pool, {payer, f.recipient}),
                      std::optional(tip));
        };
        f.server.with_chain([&](ZcashChain& chain) {
            if (k.src == kPoolTransparent)
                chain.pay({TransparentRecipient{
                    zp::decode_transparent_address(
                        *account::get_addresses(f.network, f.db.c, payer, kPoolTransparent).taddr, f.nt),
                    2000000}});
            else if (k.src == kPoolOrchard)
                chain.pay({OrchardRecipient{
                    account::get_orchard_vk(f.db.c, payer)->address(zp::DiversifierIndex{}), 2000000, {}}});
            else
                chain.pay({SaplingRecipient{
                    account::get_sapling_vk(f.db.c, payer)->default_address().second, 2000000, {}}});
            chain.mine();
        });
        sync();
        ASSERT_EQ(account::max_spendable(f.db.c, payer), 2000000u);
        // A change address the account does not scan must not take the change either.
        if (k.src == kPoolTransparent) {
            ASSERT_TRUE(account::generate_next_change_address(f.network, f.db.c, payer));
        }

        const auto recipient_orchard = *account::get_orchard_vk(f.db.c, f.recipient);
        const auto pay = [&](std::uint64_t amount) {
            wire::Recipient to;
            to.address = f.orchard_ua(recipient_orchard.address(zp::DiversifierIndex{}));
            to.amount = amount;
            wire::PaymentOptions o;
            o.srcPools = k.src;
            const auto package = f(pay::plan_transaction(f.network, f.db.c, *f.client, payer, {to}, o));
            const auto signed_package = pay::sign_transaction(f.network, f.db.c, payer, package);
            f(pay::send(f.db.c, *f.client, f.server.tip_height(), pay::extract_transaction(signed_package)));
            return pay::to_plan(package).fee;
        };
        const std::uint64_t fee1 = pay(300000);
        sync();
        const std::uint64_t left = 2000000u - 300000u - fee1;
        EXPECT_EQ(account::max_spendable(f.db.c, payer), left);
        const auto notes = account::list_notes(f.db.c, payer);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].value, left);
        EXPECT_EQ(notes[0].scope, 0u);
        EXPECT_EQ(
            f.db.count("SELECT COUNT(*) FROM notes n JOIN transparent_address_accounts t ON t.id_taddress = "
                       "n.taddress WHERE n.account = ? AND t.scope <> 0",
                       payer),
            0);

        // Only the change can pay this.
        const std::uint64_t fee2 = pay(1000000);
        sync();
        EXPECT_EQ(account::max_spendable(f.db.c, payer), left - 1000000u - fee2);
        EXPECT_EQ(account::max_spendable(f.db.c, f.recipient), 1300000u);
    }
}

} // namespace
} // namespace zenvik::test
